/*
 * Slides probing windows of growing size over each record of the genome and gives each one
 * randomly placed sample windows to be compared with. For one size the scan checks that samples
 * fit, optionally measures the null distribution, queues the windows with their sample starts in a
 * WindowScanner, and finishes that scanner before the next size begins. One random generator runs
 * through the whole phase, so the samples of a window depend on the draws made before it. The free
 * functions at the end define the window sizes and starts, and count windows without scanning.
 */
#include "scan/first_phase.hpp"

#include <algorithm>
#include <string>

#include "scan/random_below.hpp"

namespace tarnevo {
namespace {

// Holds the state of one scan. The summary and the generator carry on from size to size and are
// not reset by run, so an object serves for a single run; the genome, parameters, hand-off and
// observer are held by reference and must outlive it.
class FirstPhaseScan {
public:
    FirstPhaseScan(const ScanSequence& genome, const FirstPhaseParameters& parameters, std::uint32_t seed,
                   int threads, ProfileHandOff& handOff, ScanObserver& observer,
                   const std::optional<Calibration>& calibration)
        : genome_(genome),
          parameters_(parameters),
          index_(genome.letters(), parameters.kmerLength, KmerCountIndex::defaultMemoryBudget, threads),
          observer_(observer),
          settings_{parameters.kmerLength, parameters.sampleCount, parameters.measure, threads},
          scanner_(index_, index_, settings_, handOff, observer),
          handOff_(handOff),
          calibration_(calibration),
          seed_(seed)
    {
        generator_.seed(seed);
    }

    FirstPhaseSummary run()
    {
        for (const int size : firstPhaseWindowSizes(parameters_.windowSize, parameters_.windowIncrement,
                                                    genome_.longestRecord())) {
            // The size that stops the scan is left out of windowSizes.
            if (!scanSize(size)) break;
            summary_.windowSizes.push_back(size);
        }
        summary_.windowsJudged = scanner_.windowsJudged();
        return summary_;
    }

private:
    // Scans every window of one size. Returns false when not even the first
    // window of this size can be sampled: no larger size can be either.
    bool scanSize(int size)
    {
        // With no samples to draw, neither the early stop nor the skipping of single windows
        // applies.
        const bool drawsSamples = parameters_.sampleCount > 0;
        const SamplePlacement placement(genome_, size);
        if (drawsSamples && !placement.canSampleAround(firstWindowStart(size))) {
            observer_.notice("Window size " + std::to_string(size) +
                             ": the genome is too short for a sample window that does not overlap the probing "
                             "window; the scan stops at this size.");
            return false;
        }

        // The null has to be set before the first window of this size is queued, since it applies
        // to the windows that follow. It replaces the one measured for the size before.
        if (calibration_) calibrate(size);
        // Up to largestSingleDrawRange the sample starts lie on a grid of at
        // most 32,768 points, and their profiles recur.
        if (drawsSamples && placement.range() <= largestSingleDrawRange) scanner_.cacheSamples(placement.range());
        // The announced number includes windows that the loop below may still skip.
        observer_.sizeStarted(size, windowsOfSize(size));
        long long skipped = 0;
        for (int record = 0; record < genome_.recordCount(); ++record) {
            const int offset = genome_.recordStart(record);
            for (const int local : probingWindowStarts(size, parameters_.windowStep, genome_.recordLength(record))) {
                // Sampling works with positions in the whole genome, while the centre is counted
                // within the record: with a record starting at 1000 and local = 200, position is
                // 1200, and a size of 5001 gives the centre 200 + 2500 = 2700.
                const int position = offset + local;
                if (drawsSamples && !placement.canSampleAround(position)) {
                    ++skipped;
                    continue;
                }
                // The first phase's centre is whole: start + size / 2 in integers.
                const std::span<int> starts =
                    scanner_.queue({record, position, local, size, static_cast<double>(local + size / 2)});
                drawSamples(starts, position, size, placement);
            }
        }
        // Finishing comes first, so that no window of this size is still queued when the cache is
        // dropped or the next size sets another null.
        scanner_.finish();
        scanner_.stopCachingSamples();
        if (skipped > 0)
            observer_.notice("Window size " + std::to_string(size) + ": " + std::to_string(skipped) +
                             " probing windows skipped, since no sample window can be drawn that does not "
                             "overlap them.");
        summary_.windowsSkipped += skipped;
        handOff_.sizeDone();
        return true;
    }

    // Measures the inflation of this size on null windows of its own stream
    // and sets the correction of the windows that follow.
    void calibrate(int size)
    {
        // Null windows draw from a generator of their own, made from the seed and the size, so
        // calibrating does not shift the sample starts drawn from generator_.
        std::mt19937 nullDraws = nullGenerator(seed_, NullStream::firstPhase, size);
        const Inflation inflation =
            measureInflation(genome_, index_, size, settings_, *calibration_, nullDraws, handOff_);
        scanner_.judgeBy(inflation);
        summary_.inflations.push_back({size, inflation});
        observer_.inflationMeasured(size, inflation);
    }

