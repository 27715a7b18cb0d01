// window_cost: what one probing window costs at the defaults (k 4, b 30,
// measure 4, windows of 5000 letters) on one thread, piece by piece, beside a
// floor estimated from the work the window needs and this machine's rates.
//
// The window: its profile and its 3·b sample profiles (91 in all) from the count
// index, handed over in memory, then 2·b distances and the paired t-test, as
// the scans run it. Samples start anywhere in a generated genome of 5,000,000
// letters, as in a scan.
//
// The floor counts the window's work and prices it at rates measured here on
// loops that do nothing else:
//   arithmetic   per profile: 7 operations per value (two products, the scale,
//                the fraction, the tie test, the rounding, the sum of weights),
//                4 per value for each distance (difference, two sums, square),
//                at the rate of a vectorised multiply-add loop in L1
//   divisions    per profile: one per value (N / 10^6) and one per prefix and
//                suffix weight, at the rate of a vectorised division loop
//   row traffic  per profile: two checkpoint rows of 2·4^k bytes read and the
//                4^k counts written, at the rate of streaming from memory
//   edge walks   per profile: the letters between each end and its nearest
//                checkpoint, a quarter of the spacing on average at each end,
//                at the rate of counting words letter by letter
// Each piece is timed alone as well (best of several rounds).
//
//   window_cost [--windows N]

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "composition/kmer_codes.hpp"
#include "composition/kmer_count_index.hpp"
#include "composition/vector_clones.hpp"
#include "composition/window_profile.hpp"
#include "composition/profile_codec.hpp"
#include "scan/profile_distances.hpp"
#include "scan/profile_hand_off.hpp"
#include "scan/random_below.hpp"
#include "scan/sample_profile_cache.hpp"
#include "scan/window_judgement.hpp"

namespace {

using namespace tarnevo;
using Clock = std::chrono::steady_clock;

constexpr std::size_t genomeLength = 5'000'000;
constexpr int k = 4;
constexpr int b = 30;
constexpr int windowLength = 5000;
constexpr DistanceMeasure measure = 4;
constexpr int rounds = 7;

std::string generatedGenome()
{
    std::mt19937 random(42);
    std::string letters(genomeLength, 'a');
    for (char& c : letters) c = "acgt"[random() >> 30];
    return letters;
}

// Best time of `rounds` rounds of work(), in seconds.
double best(const std::function<void()>& work)
{
    double fastest = 1e30;
    for (int round = 0; round < rounds; ++round) {
        const auto start = Clock::now();
        work();
        fastest = std::min(fastest, std::chrono::duration<double>(Clock::now() - start).count());
    }
    return fastest;
}

volatile double sink = 0;

// ---- The machine's rates, on loops that do only that

TARNEVO_VECTOR_CLONES
void multiplyAdd(double* values, std::size_t n, double x, double y)
{
    for (std::size_t i = 0; i < n; ++i) values[i] = values[i] * x + y;
}

TARNEVO_VECTOR_CLONES
void divide(double* values, const double* by, std::size_t n)
{
    for (std::size_t i = 0; i < n; ++i) values[i] = values[i] / by[i];
}

TARNEVO_VECTOR_CLONES
std::uint64_t sumOf(const std::uint16_t* values, std::size_t n)
{
    std::uint64_t sum = 0;
    for (std::size_t i = 0; i < n; ++i) sum += values[i];
    return sum;
}

struct Rates {
    double secondsPerOperation;
    double secondsPerDivision;
    double secondsPerByte;
    double secondsPerLetter;
};

Rates measureRates(const std::string& genome)
{
    Rates rates{};
    std::vector<double> values(2048, 1.0), by(2048, 3.0);
    const int passes = 2000;
    rates.secondsPerOperation = best([&] {
        for (int pass = 0; pass < passes; ++pass) multiplyAdd(values.data(), values.size(), 0.999, 0.001);
        sink = values[7];
    }) / (2.0 * passes * static_cast<double>(values.size()));
    rates.secondsPerDivision = best([&] {
        for (int pass = 0; pass < passes / 4; ++pass) {
            divide(values.data(), by.data(), values.size());
            values[0] += 1;
        }
        sink = values[9];
    }) / (passes / 4.0 * static_cast<double>(values.size()));
    std::vector<std::uint16_t> stream(std::size_t{64} << 20, 1);  // 128 MB, far beyond the caches
    rates.secondsPerByte = best([&] { sink = static_cast<double>(sumOf(stream.data(), stream.size())); }) /
                           (static_cast<double>(stream.size()) * sizeof(std::uint16_t));
    // Words counted letter by letter as the index walks a window's edges: an
    // index without a table counts every window so.
    std::vector<std::uint32_t> counts(wordCount(k));
    const std::string_view letters = std::string_view(genome).substr(0, 1'000'000);
    const KmerCountIndex walked(letters, k, 0);
    rates.secondsPerLetter = best([&] {
        walked.countWindow(0, letters.size(), counts);
        sink = counts[3];
    }) / static_cast<double>(letters.size());
    return rates;
}

}  // namespace

