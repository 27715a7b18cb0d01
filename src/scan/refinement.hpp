// runRefinement, the Island-II scan: every first-phase island rescanned with
// one fixed window size, against samples drawn from the genome with all islands
// cut out (the BackgroundSequence).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/environment.hpp"
#include "composition/genome_sequence.hpp"
#include "composition/kmer_dictionary.hpp"
#include "scan/scan_parameters.hpp"

namespace tarnevo {

struct Island {
    int start = 0;  // first letter of the island
    int end = 0;    // the letter at end stays in the background
};

// The islands file read back as pairs (start, end), in file order.
using IslandList = std::vector<Island>;

// The integers of an islands file, read until the first that cannot be read.
struct IslandIntegers {
    std::vector<int> integers;
    bool wholeFile = true;  // false when reading stopped at something that is not an integer
};

// Nothing when the file cannot be opened.
std::optional<IslandIntegers> readIslandIntegers(const std::filesystem::path& file);

// Why the integers of an islands file cannot describe islands of a genome of
// genomeLength letters (an odd count, a start above its end, islands out of
// order or overlapping, positions outside the genome, text that is not an
// integer; the last end may reach past the genome); nothing when they can.
std::optional<std::string> islandListProblem(const IslandIntegers& read, int genomeLength);

// Pairs the integers into islands, the last end clamped to the genome.
IslandList makeIslandList(const std::vector<int>& integers, int genomeLength);

// The sum of end - start over the islands.
long long totalIslandLength(const IslandList& islands);

// The letters outside the islands, in genome order, the kept stretches joined.
std::string buildBackgroundSequence(const GenomeSequence& genome, const IslandList& islands);

// The starts of the probing windows inside one island: start, + windowStep, ...
// while below end - windowSize.
std::vector<int> refinementWindowStarts(const Island& island, int windowSize, int windowStep);

// Checks the parameters, the genome and the islands file, deletes the old
// refinement result file, rescans the islands and leaves the significant
// windows in the measure's refinement result file. A refinement that cannot
// start ends the run with status 1 before anything is deleted or written.
void runRefinement(const Environment& environment, KmerDictionary& dictionary,
                   const RefinementParameters& parameters);

}  // namespace tarnevo