    // Sample starts whose windows do not overlap the probing window and lie in one record.
    void drawSamples(std::span<int> starts, int position, int size, const SamplePlacement& placement)
    {
        for (int& start : starts) {
            int r = 0;
            // Draws are repeated until one fits: with size 5000 and position 12000, starts up to
            // 7000 or from 17000 on clear the window, and the placement must accept them too. The
            // loop ends only if such a start exists, which is why the caller asks canSampleAround
            // first. Rejected draws also advance the generator, so a change to this test changes
            // the later samples as well.
            do {
                r = generator_.randomBelow(placement.range());
            } while (!(r <= position - size || r >= position + size) || !placement.takes(r));
            start = r;
        }
    }

    int firstWindowStart(int size) const
    {
        // The strict comparison matches probingWindowStarts, where a record exactly as long as the
        // window has no start.
        for (int record = 0; record < genome_.recordCount(); ++record)
            if (genome_.recordLength(record) > size) return genome_.recordStart(record);
        return 0;
    }

    long long windowsOfSize(int size) const
    {
        std::vector<int> lengths;
        for (int record = 0; record < genome_.recordCount(); ++record) lengths.push_back(genome_.recordLength(record));
        return probingWindowCount(size, parameters_.windowStep, lengths);
    }

    const ScanSequence& genome_;
    const FirstPhaseParameters& parameters_;
    // Members are initialised in the order of declaration: index_ and settings_ must stay above
    // scanner_, whose constructor receives them.
    KmerCountIndex index_;
    ScanObserver& observer_;
    ScanSettings settings_;
    WindowScanner scanner_;
    ProfileHandOff& handOff_;
    std::optional<Calibration> calibration_;
    std::uint32_t seed_;
    SampleGenerator generator_;
    FirstPhaseSummary summary_;
};

}  // namespace

std::vector<int> firstPhaseWindowSizes(int windowSize, int windowIncrement, int genomeLength)
{
    std::vector<int> sizes;
    // An increment below 1 would keep the loop from advancing to its end.
    if (windowIncrement < 1) return sizes;
    // The sum is kept in long long so that adding a large increment cannot overflow an int. Sizes
    // start at windowSize: 5000 with increment 2000 and length 10000 gives 5000, 7000 and 9000, as
    // far as largestWindowSize allows.
    for (long long size = windowSize; size <= largestWindowSize && size < genomeLength; size += windowIncrement)
        sizes.push_back(static_cast<int>(size));
    return sizes;
}

std::vector<int> probingWindowStarts(int windowSize, int windowStep, int genomeLength)
{
    std::vector<int> starts;
    if (windowStep < 1) return starts;
    // The bound is strict, so a window ending exactly at the record's end is not probed: length
    // 10000, size 5000 and step 1000 give starts 0 to 4000, not 5000.
    for (long long position = 0; position < static_cast<long long>(genomeLength) - windowSize;
         position += windowStep)
        starts.push_back(static_cast<int>(position));
    return starts;
}

long long probingWindowCount(int windowSize, int windowStep, std::span<const int> recordLengths)
{
    long long windows = 0;
    if (windowStep < 1) return windows;
    for (const int length : recordLengths) {
        const long long last = static_cast<long long>(length) - windowSize;  // starts below it
        // Division rounded up, to agree with the starts listed by probingWindowStarts: length
        // 10000, size 5000 and step 2000 give (5000 + 1999) / 2000 = 3, for starts 0, 2000 and
        // 4000.
        if (last > 0) windows += (last + windowStep - 1) / windowStep;
    }
    return windows;
}

long long firstPhaseWindowCount(const FirstPhaseParameters& parameters, std::span<const int> recordLengths)
{
    // Without records max_element would return the end iterator, which must not be dereferenced.
    if (recordLengths.empty()) return 0;
    const int longest = *std::max_element(recordLengths.begin(), recordLengths.end());
    long long windows = 0;
    // Sizes follow the longest record, and shorter records add nothing once a size reaches their
    // length. The total ignores sample placement, so a scan that stops early or skips windows
    // handles fewer.
    for (const int size : firstPhaseWindowSizes(parameters.windowSize, parameters.windowIncrement, longest))
        windows += probingWindowCount(size, parameters.windowStep, recordLengths);
    return windows;
}

FirstPhaseSummary scanFirstPhase(const ScanSequence& genome, const FirstPhaseParameters& parameters,
                                 std::uint32_t seed, int threads, ProfileHandOff& handOff, ScanObserver& observer,
                                 const std::optional<Calibration>& calibration)
{
    FirstPhaseScan scan(genome, parameters, seed, threads, handOff, observer, calibration);
    return scan.run();
}

}  // namespace tarnevo
