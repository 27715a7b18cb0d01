// runFirstPhase, the Island-I scan: probing windows of growing size slid over
// the whole genome, each compared with 3·b random windows of the same size that
// do not overlap it.
#pragma once

#include <vector>

#include "core/environment.hpp"
#include "composition/kmer_dictionary.hpp"
#include "scan/scan_parameters.hpp"

namespace tarnevo {

// Checks the parameters and the genome file, deletes the old result file,
// scans every window size and start, and leaves the significant windows in the
// measure's first-phase result file. Parameters that would make the scan loop
// forever or fail at once (k outside 1..7, an initial window below k, a step or
// increment below 1, a negative sample count, a genome that cannot be opened)
// end the run with status 1 before anything is deleted or written.
void runFirstPhase(const Environment& environment, KmerDictionary& dictionary,
                   const FirstPhaseParameters& parameters);

// The window sizes of the scan: windowSize, + windowIncrement, ... while at most
// 20000 and below the genome length.
std::vector<int> firstPhaseWindowSizes(int windowSize, int windowIncrement, int genomeLength);

// The starts of the probing windows of one size: 0, windowStep, ... while below
// genomeLength - windowSize.
std::vector<int> probingWindowStarts(int windowSize, int windowStep, int genomeLength);

// Whether some value randomBelow can yield (0 .. largestReachable) places a
// sample window of windowSize letters clear of the probing window at position.
bool hasAdmissibleSample(int position, int windowSize, int largestReachable);

}  // namespace tarnevo
