/*
 * Gathers every value a phase cannot run with into one list. Both overloads of parameterProblems
 * pass through commonProblems, where a failed check does not stop the next one; the first phase
 * then adds its window increment at the end.
 */
#include "scan/scan_parameters.hpp"

#include "composition/kmer_codes.hpp"

namespace tarnevo {
namespace {

void check(std::vector<ParameterProblem>& problems, ScanParameter parameter, long long value, long long smallest,
           std::optional<long long> largest = std::nullopt)
{
    // Both bounds are inclusive, and without largest the value has no upper limit.
    if (value < smallest || (largest && value > *largest)) problems.push_back({parameter, value, smallest, largest});
}

std::vector<ParameterProblem> commonProblems(DistanceMeasure measure, int kmerLength, int windowSize,
                                             int windowStep, int sampleCount)
{
    std::vector<ParameterProblem> problems;
    check(problems, ScanParameter::measure, measure.number(), 1, 6);
    check(problems, ScanParameter::kmerLength, kmerLength, 1, longestKmerLength);
    // The bound is k as given, even if k was itself refused: k = 9 with a window of 8 adds two
    // problems.
    check(problems, ScanParameter::windowSize, windowSize, kmerLength);
    check(problems, ScanParameter::windowStep, windowStep, 1);
    check(problems, ScanParameter::sampleCount, sampleCount, 0);
    return problems;
}

}  // namespace

std::vector<ParameterProblem> parameterProblems(const FirstPhaseParameters& p)
{
    auto problems = commonProblems(p.measure, p.kmerLength, p.windowSize, p.windowStep, p.sampleCount);
    check(problems, ScanParameter::windowIncrement, p.windowIncrement, 1);
    return problems;
}

std::vector<ParameterProblem> parameterProblems(const RefinementParameters& p)
{
    return commonProblems(p.measure, p.kmerLength, p.windowSize, p.windowStep, p.sampleCount);
}

}  // namespace tarnevo
