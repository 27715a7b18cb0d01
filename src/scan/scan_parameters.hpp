// The values a phase runs with, and their checks. The checks return what is
// wrong instead of ending the run, so that each front end can word the
// problems in its own terms (a prompt's name, an option's name).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "composition/distance_measure.hpp"

namespace tarnevo {

inline constexpr int largestWindowSize = 20000;  // the first phase never scans a larger window

struct FirstPhaseParameters {
    int kmerLength = 0;
    int windowSize = 0;       // size of the first pass; grows by windowIncrement
    int sampleCount = 0;      // b: 3·b random windows per probing window
    int windowStep = 0;       // distance between the starts of consecutive probing windows
    int windowIncrement = 0;  // growth of the window size from one pass to the next
    std::string genomeFileName;  // as the dialogue asked for it; the scans take the genome itself
    DistanceMeasure measure = 0;
};

struct RefinementParameters {
    int kmerLength = 0;
    int windowSize = 0;   // the one fixed probing window size
    int sampleCount = 0;  // b: 3·b background windows per probing window
    int windowStep = 0;   // distance between window starts inside an island
    std::string genomeFileName;
    std::string islandsFileName;  // the first-phase islands to rescan (the dialogue's)
    DistanceMeasure measure = 0;
};

enum class ScanParameter { measure, kmerLength, windowSize, windowStep, sampleCount, windowIncrement };

// One value a phase cannot run with, and the range it must lie in.
struct ParameterProblem {
    ScanParameter parameter;
    long long value;
    long long smallest;                // the smallest value allowed
    std::optional<long long> largest;  // the largest, when there is one
};

// The problems in the order the checks are made: measure, k, window size,
// step, sample count (and the increment of the first phase). Empty when the
// phase can run. Every check guards against a scan that would fail at once or
// never end: k outside 1..7, a window shorter than k, a step or increment
// below 1, a negative sample count.
std::vector<ParameterProblem> parameterProblems(const FirstPhaseParameters& parameters);
std::vector<ParameterProblem> parameterProblems(const RefinementParameters& parameters);

}  // namespace tarnevo