int main(int argc, char** argv)
{
    std::size_t windows = 3000;
    for (int i = 1; i + 1 < argc; i += 2)
        if (std::strcmp(argv[i], "--windows") == 0) windows = std::strtoull(argv[i + 1], nullptr, 10);
    windows = std::max<std::size_t>(windows, 10);

    const std::string genome = generatedGenome();
    const KmerCountIndex index(genome, k);
    const std::size_t perWindow = 3 * static_cast<std::size_t>(b);
    std::mt19937 random(7);
    std::vector<int> starts((perWindow + 1) * windows);
    for (int& start : starts) start = static_cast<int>(random() % (genomeLength - windowLength));

    MemoryHandOff handOff(measure);
    WindowWork work(k, b);
    const auto window = [&](std::size_t w) {
        const auto at = w * (perWindow + 1);
        return HandOffWindow{index, starts[at], windowLength, index,
                             std::span<const int>(starts).subspan(at + 1, perWindow)};
    };
    const double perWindowSeconds = best([&] {
        for (std::size_t w = 0; w < windows; ++w) {
            handOff.handOver(window(w), work);
            sink = judgeWindow(work.windowProfile, work.sampleProfiles, b, measure, work.judgement).t;
        }
    }) / static_cast<double>(windows);

    // The pieces alone.
    const std::size_t profiles = perWindow + 1;
    ProfileScratch scratch(k);
    const double countSeconds = best([&] {
        for (std::size_t i = 0; i < windows * profiles; ++i)
            index.countWindow(static_cast<std::size_t>(starts[i]), windowLength, scratch.counts);
        sink = scratch.counts[5];
    }) / static_cast<double>(windows);
    index.countWindow(12345, windowLength, scratch.counts);
    std::vector<double> profile(wordCount(k));
    const double kernelSeconds = best([&] {
        for (std::size_t i = 0; i < windows * profiles; ++i)
            computeProfileAsRead(windowLength, measure.profileModel(), scratch, profile);
        sink = profile[3];
    }) / static_cast<double>(windows);
    handOff.handOver(window(0), work);
    const double judgementSeconds = best([&] {
        for (std::size_t w = 0; w < windows; ++w)
            sink = judgeWindow(work.windowProfile, work.sampleProfiles, b, measure, work.judgement).t;
    }) / static_cast<double>(windows);

    // Sample starts that recur, as in a genome below 4 megabases: the grid of
    // (124 d) mod m of the sample generator, 1,600 windows of one size. Each
    // round starts with an empty cache of sample profiles, as each size does.
    const int gridRange = 4'000'000 - windowLength - 1;
    const std::size_t gridWindows = 1600;
    SampleGenerator generator;
    generator.seed(11);
    std::vector<int> gridStarts((perWindow + 1) * gridWindows);
    for (int& start : gridStarts) start = generator.randomBelow(gridRange);
    const auto gridWindow = [&](std::size_t w, SampleProfileCache* cache) {
        const auto at = w * (perWindow + 1);
        return HandOffWindow{index, gridStarts[at], windowLength, index,
                             std::span<const int>(gridStarts).subspan(at + 1, perWindow), cache};
    };
    SampleProfileCache cache(wordCount(k));
    const auto gridScan = [&](MemoryHandOff& through, SampleProfileCache* with) {
        if (with) with->restart(gridRange);
        for (std::size_t w = 0; w < gridWindows; ++w) {
            through.handOver(gridWindow(w, with), work);
            sink = judgeWindow(work.windowProfile, work.sampleProfiles, b, measure, work.judgement).t;
        }
    };
    MemoryHandOff uncachedHandOff(measure, SampleCaching::off), cachedHandOff(measure);
    const double gridUncachedSeconds = best([&] { gridScan(uncachedHandOff, nullptr); }) / gridWindows;
    const double gridCachedSeconds = best([&] { gridScan(cachedHandOff, &cache); }) / gridWindows;
    const double hitRate = static_cast<double>(cachedHandOff.cachedSampleProfiles()) /
                           static_cast<double>(cachedHandOff.sampleProfiles());

    // The floor.
    const Rates rates = measureRates(genome);
    const double words = static_cast<double>(wordCount(k));
    const double affixes = static_cast<double>(wordCount(k - 1));
    const double p = static_cast<double>(profiles);
    const double operations = p * (7 * words) + 2.0 * b * 4 * words;
    const double divisions = p * (words + 2 * affixes);
    const double rowBytes = p * (2 * 2 * words + 4 * words);
    const double walkedLetters = p * 2 * (static_cast<double>(index.spacing()) / 4);
    const double floorSeconds = operations * rates.secondsPerOperation + divisions * rates.secondsPerDivision +
                                rowBytes * rates.secondsPerByte + walkedLetters * rates.secondsPerLetter;

    const auto us = [](double seconds) { return seconds * 1e6; };
    std::printf("Per probing window, k %d, b %d, measure %d, windows of %d letters, one thread\n", k, b,
                static_cast<int>(measure), windowLength);
    std::printf("  whole window (91 profiles, 60 distances, t-test)  %8.1f us\n", us(perWindowSeconds));
    std::printf("    counts from the index (alone)                   %8.1f us  (spacing %zu)\n", us(countSeconds),
                index.spacing());
    std::printf("    profiles rounded as read (alone)                %8.1f us\n", us(kernelSeconds));
    std::printf("    distances and t-test (alone)                    %8.1f us\n", us(judgementSeconds));
    std::printf("  floor                                             %8.1f us\n", us(floorSeconds));
    std::printf("    %.0f operations at %.3f ns, %.0f divisions at %.3f ns,\n", operations,
                rates.secondsPerOperation * 1e9, divisions, rates.secondsPerDivision * 1e9);
    std::printf("    %.0f bytes of rows at %.3f ns, %.0f letters walked at %.3f ns\n", rowBytes,
                rates.secondsPerByte * 1e9, walkedLetters, rates.secondsPerLetter * 1e9);
    std::printf("  whole window / floor                              %8.1fx  (target: at most 70 us, within 3x)\n",
                perWindowSeconds / floorSeconds);
    std::printf("Samples on the grid of a genome of 4 Mbp (%zu windows of one size), one thread\n", gridWindows);
    std::printf("  whole window, every profile made                  %8.1f us\n", us(gridUncachedSeconds));
    std::printf("  whole window, sample profiles cached              %8.1f us  (%.0f %% of sample profiles from the cache)\n",
                us(gridCachedSeconds), 100 * hitRate);
    return 0;
}
