// The pieces a scan runs for every probing window, each timed on its own, and
// then one whole window as the in-memory hand-off and the judgement run it:
//
//   windowProfile      KmerCountIndex::countWindow + computeProfile +
//                      profileValueAsRead on every value: one window's profile
//   directProfile      the same profile with the window's words counted letter
//                      by letter (an index without a checkpoint table, the
//                      index's own fallback): what the checkpoints save
//   countWindowStep, computeProfileStep, profileValueAsReadStep: the three
//                      steps apart
//   distances          profileDistances of two profiles of 4^k values, with and
//                      without the divergence
//   tTest              pairedTTest of b distances against b
//   wholeWindow        MemoryHandOff::handOver (3·b + 1 profiles) + judgeWindow
//
// Windows are read from a 5,000,000-letter sequence, as in a whole run, whose
// rows lie beyond the first caches, as a genome's do. Window lengths 5000
// and 20000 show that with the index the cost does not grow with the window.
// After the table, the speed-up of windowProfile over directProfile is printed.
// Run: build/bench/window_profile_benchmark

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <map>
#include <random>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "composition/kmer_codes.hpp"
#include "composition/kmer_count_index.hpp"
#include "composition/window_profile.hpp"
#include "composition/profile_codec.hpp"
#include "scan/paired_t_test.hpp"
#include "scan/profile_distances.hpp"
#include "scan/profile_hand_off.hpp"
#include "scan/window_judgement.hpp"

