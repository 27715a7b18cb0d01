#include "scan/first_phase.hpp"

#include <ostream>
#include <string>

#include "composition/genome_sequence.hpp"
#include "composition/kmer_count_index.hpp"
#include "scan/evaluate_window.hpp"
#include "scan/random_below.hpp"
#include "scan/scan_phase_internal.hpp"

namespace tarnevo {
namespace {

void checkParameters(Console& console, const FirstPhaseParameters& p)
{
    checkScanParameters(console, p.kmerLength, p.windowSize, "initial probing window size", p.windowStep,
                        p.sampleCount);
    checkAtLeastOne(console, p.windowIncrement, "increment of the probing window");
}

// Everything one phase reuses for every probing window.
class FirstPhaseScan {
public:
    FirstPhaseScan(const Environment& environment, KmerDictionary& dictionary,
                   const FirstPhaseParameters& parameters, const GenomeSequence& genome)
        : environment_(environment),
          parameters_(parameters),
          genome_(genome),
          index_(genome.letters, parameters.kmerLength),
          work_(environment, dictionary, parameters.kmerLength, parameters.sampleCount, parameters.measure)
    {
    }

    void run()
    {
        generator_.seed(environment_.clock());
        for (const int size : firstPhaseWindowSizes(parameters_.windowSize, parameters_.windowIncrement,
                                                    genome_.length()))
            if (!scanSize(size)) break;
    }

private:
    // Scans every window of one size. Returns false when not even the first
    // window of this size can be sampled: no larger size can be either.
    bool scanSize(int size)
    {
        Console& console = environment_.console;
        const int range = genome_.length() - size - 1;  // sample starts lie in 0 .. range-1
        const bool drawsSamples = parameters_.sampleCount > 0;
        const int reachable = range >= 1 ? largestReachable(range) : -1;
        if (drawsSamples && (range < 1 || !hasAdmissibleSample(0, size, reachable))) {
            console.err << "Window size " << size
                        << ": the genome is too short for a sample window that does not overlap the probing "
                           "window; the scan stops at this size.\n"
                        << std::flush;
            return false;
        }

        clearScreen(console);
        console.out << size << " window is running..\n" << std::flush;
        int skipped = 0;
        for (const int position : probingWindowStarts(size, parameters_.windowStep, genome_.length())) {
            if (drawsSamples && !hasAdmissibleSample(position, size, reachable)) {
                ++skipped;
                continue;
            }
            scanWindow(position, size, range);
        }
        if (skipped > 0)
            console.err << "Window size " << size << ": " << skipped
                        << " probing windows skipped, since no sample window can be drawn that does not "
                           "overlap them.\n"
                        << std::flush;
        work_.deleteWindowProfileFile();
        return true;
    }

    void scanWindow(int position, int size, int range)
    {
        ProfileFile windowFile = work_.createWindowProfileFile();
        work_.writeProfile(windowFile, index_, position, size);

        // Sample starts whose windows do not overlap the probing window.
        for (int& start : work_.sampleStarts) {
            int r = 0;
            do {
                r = generator_.randomBelow(range);
            } while (!(r <= position - size || r >= position + size));
            start = r;
        }
        work_.writeSampleProfiles(index_, size);
        windowFile.close();

        evaluateWindow(environment_, parameters_.kmerLength, size, parameters_.sampleCount, work_.windowProfile,
                       work_.sampleProfiles, position + size / 2, parameters_.measure, work_.evaluation);
        work_.deleteSampleProfileFile();
    }

    const Environment& environment_;
    const FirstPhaseParameters& parameters_;
    const GenomeSequence& genome_;
    KmerCountIndex index_;
    ScanWork work_;
    SampleGenerator generator_;
};

}  // namespace

std::vector<int> firstPhaseWindowSizes(int windowSize, int windowIncrement, int genomeLength)
{
    std::vector<int> sizes;
    if (windowIncrement < 1) return sizes;
    for (long long size = windowSize; size <= largestWindowSize && size < genomeLength; size += windowIncrement)
        sizes.push_back(static_cast<int>(size));
    return sizes;
}

std::vector<int> probingWindowStarts(int windowSize, int windowStep, int genomeLength)
{
    std::vector<int> starts;
    if (windowStep < 1) return starts;
    for (long long position = 0; position < static_cast<long long>(genomeLength) - windowSize;
         position += windowStep)
        starts.push_back(static_cast<int>(position));
    return starts;
}

bool hasAdmissibleSample(int position, int windowSize, int largestReachable)
{
    // 0 is always reachable and lies clear of a window that starts at windowSize or later.
    if (largestReachable < 0) return false;
    return static_cast<long long>(position) >= windowSize ||
           static_cast<long long>(largestReachable) >= static_cast<long long>(position) + windowSize;
}

void runFirstPhase(const Environment& environment, KmerDictionary& dictionary,
                   const FirstPhaseParameters& parameters)
{
    Console& console = environment.console;
    checkParameters(console, parameters);
    const GenomeSequence genome = loadGenome(environment, parameters.genomeFileName, GenomePhase::firstPhase);

    deleteOldResult(environment, firstPhaseResultFileName(parameters.measure));
    buildDictionary(dictionary, parameters.kmerLength);
    checkGenomeLength(console, genome, parameters.windowSize);

    FirstPhaseScan scan(environment, dictionary, parameters, genome);
    scan.run();
}

}  // namespace tarnevo
