#include "formats/result_file_names.hpp"

#include <cstddef>

namespace tarnevo {
namespace {

// The names of each family, in DistanceFamily's order; a measure outside 1..6
// takes the Kullback-Leibler names, as the scans' "any other measure" rule does.
std::size_t family(DistanceMeasure measure)
{
    return static_cast<std::size_t>(measure.isValid() ? measure.family() : DistanceFamily::kullbackLeibler);
}

}  // namespace

std::string firstPhaseResultFileName(DistanceMeasure measure)
{
    static const char* const names[] = {"Absolute-first.txt", "Euclidean-first.txt", "KL-first.txt"};
    return names[family(measure)];
}

std::string firstPhaseIslandsFileName(DistanceMeasure measure)
{
    static const char* const names[] = {"Ab-first-Islands.txt", "Eu-first-Islands.txt", "KL-first-Islands.txt"};
    return names[family(measure)];
}

std::string refinementResultFileName(DistanceMeasure measure)
{
    static const char* const names[] = {"Absolute-refinement.txt", "Euclidean-refinement.txt",
                                        "KL-refinement.txt"};
    return names[family(measure)];
}

std::string refinementIslandsFileName(DistanceMeasure measure)
{
    static const char* const names[] = {"Ab-refinement-Islands.txt", "Eu-refinement-Islands.txt",
                                        "KL-refinement-Islands.txt"};
    return names[family(measure)];
}

}  // namespace tarnevo
