// One window profile, counted, formatted and written: the product's code counts
// against the word-by-word algorithm taken literally (a tree descent per word,
// with the Markov model a walk of the whole tree per word, printf per value).
// Both write through the C library into the null device, so the figures are the
// cost of the profile, not of a disk.
// Run: build/bench/window_profile_benchmark

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "composition/kmer_dictionary.hpp"
#include "composition/window_profile.hpp"

namespace {

using namespace tarnevo;

const char* const nullDevice = "/dev/null";

// Same seed every run, so every run measures the same window.
std::string sampleWindow(std::size_t length)
{
    std::mt19937 random{42};
    std::uniform_int_distribution<int> letter(0, 3);
    std::string window(length, 'a');
    for (char& c : window) c = "acgt"[letter(random)];
    return window;
}

// The grid every benchmark here runs over: {window length, k, measure}.
void profileGrid(benchmark::internal::Benchmark* b)
{
    for (const int measure : {1, 4}) b->Args({5000, 4, measure});
}

// ---- The literal baseline: countWord and countPrefixSuffix word by word, printf per value

void literalWriteValues(const KmerNode* node, double wordsInWindow, std::FILE* file)
{
    if (node == nullptr) return;
    literalWriteValues(node->left.get(), wordsInWindow, file);
    const double c = node->count, p = node->prefixCount, s = node->suffixCount;
    std::fprintf(file, "%lf\n", (c / s + c / p) / wordsInWindow);
    literalWriteValues(node->right.get(), wordsInWindow, file);
}

// The three scratch strings are made once and reused, as the literal algorithm does.
struct LiteralScratch {
    std::string word, prefix, suffix;
};

void literalWindowProfile(int k, const std::string& window, int windowLength, std::FILE* file,
                          KmerDictionary& dictionary, DistanceMeasure measure, LiteralScratch& scratch)
{
    const int wordsInWindow = windowLength - k + 1;
    const std::size_t letters = static_cast<std::size_t>(k);
    for (int j = 0; j < wordsInWindow; ++j) {
        const std::size_t at = static_cast<std::size_t>(j);
        scratch.word.assign(window, at, letters);
        scratch.prefix.assign(window, at, letters - 1);
        scratch.suffix.assign(window, at + 1, letters - 1);
        // The product's literal building blocks: a tree descent, and a walk of the whole tree.
        countWord(dictionary, scratch.word);
        if (measure >= 4) countPrefixSuffix(dictionary, scratch.prefix, scratch.suffix);
    }
    literalWriteValues(dictionary.root(), wordsInWindow, file);
}

void literalProfile(benchmark::State& state)
{
    const int windowLength = static_cast<int>(state.range(0));
    const int k = static_cast<int>(state.range(1));
    const DistanceMeasure measure = static_cast<DistanceMeasure>(state.range(2));
    const std::string window = sampleWindow(static_cast<std::size_t>(windowLength));
    KmerDictionary dictionary;
    buildDictionary(dictionary, k);
    LiteralScratch scratch;
    std::FILE* file = std::fopen(nullDevice, "w");
    for (auto _ : state) {
        resetCounts(dictionary);  // the drivers reset before every profile
        literalWindowProfile(k, window, windowLength, file, dictionary, measure, scratch);
    }
    std::fclose(file);
    state.SetItemsProcessed(state.iterations() * windowLength);  // letters per second
}

// ---- The product

void productProfile(benchmark::State& state)
{
    const int windowLength = static_cast<int>(state.range(0));
    const int k = static_cast<int>(state.range(1));
    const DistanceMeasure measure = static_cast<DistanceMeasure>(state.range(2));
    const std::string window = sampleWindow(static_cast<std::size_t>(windowLength));
    KmerDictionary dictionary;
    buildDictionary(dictionary, k);
    ProfileScratch scratch(k);  // sized once, as in a scan
    ProfileFile file(nullDevice, "w");
    for (auto _ : state) {
        resetCounts(dictionary);
        writeWindowProfile(k, window, windowLength, file, dictionary, measure, scratch);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * windowLength);
}

BENCHMARK(literalProfile)->Apply(profileGrid)->Unit(benchmark::kMicrosecond);
BENCHMARK(productProfile)->Apply(profileGrid)->Unit(benchmark::kMicrosecond);

// After the usual table, prints how many times faster each product run is than
// the literal run with the same arguments (from the medians when the runs are
// repeated).
class SpeedUpReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            const std::string name = run.run_name.str();
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median") {
                seconds_[name] = run.GetAdjustedRealTime();
                medians_.insert(name);
            } else if (run.run_type == Run::RT_Iteration && !medians_.contains(name)) {
                seconds_[name] = run.GetAdjustedRealTime();
            }
        }
    }
    void Finalize() override
    {
        const std::string product = "productProfile/";
        for (const auto& [name, time] : seconds_) {
            if (name.rfind(product, 0) != 0) continue;
            const std::string arguments = name.substr(product.size());
            const auto literal = seconds_.find("literalProfile/" + arguments);
            if (literal == seconds_.end()) continue;
            const bool markov =
                arguments.ends_with("/4") || arguments.ends_with("/5") || arguments.ends_with("/6");
            std::printf("speed-up %-12s %-22s %8.1fx\n", arguments.c_str(),
                        markov ? "(with Markov model)" : "(without Markov model)", literal->second / time);
        }
        ConsoleReporter::Finalize();
    }

private:
    std::map<std::string, double> seconds_;
    std::set<std::string> medians_;
};

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    SpeedUpReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
}
