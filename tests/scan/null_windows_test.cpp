/*
 * Runs the first-phase scan and the refinement with and without a calibration against null
 * windows, and checks how the measured inflation changes the results. Calibrated and plain runs
 * share one seed, so their outcomes pair up by index and a calibrated outcome can be rebuilt from
 * the plain one with correctedResult. Results reach the tests by two routes, the observer
 * callbacks gathered in a Recorder and the returned summary, and some tests compare the two. The
 * last tests leave the scans aside and check the correction on fixed numbers, then the random
 * stream that null windows draw from.
 */
#include "scan/null_windows.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "formats/islands_file.hpp"
#include "scan/first_phase.hpp"
#include "scan/refinement.hpp"
#include "support/reference_scan.hpp"

namespace tarnevo {
namespace {

using testing_support::randomGenome;

// Every outcome and inflation a scan reports, in order.
class Recorder final : public ScanObserver {
public:
    void windowJudged(const WindowOutcome& outcome) override { outcomes.push_back(outcome); }
    // The size is stored beside the inflation, so a reported entry has the same shape as one in
    // the summary and the two can be compared field by field.
    void inflationMeasured(int size, const Inflation& inflation) override { inflations.push_back({size, inflation}); }
    std::vector<WindowOutcome> outcomes;
    std::vector<SizeInflation> inflations;
};

// Sizes start at 2000 and grow by 2000, so the genomes of 25000 and 30000 letters used below are
// scanned at more than one size and each size needs its own lambda. A step of 1000 makes
// neighbouring windows of the smallest size overlap by half.
FirstPhaseParameters parameters(int sampleCount, DistanceMeasure measure = 1)
{
    return {.kmerLength = 3,
            .windowSize = 2000,
            .sampleCount = sampleCount,
            .windowStep = 1000,
            .windowIncrement = 2000,
            .genomeFileName = {},
            .measure = measure};
}

struct Scan {
    std::vector<WindowOutcome> outcomes;
    std::vector<SizeInflation> reported;  // through the observer
    FirstPhaseSummary summary;
};

// The seed is fixed at 99, so two calls with the same genome and parameters can differ only
// through the thread count and the calibration. Hand-off and recorder are new for each call, which
// keeps one scan's outcomes out of the next.
Scan scan(const ScanSequence& genome, const FirstPhaseParameters& p, int threads,
          const std::optional<Calibration>& calibration)
{
    MemoryHandOff handOff(p.measure);
    Recorder recorder;
    Scan result;
    result.summary = scanFirstPhase(genome, p, 99, threads, handOff, recorder, calibration);
    result.outcomes = recorder.outcomes;
    result.reported = recorder.inflations;
    return result;
}

// Compares bit patterns, which is stricter than ==: 0.0 and -0.0 differ, while a NaN equals a NaN
// with the same bits. EXPECT_DOUBLE_EQ would let a difference of a few units in the last place
// pass.
bool sameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// ---------------------------------------------------------------------------
// The scan's own draws do not depend on the calibration

TEST(CalibratedFirstPhase, OffGivesTheOutcomesOfAScanWithoutTheSetting)
{
    const std::string letters = randomGenome(7, 30000);
    const ScanSequence genome(letters);
    MemoryHandOff handOff(1);
    Recorder plain;
    scanFirstPhase(genome, parameters(10), 99, 2, handOff, plain);  // the call as it was before calibration
    const Scan off = scan(genome, parameters(10), 2, std::nullopt);
    // Equal counts are asserted first because the loop indexes both vectors with one i.
    ASSERT_EQ(off.outcomes.size(), plain.outcomes.size());
    for (std::size_t i = 0; i < off.outcomes.size(); ++i) {
        EXPECT_EQ(off.outcomes[i].window.start, plain.outcomes[i].window.start);
        EXPECT_TRUE(sameBits(off.outcomes[i].result.t, plain.outcomes[i].result.t)) << i;
        EXPECT_TRUE(sameBits(off.outcomes[i].result.probability, plain.outcomes[i].result.probability)) << i;
    }
    EXPECT_TRUE(off.summary.inflations.empty());
    EXPECT_TRUE(off.reported.empty());
}

// With calibration every window is the window of the plain scan, tested
// against the very same samples: its t is the plain t over sqrt(lambda) of
// its size, and its probability is computed anew from that t.
TEST(CalibratedFirstPhase, EveryOutcomeIsThePlainOutcomeCorrectedByTheLambdaOfItsSize)
{
    const std::string letters = randomGenome(8, 30000);
    const ScanSequence genome(letters);
    const Scan plain = scan(genome, parameters(10), 3, std::nullopt);
    const Scan calibrated = scan(genome, parameters(10), 3, Calibration{200});

    // These assertions stop the test before the loops below index one vector by the length of
    // another.
    ASSERT_EQ(calibrated.summary.windowSizes, plain.summary.windowSizes);
    ASSERT_EQ(calibrated.summary.inflations.size(), plain.summary.windowSizes.size());
    EXPECT_EQ(calibrated.summary.windowsJudged, plain.summary.windowsJudged);  // null windows are not counted
    ASSERT_EQ(calibrated.reported.size(), calibrated.summary.inflations.size());
    for (std::size_t i = 0; i < calibrated.reported.size(); ++i) {
        EXPECT_EQ(calibrated.reported[i].size, calibrated.summary.windowSizes[i]);
        EXPECT_EQ(calibrated.reported[i].inflation.lambda, calibrated.summary.inflations[i].inflation.lambda);
        EXPECT_EQ(calibrated.reported[i].inflation.nullWindows, 200u);
        EXPECT_GT(calibrated.reported[i].inflation.lambda, 1.0);  // the shared window inflates t
    }
    ASSERT_EQ(calibrated.outcomes.size(), plain.outcomes.size());
    for (std::size_t i = 0; i < plain.outcomes.size(); ++i) {
        const WindowOutcome& expected = plain.outcomes[i];
        const WindowOutcome& got = calibrated.outcomes[i];
        ASSERT_EQ(got.window.start, expected.window.start);
        ASSERT_EQ(got.window.size, expected.window.size);
        // Zero marks a size that is not found. Measured lambdas are expected above 1 here, so a
        // failed lookup cannot be taken for a real one.
        double lambda = 0;
        for (const SizeInflation& s : calibrated.summary.inflations)
            if (s.size == got.window.size) lambda = s.inflation.lambda;
        // The 10 has to match the sample count given to parameters above, since the corrected
        // probability depends on the degrees of freedom, 10 - 1 = 9.
        const TTestResult corrected = correctedResult(expected.result, 10, lambda);
        EXPECT_TRUE(sameBits(got.result.t, corrected.t)) << i;
        EXPECT_TRUE(sameBits(got.result.probability, corrected.probability)) << i;
    }
}

TEST(CalibratedFirstPhase, OutcomesAndLambdasAreTheSameForEveryThreadCount)
{
    const std::string letters = randomGenome(9, 25000);
    const ScanSequence genome(letters);
    const Scan one = scan(genome, parameters(5), 1, Calibration{150});
    // Bits are compared, not near values, because floating-point sums depend on the order of
    // addition: a lambda accumulated in thread order could change in its last digits. Matching by
    // index also requires the outcomes to arrive in the same order.
    for (const int threads : {2, 7}) {
        const Scan many = scan(genome, parameters(5), threads, Calibration{150});
        ASSERT_EQ(many.summary.inflations.size(), one.summary.inflations.size());
        for (std::size_t i = 0; i < one.summary.inflations.size(); ++i)
            EXPECT_TRUE(sameBits(many.summary.inflations[i].inflation.lambda,
                                 one.summary.inflations[i].inflation.lambda));
        ASSERT_EQ(many.outcomes.size(), one.outcomes.size());
        for (std::size_t i = 0; i < one.outcomes.size(); ++i) {
            EXPECT_EQ(many.outcomes[i].window.start, one.outcomes[i].window.start);
            EXPECT_TRUE(sameBits(many.outcomes[i].result.probability, one.outcomes[i].result.probability)) << i;
        }
    }
}

// On independent uniform letters no window differs from the genome: the plain
// test records far more than the nominal 5 % (t >= 0 and P <= 0.1), the
// calibrated one about 5 %.
TEST(CalibratedFirstPhase, RecordsCloseToTheNominalFractionOnAGenomeWithoutIslands)
{
    const std::string letters = randomGenome(20240917, 400000);
    const ScanSequence genome(letters);
    FirstPhaseParameters p = parameters(10);
    p.windowSize = 5000;
    p.windowStep = 1000;
    // The next size would be 25000, above the limit of 20000. Windows of 5000 start at 0, 1000,
    // ... below 395000, which makes 395 windows.
    p.windowIncrement = 20000;  // one size
    const auto recordedFraction = [](const Scan& s) {
        long long recorded = 0;
        for (const WindowOutcome& outcome : s.outcomes) recorded += outcome.significant() ? 1 : 0;
        // If no window were judged this would be 0/0, a NaN, and the comparisons below would fail
        // instead of passing on an empty scan.
        return static_cast<double>(recorded) / static_cast<double>(s.summary.windowsJudged);
    };
    const Scan plain = scan(genome, p, 4, std::nullopt);
    const Scan calibrated = scan(genome, p, 4, Calibration{1000});
    EXPECT_GT(recordedFraction(plain), 0.10);
    // The band around 5 % is wide because 395 windows give only about 20 expected records, and
    // neighbours share 4000 of their 5000 letters, so records tend to come in clusters.
    EXPECT_GT(recordedFraction(calibrated), 0.025);
    EXPECT_LT(recordedFraction(calibrated), 0.085);
    EXPECT_GT(calibrated.summary.inflations.at(0).inflation.lambda, 1.5);
}

// ---------------------------------------------------------------------------
// The refinement

TEST(CalibratedRefinement, MeasuresLambdaOnTheBackgroundAndCorrectsEveryWindow)
{
    const std::string letters = randomGenome(11, 40000);
    const ScanSequence genome(letters);
    // The island spans 6000 letters, room for several windows of 2000 at a step of 500.
    const std::vector<IslandList> islands{makeIslandList({10000, 16000}, 40000)};
    const RefinementParameters p{.kmerLength = 3,
                                 .windowSize = 2000,
                                 .sampleCount = 8,
                                 .windowStep = 500,
                                 .genomeFileName = {},
                                 .islandsFileName = {},
                                 .measure = 4};
    MemoryHandOff handOff(p.measure);
    Recorder plain, calibrated;
    // Both calls use seed 5 and 3 threads, so the outcomes can be compared pairwise.
    const RefinementSummary without = scanRefinement(genome, islands, p, 5, 3, handOff, plain);
    const RefinementSummary with = scanRefinement(genome, islands, p, 5, 3, handOff, calibrated, Calibration{300});
    EXPECT_FALSE(without.inflation);
    // Asserted, not just expected, because the optional is dereferenced below.
    ASSERT_TRUE(with.inflation);
    EXPECT_EQ(with.inflation->nullWindows, 300u);
    // The refinement works with a single window size, hence one report, where the first phase
    // gives one per size.
    ASSERT_EQ(calibrated.inflations.size(), 1u);
    EXPECT_EQ(calibrated.inflations[0].size, 2000);
    ASSERT_EQ(calibrated.outcomes.size(), plain.outcomes.size());
    ASSERT_FALSE(plain.outcomes.empty());
    for (std::size_t i = 0; i < plain.outcomes.size(); ++i) {
        const TTestResult corrected = correctedResult(plain.outcomes[i].result, 8, with.inflation->lambda);
        EXPECT_TRUE(sameBits(calibrated.outcomes[i].result.probability, corrected.probability)) << i;
    }
}

TEST(CalibratedRefinement, MeasuresNothingWhenNoIslandHoldsAWindow)
{
    const std::string letters = randomGenome(12, 20000);
    const ScanSequence genome(letters);
    const std::vector<IslandList> islands{makeIslandList({1000, 2500}, 20000)};  // shorter than the window
    // Positional values in the field order spelled out in the test above: k-mer length 3, window
    // 2000, 8 samples, step 500, two empty file names, measure 1.
    const RefinementParameters p{3, 2000, 8, 500, {}, {}, 1};
    MemoryHandOff handOff(p.measure);
    Recorder recorder;
    // Calibration is requested, so the missing inflation below comes from having no window to
    // judge and not from the setting being off.
    const RefinementSummary summary = scanRefinement(genome, islands, p, 5, 2, handOff, recorder, Calibration{});
    EXPECT_EQ(summary.windowsJudged, 0);
    EXPECT_FALSE(summary.inflation);
    EXPECT_TRUE(recorder.inflations.empty());
}

// ---------------------------------------------------------------------------
// The correction and the null stream

TEST(ResultUnderNull, IsUnchangedWithoutANullAndAtLambdaOneAndCorrectedOtherwise)
{
    // Ten samples leave 9 degrees of freedom, the second argument here and in the expected values
    // below.
    const TTestResult result{3.0, twoSidedProbability(3.0, 9)};
    Inflation inflation;
    inflation.lambda = 1;
    Inflation empirical;
    empirical.model = NullModel::empirical;
    empirical.location = -1;
    empirical.scale = 2;
    // Two ways to leave a result alone: no null at all, and a lambda of 1, which would divide t by
    // sqrt(1).
    for (const std::optional<Inflation>& unchanged : {std::optional<Inflation>{}, std::optional<Inflation>{inflation}}) {
        const TTestResult same = resultUnderNull(result, 10, unchanged);
        EXPECT_TRUE(sameBits(same.t, 3.0));
        EXPECT_TRUE(sameBits(same.probability, result.probability));
    }
    // With lambda 4, t becomes 3 / sqrt(4) = 1.5, and the probability is computed again from 1.5
    // rather than scaled from the old one.
    inflation.lambda = 4;
    const TTestResult corrected = resultUnderNull(result, 10, inflation);
    EXPECT_DOUBLE_EQ(corrected.t, 1.5);
    EXPECT_TRUE(sameBits(corrected.probability, twoSidedProbability(1.5, 9)));
    // The empirical null: (3 - -1) / 2 = 2, judged by its upper tail alone.
    const TTestResult fitted = resultUnderNull(result, 10, empirical);
    EXPECT_DOUBLE_EQ(fitted.t, 2.0);
    // Student's t is symmetric, so for a positive t the upper tail is half the two-sided
    // probability.
    EXPECT_DOUBLE_EQ(fitted.probability, 0.5 * twoSidedProbability(2.0, 9));
}

TEST(NullStream, DependsOnSeedPhaseAndSizeAndOnNothingElse)
{
    // Each call builds a new generator and takes its first output, so the comparisons below see
    // only what the three arguments determine. Each inequality changes exactly one of them.
    const auto first = [](std::uint32_t seed, NullStream stream, int size) {
        std::mt19937 generator = nullGenerator(seed, stream, size);
        return generator();
    };
    EXPECT_EQ(first(1, NullStream::firstPhase, 5000), first(1, NullStream::firstPhase, 5000));
    EXPECT_NE(first(1, NullStream::firstPhase, 5000), first(2, NullStream::firstPhase, 5000));
    EXPECT_NE(first(1, NullStream::firstPhase, 5000), first(1, NullStream::refinement, 5000));
    EXPECT_NE(first(1, NullStream::firstPhase, 5000), first(1, NullStream::firstPhase, 10000));
}

TEST(NullStream, UniformBelowCoversItsRangeEvenly)
{
    std::mt19937 generator(3);
    std::vector<int> counts(7, 0);
    for (int i = 0; i < 70000; ++i) {
        const int value = uniformBelow(generator, 7);
        // The range checks must abort the test, because the value is used as an index into counts.
        ASSERT_GE(value, 0);
        ASSERT_LT(value, 7);
        ++counts[static_cast<std::size_t>(value)];
    }
    // The expected count is 70000 / 7 = 10000 with a standard deviation of about 93, so 500 allows
    // more than five deviations. The fixed seed makes the result repeatable.
    for (const int count : counts) EXPECT_NEAR(count, 10000, 500);
    std::mt19937 one(4);
    // The smallest range has a single possible value, whatever the generator yields.
    EXPECT_EQ(uniformBelow(one, 1), 0);
}

}  // namespace
}  // namespace tarnevo
