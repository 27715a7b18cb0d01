/*
 * Draws null windows and their samples at random, has a WindowScanner judge them, and fits an
 * Inflation to the t values that come back. The collector stands in for the scan's observer, so
 * these outcomes stay local. Draws go through uniformBelow on the caller's generator, a window's
 * position before its samples, so reordering them changes the result.
 */
#include "scan/null_windows.hpp"

#include <vector>

namespace tarnevo {
namespace {

// Keeps the t of every null window, in the order they were queued.
class TCollector final : public ScanObserver {
public:
    void windowJudged(const WindowOutcome& outcome) override { t.push_back(outcome.result.t); }
    std::vector<double> t;
};

constexpr int triesPerWindow = 100;

}  // namespace

std::mt19937 nullGenerator(std::uint32_t seed, NullStream stream, int size)
{
    // "null" in ASCII keeps these streams apart from any other use of the seed.
    std::seed_seq sequence{seed, std::uint32_t{0x6e756c6c}, static_cast<std::uint32_t>(stream),
                           static_cast<std::uint32_t>(size)};
    return std::mt19937(sequence);
}

// Scales a draw below 2^32 to draw · m / 2^32, rounded down and so below m: a draw of 2^31 with m
// = 6 gives 3.
int uniformBelow(std::mt19937& generator, int m)
{
    return static_cast<int>((static_cast<std::uint64_t>(generator()) * static_cast<std::uint64_t>(m)) >> 32);
}

Inflation measureInflation(const ScanSequence& sequence, const KmerCountIndex& index, int size,
                           const ScanSettings& settings, const Calibration& calibration, std::mt19937& generator,
                           ProfileHandOff& handOff)
{
    const int nullWindows = calibration.nullWindows;
    const SamplePlacement placement(sequence, size);
    if (nullWindows < 1 || !placement.anyStart()) return {};
    TCollector collector;
    WindowScanner scanner(index, index, settings, handOff, collector);
    const int starts = sequence.length() - size + 1;  // every start of a full window
    long long tries = static_cast<long long>(triesPerWindow) * nullWindows;
    // A rejected position costs a try but places nothing; 1000 windows share 100,000 tries.
    for (int placed = 0; placed < nullWindows && tries > 0;) {
        --tries;
        const int position = uniformBelow(generator, starts);
        if (!sequence.holdsWindow(position, size) || !placement.canSampleAround(position)) continue;
        ++placed;
        const std::span<int> samples = scanner.queue({0, position, position, size, position + size / 2.0});
        for (int& start : samples) {
            int r = 0;
            do {
                // Redrawn until clear of the window: at position 500 and size 100, r must be at
                // most 400 or at least 600. The canSampleAround check above ensures such a start
                // exists.
                r = uniformBelow(generator, placement.range());
            } while (!(r <= position - size || r >= position + size) || !placement.takes(r));
            start = r;
        }
    }
    scanner.finish();
    return estimateNull(calibration.model, collector.t, settings.sampleCount);
}

}  // namespace tarnevo
