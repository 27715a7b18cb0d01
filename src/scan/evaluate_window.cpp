/*
 * Judges one probing window from k-mer profiles read back from two files into the caller's arrays.
 * Both entry points go through judgeWindow, which fills the distance arrays in the scratch, runs
 * the paired t-test on the pair the measure selects, and returns a record only for a significant
 * result. The entry points differ in the result file they append to, in whether an unopened
 * profile is reported, and in the progress line. The scratch must be built for the same sample
 * count, since its arrays are indexed by sample and tested whole.
 */
#include "scan/evaluate_window.hpp"

#include <optional>
#include <ostream>

#include "composition/kmer_codes.hpp"
#include "composition/profile_file.hpp"
#include "scan/paired_t_test.hpp"
#include "scan/profile_distances.hpp"
#include "scan/scan_result_file.hpp"

namespace tarnevo {
namespace {

constexpr double significanceLevel = 0.1;

enum class Phase { first, refinement };

// 0 absolute, 1 Euclidean, 2 Kullback-Leibler; nothing for a measure outside 1..6.
std::optional<int> distanceOfMeasure(DistanceMeasure measure)
{
    if (measure < 1 || measure > 6) return std::nullopt;
    // Measures 4 to 6 select the same distances as 1 to 3: measure 5 gives (5 - 1) % 3 = 1, the
    // Euclidean one.
    return (measure - 1) % 3;
}

void readProfileFile(const Environment& environment, const char* name, std::span<double> values,
                     std::string& buffer, Phase phase)
{
    const auto read = readProfileValues(environment.pathOf(name), values, buffer);
    if (!read && phase == Phase::first)
        environment.console.err << "Unable to open " << name << '\n' << std::flush;
}

// Reads both profile files, fills the distance arrays and decides the window.
// Returns the record to append, if the window is significant.
std::optional<ScanRecord> judgeWindow(const Environment& environment, int kmerLength, int windowSize,
                                      int sampleCount, std::span<double> windowProfile,
                                      std::span<double> sampleProfiles, double windowCentre,
                                      DistanceMeasure measure, EvaluationScratch& scratch, Phase phase)
{
    readProfileFile(environment, windowProfileFileName, windowProfile, scratch.readBuffer, phase);
    readProfileFile(environment, sampleProfileFileName, sampleProfiles, scratch.readBuffer, phase);

    const std::optional<int> distance = distanceOfMeasure(measure);
    // Only the measure's own pair of arrays goes to the test; the divergence
    // arrays are left at 0 unless they are the ones tested.
    const Divergence divergence = distance == 2 ? Divergence::computed : Divergence::skipped;
    const std::size_t n = wordCount(kmerLength);
    const std::size_t b = static_cast<std::size_t>(sampleCount);
    const std::span<const double> window = windowProfile.first(n);
    // Sample profiles lie one after another, n values each, in three blocks of b. With b = 30,
    // round i = 4 compares the window with sample 4, and sample 34 with sample 64, so
    // sampleProfiles must hold at least 3 * b * n values.
    const auto sample = [&](std::size_t j) { return std::span<const double>(sampleProfiles).subspan(j * n, n); };
    for (std::size_t i = 0; i < b; ++i) {
        const ProfileDistances fromWindow = profileDistances(window, sample(i), divergence);
        const ProfileDistances betweenSamples = profileDistances(sample(b + i), sample(2 * b + i), divergence);
        scratch.windowGroup[0][i] = fromWindow.absolute;
        scratch.windowGroup[1][i] = fromWindow.euclidean;
        scratch.windowGroup[2][i] = fromWindow.kullbackLeibler;
        scratch.sampleGroup[0][i] = betweenSamples.absolute;
        scratch.sampleGroup[1][i] = betweenSamples.euclidean;
        scratch.sampleGroup[2][i] = betweenSamples.kullbackLeibler;
    }

    // A measure outside 1 to 6 gets this far, with the files read and the distances filled, and
    // ends here without a test or a record.
    if (!distance) return std::nullopt;
    TTestResult result;
    try {
        result = pairedTTest(scratch.windowGroup[*distance], scratch.sampleGroup[*distance]);
    } catch (const NumericalFailure& failure) {
        throw numericalKitFailure(failure);
    }
    if (isSignificant(result))
        return ScanRecord{windowSize, windowCentre, result.probability};
    return std::nullopt;
}

}  // namespace

bool isSignificant(const TTestResult& result)
{
    // A NaN in either field fails its comparison, so such a result is not significant. A result of
    // t = -3 with probability 0.01 is turned down by its sign alone.
    return result.t >= 0 && result.probability <= significanceLevel;
}

EvaluationScratch::EvaluationScratch(int sampleCount)
{
    // A negative count becomes 0 before the cast, which would otherwise wrap it to a huge size.
    const std::size_t b = sampleCount > 0 ? static_cast<std::size_t>(sampleCount) : 0;
    for (auto& group : windowGroup) group.assign(b, 0.0);
    for (auto& group : sampleGroup) group.assign(b, 0.0);
}

void evaluateWindow(const Environment& environment, int kmerLength, int windowSize, int sampleCount,
                    std::span<double> windowProfile, std::span<double> sampleProfiles, double windowCentre,
                    DistanceMeasure measure, EvaluationScratch& scratch)
{
    const auto record = judgeWindow(environment, kmerLength, windowSize, sampleCount, windowProfile,
                                    sampleProfiles, windowCentre, measure, scratch, Phase::first);
    if (record) appendScanRecord(environment.pathOf(firstPhaseResultFileName(measure)), *record);
}

void evaluateRefinementWindow(const Environment& environment, int kmerLength, int windowSize, int sampleCount,
                              std::span<double> windowProfile, std::span<double> sampleProfiles,
                              double windowCentre, DistanceMeasure measure, EvaluationScratch& scratch)
{
    const auto record = judgeWindow(environment, kmerLength, windowSize, sampleCount, windowProfile,
                                    sampleProfiles, windowCentre, measure, scratch, Phase::refinement);
    if (record) appendScanRecord(environment.pathOf(refinementResultFileName(measure)), *record);
    // Significant or not, a judged window gets its progress line; a test that throws leaves before
    // this point.
    clearScreen(environment.console);
    environment.console.out << "A window of " << windowSize << " at position " << formatCentre(windowCentre)
                            << " is running\n"
                            << std::flush;
}

}  // namespace tarnevo
