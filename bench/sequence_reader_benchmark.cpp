// The passes over a genome's letters before any scan, each timed on its own:
//
//   readFasta     readSequenceFile on a FASTA file of 5,000,000 letters in
//                 lines of 60 (upper case, as assemblies are written), from
//                 the page cache: the reader's line loop and its check that
//                 a line holds bases alone
//   readSoftMasked the same file with every other line in lower case and an
//                 N in every hundredth line, so that those lines take the
//                 letter-by-letter path
//   gcTrack       the G+C fraction and GC skew of the same letters in bins of
//                 5,000 (the track of the results)
//
// Run: build-test/bench/sequence_reader_benchmark

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "formats/sequence_file.hpp"
#include "results/genome_results.hpp"

namespace {

using namespace tarnevo;

constexpr std::size_t sequenceLength = 5'000'000;
constexpr std::size_t lineLength = 60;

// Same seed every run, so every run measures the same letters.
const std::string& sampleLetters()
{
    static const std::string letters = [] {
        std::mt19937 random{42};
        std::string text(sequenceLength, 'A');
        for (char& c : text) c = "ACGT"[random() >> 30];
        return text;
    }();
    return letters;
}

// A FASTA file of the sample letters in a folder of its own, removed when
// the benchmark ends. softMasked: every other line in lower case, and one
// line in a hundred with an N in its middle.
class FastaFile {
public:
    explicit FastaFile(bool softMasked)
    {
        char pattern[] = "/tmp/tarnevo-reader-benchXXXXXX";
        if (::mkdtemp(pattern) == nullptr) std::abort();
        folder_ = pattern;
        std::string text = ">chromosome sample\n";
        const std::string& letters = sampleLetters();
        for (std::size_t at = 0, line = 0; at < letters.size(); at += lineLength, ++line) {
            std::string piece = letters.substr(at, lineLength);
            if (softMasked && line % 2 == 1)
                for (char& c : piece) c = static_cast<char>(c | 0x20);
            if (softMasked && line % 100 == 7) piece[piece.size() / 2] = 'N';
            text += piece;
            text += '\n';
        }
        std::ofstream(path(), std::ios::binary) << text;
    }
    FastaFile(const FastaFile&) = delete;
    FastaFile& operator=(const FastaFile&) = delete;
    ~FastaFile()
    {
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }

    std::filesystem::path path() const { return folder_ / "genome.fa"; }

private:
    std::filesystem::path folder_;
};

void readFile(benchmark::State& state, bool softMasked)
{
    const FastaFile file(softMasked);
    for (auto _ : state) {
        SequenceFile read = readSequenceFile(file.path());
        benchmark::DoNotOptimize(read.records.front().letters.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(sequenceLength));
}

void readFasta(benchmark::State& state)
{
    readFile(state, false);
}

void readSoftMasked(benchmark::State& state)
{
    readFile(state, true);
}

void gcTrackOfGenome(benchmark::State& state)
{
    const std::string& letters = sampleLetters();
    for (auto _ : state) {
        GcTrack track = gcTrack(letters, 5000);
        benchmark::DoNotOptimize(track.fractions.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(sequenceLength));
}

}  // namespace

BENCHMARK(readFasta)->Unit(benchmark::kMillisecond);
BENCHMARK(readSoftMasked)->Unit(benchmark::kMillisecond);
BENCHMARK(gcTrackOfGenome)->Name("gcTrack")->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
