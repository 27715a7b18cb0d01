#include "formats/result_file_names.hpp"

namespace tarnevo {
namespace {

// 0 absolute, 1 Euclidean, 2 Kullback-Leibler; a measure outside 1..6 takes the
// Kullback-Leibler names, as the scans' "any other measure" rule does.
int family(DistanceMeasure measure)
{
    if (measure == 1 || measure == 4) return 0;
    if (measure == 2 || measure == 5) return 1;
    return 2;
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