namespace {

using namespace tarnevo;

constexpr std::size_t sequenceLength = 5'000'000;

// Same seed every run, so every run measures the same letters. Only the
// generator's raw output is used: the letters do not depend on the library.
const std::string& sampleSequence()
{
    static const std::string sequence = [] {
        std::mt19937 random{42};
        std::string letters(sequenceLength, 'a');
        for (char& c : letters) c = "acgt"[random() >> 30];
        return letters;
    }();
    return sequence;
}

// Window starts spread over the sequence and not aligned to the checkpoints,
// as a scan's sample starts are; the benchmarks cycle through them.
std::vector<std::size_t> windowStarts(std::size_t windowLength, std::size_t count)
{
    std::mt19937 random{7};
    std::vector<std::size_t> starts(count);
    for (std::size_t& start : starts) start = random() % (sequenceLength - windowLength);
    return starts;
}

// {window length, k, measure}
void profileGrid(benchmark::internal::Benchmark* b)
{
    for (const int window : {5000, 20000})
        for (const int measure : {1, 4}) b->Args({window, 4, measure});
}

// {window length, k, measure, b}
void wholeWindowGrid(benchmark::internal::Benchmark* b)
{
    for (const int samples : {10, 30})
        for (const int window : {5000, 20000})
            for (const int measure : {1, 4}) b->Args({window, 4, measure, samples});
}

int argument(const benchmark::State& state, int i)
{
    return static_cast<int>(state.range(i));
}

// ---- One window's profile, the scans' way and counted letter by letter

void profileOfWindows(benchmark::State& state, const KmerCountIndex& index)
{
    const int windowLength = argument(state, 0);
    const int k = argument(state, 1);
    const ProfileModel model = DistanceMeasure(argument(state, 2)).profileModel();
    const auto starts = windowStarts(static_cast<std::size_t>(windowLength), 1024);
    ProfileScratch scratch(k);
    std::vector<double> profile(wordCount(k));
    std::size_t next = 0;
    for (auto _ : state) {
        index.countWindow(starts[next], static_cast<std::size_t>(windowLength), scratch.counts);
        tarnevo::computeProfile(windowLength, model, scratch, profile);
        for (double& value : profile) value = tarnevo::profileValueAsRead(value);
        benchmark::DoNotOptimize(profile.data());
        benchmark::ClobberMemory();
        next = (next + 1) % starts.size();
    }
    state.SetItemsProcessed(state.iterations());  // profiles per second
}

void windowProfile(benchmark::State& state)
{
    const KmerCountIndex index(sampleSequence(), argument(state, 1));
    profileOfWindows(state, index);
}

void directProfile(benchmark::State& state)
{
    // A budget of one byte leaves no room for a checkpoint table.
    const KmerCountIndex index(sampleSequence(), argument(state, 1), 1);
    profileOfWindows(state, index);
}

// ---- The three steps of a profile, apart

void countWindowStep(benchmark::State& state)
{
    const int windowLength = argument(state, 0);
    const int k = argument(state, 1);
    const KmerCountIndex index(sampleSequence(), k);
    const auto starts = windowStarts(static_cast<std::size_t>(windowLength), 1024);
    std::vector<std::uint32_t> counts(wordCount(k));
    std::size_t next = 0;
    for (auto _ : state) {
        index.countWindow(starts[next], static_cast<std::size_t>(windowLength), counts);
        benchmark::DoNotOptimize(counts.data());
        benchmark::ClobberMemory();
        next = (next + 1) % starts.size();
    }
    state.counters["spacing"] = static_cast<double>(index.spacing());
}

void computeProfileStep(benchmark::State& state)
{
    const int windowLength = argument(state, 0);
    const int k = argument(state, 1);
    const ProfileModel model = DistanceMeasure(argument(state, 2)).profileModel();
    const KmerCountIndex index(sampleSequence(), k);
    ProfileScratch scratch(k);
    index.countWindow(12345, static_cast<std::size_t>(windowLength), scratch.counts);
    std::vector<double> profile(wordCount(k));
    for (auto _ : state) {
        tarnevo::computeProfile(windowLength, model, scratch, profile);
        benchmark::DoNotOptimize(profile.data());
        benchmark::ClobberMemory();
    }
}

void profileValueAsReadStep(benchmark::State& state)
{
    const int windowLength = argument(state, 0);
    const int k = argument(state, 1);
    const ProfileModel model = DistanceMeasure(argument(state, 2)).profileModel();
    const KmerCountIndex index(sampleSequence(), k);
    ProfileScratch scratch(k);
    index.countWindow(12345, static_cast<std::size_t>(windowLength), scratch.counts);
    std::vector<double> exact(wordCount(k));
    tarnevo::computeProfile(windowLength, model, scratch, exact);
    std::vector<double> rounded(exact.size());
    for (auto _ : state) {
        for (std::size_t i = 0; i < exact.size(); ++i) rounded[i] = tarnevo::profileValueAsRead(exact[i]);
        benchmark::DoNotOptimize(rounded.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<long long>(exact.size()));  // values per second
}

// ---- The judgement's pieces

std::vector<double> roundedProfile(const KmerCountIndex& index, std::size_t start, int windowLength,
                                   ProfileModel model, ProfileScratch& scratch)
{
    std::vector<double> profile(scratch.counts.size());
    index.countWindow(start, static_cast<std::size_t>(windowLength), scratch.counts);
    tarnevo::computeProfile(windowLength, model, scratch, profile);
    for (double& value : profile) value = tarnevo::profileValueAsRead(value);
    return profile;
}

// {k, divergence computed (1) or skipped (0)}
void distances(benchmark::State& state)
{
    const int k = argument(state, 0);
    const Divergence divergence = state.range(1) != 0 ? Divergence::computed : Divergence::skipped;
    const KmerCountIndex index(sampleSequence(), k);
    ProfileScratch scratch(k);
    const auto first = roundedProfile(index, 1000, 5000, ProfileModel::markov, scratch);
    const auto second = roundedProfile(index, 2'000'000, 5000, ProfileModel::markov, scratch);
    for (auto _ : state) benchmark::DoNotOptimize(tarnevo::profileDistances(first, second, divergence));
}

// {b}: distances as a window's judgement sees them, slightly apart.
void tTest(benchmark::State& state)
{
    const auto b = static_cast<std::size_t>(state.range(0));
    std::mt19937 random{3};
    std::vector<double> first(b), second(b);
    for (std::size_t i = 0; i < b; ++i) {
        first[i] = 0.5 + random() / 4294967296.0 * 0.1;
        second[i] = 0.48 + random() / 4294967296.0 * 0.1;
    }
    for (auto _ : state) benchmark::DoNotOptimize(tarnevo::pairedTTest(first, second));
}

// ---- One whole probing window: its 3·b + 1 profiles handed over in memory, then judged

void wholeWindow(benchmark::State& state)
{
    const int windowLength = argument(state, 0);
    const int k = argument(state, 1);
    const DistanceMeasure measure = argument(state, 2);
    const int b = argument(state, 3);
    const KmerCountIndex index(sampleSequence(), k);
    const auto sampleStarts = windowStarts(static_cast<std::size_t>(windowLength), 4096);
    std::vector<int> starts(sampleStarts.begin(), sampleStarts.end());
    const std::size_t perWindow = 3 * static_cast<std::size_t>(b);
    MemoryHandOff handOff(measure);
    WindowWork work(k, b);
    std::size_t next = 0;  // the probing window's start; its samples follow it in the list
    for (auto _ : state) {
        const HandOffWindow window{index, starts[next], windowLength, index,
                                   std::span<const int>(starts).subspan(next + 1, perWindow)};
        handOff.handOver(window, work);
        benchmark::DoNotOptimize(
            judgeWindow(work.windowProfile, work.sampleProfiles, b, measure, work.judgement));
        next = (next + perWindow + 1) % (starts.size() - perWindow - 1);
    }
    state.SetItemsProcessed(state.iterations());  // windows per second
}

BENCHMARK(windowProfile)->Apply(profileGrid)->Unit(benchmark::kMicrosecond);
BENCHMARK(directProfile)->Apply(profileGrid)->Unit(benchmark::kMicrosecond);
BENCHMARK(countWindowStep)->Args({5000, 4})->Args({20000, 4})->Unit(benchmark::kMicrosecond);
BENCHMARK(computeProfileStep)->Apply(profileGrid)->Unit(benchmark::kMicrosecond);
BENCHMARK(profileValueAsReadStep)->Args({5000, 4, 4})->Unit(benchmark::kMicrosecond);
BENCHMARK(distances)->Args({4, 0})->Args({4, 1})->Unit(benchmark::kMicrosecond);
BENCHMARK(tTest)->Arg(10)->Arg(30)->Unit(benchmark::kMicrosecond);
BENCHMARK(wholeWindow)->Apply(wholeWindowGrid)->Unit(benchmark::kMicrosecond);

// After the usual table, prints how many times faster the indexed profile is
// than the letter-by-letter one with the same arguments (from the medians when
// the runs are repeated).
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
        const std::string indexed = "windowProfile/";
        for (const auto& [name, time] : seconds_) {
            if (name.rfind(indexed, 0) != 0) continue;
            const std::string arguments = name.substr(indexed.size());
            const auto direct = seconds_.find("directProfile/" + arguments);
            if (direct == seconds_.end()) continue;
            std::printf("index speed-up (window/k/measure) %-14s %8.1fx\n", arguments.c_str(),
                        direct->second / time);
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
