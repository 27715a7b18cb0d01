#include "scan/calibration.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <numbers>
#include <optional>
#include <ostream>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "core/failure.hpp"
#include "scan/paired_t_test.hpp"

namespace tarnevo {
namespace {

double relativeError(double value, double reference)
{
    return std::abs(value - reference) / std::abs(reference);
}

// ---------------------------------------------------------------------------
// The median of F

struct FMedianCase {
    int numeratorDf;
    int denominatorDf;
    double median;
};

// From make_f_median_reference.py: mpmath at 40 digits, each value found as the
// root of the lower tail and again by a second method (the integrated t density
// for one numerator degree of freedom, the mirrored upper tail otherwise).
const FMedianCase fMedianReference[] = {
    {1, 1, 1.0},
    {1, 2, 0.66666666666666666667},
    {1, 3, 0.58506027405182079024},
    {1, 4, 0.54863217041303045135},
    {1, 9, 0.49381841553479267075},
    {1, 19, 0.47282327253302651568},
    {1, 29, 0.46654891580609523561},
    {1, 49, 0.46176053879078398089},
    {1, 99, 0.45829648500618464886},
    {1, 999, 0.45526787397575531424},
    {1, 9999, 0.45496952328259640969},
    {2, 5, 0.79876977693223564844},
    {3, 10, 0.84508057659171366713},
    {4, 40, 0.85356584933058447319},
    {5, 2, 1.2519251840506678288},
    {10, 1, 2.0419126204222895804},
    {30, 300, 0.98004836028163670315},
};

// The median of chi-square with one degree of freedom, 2 erfinv(1/2)^2: the
// limit of the median of F(1, d) as d grows.
constexpr double chiSquareOneMedian = 0.45493642311957275194;

// fMedian finds the median to the last bit of the incomplete beta function it
// inverts, and the function is what limits it: its front factor comes from
// lgamma values of order d log d, and at d = 9999 the function is off by 6e-13,
// which moves the median by 3e-12. Below d = 30 the medians agree to 1e-14.
constexpr double medianTolerance = 1e-11;

void PrintTo(const FMedianCase& c, std::ostream* out)
{
    *out << "F(" << c.numeratorDf << ", " << c.denominatorDf << ")";
}

class FMedianReference : public testing::TestWithParam<FMedianCase> {};

TEST_P(FMedianReference, AgreesWithHighPrecisionValue)
{
    const FMedianCase c = GetParam();
    const double median = fMedian(c.numeratorDf, c.denominatorDf);
    EXPECT_LE(relativeError(median, c.median), medianTolerance) << median;
}

INSTANTIATE_TEST_SUITE_P(Table, FMedianReference, testing::ValuesIn(fMedianReference));

TEST(FMedian, MatchesClosedForms)
{
    // F(n, n) and its reciprocal have the same law, so its median is 1.
    for (const int n : {1, 2, 7, 50}) EXPECT_LE(std::abs(fMedian(n, n) - 1), medianTolerance) << "n=" << n;
    // P(F(2, d) <= q) = 1 - (1 + 2q/d)^(-d/2), so the median is d/2 (2^(2/d) - 1).
    for (const int d : {1, 3, 10, 200}) {
        const double closedForm = d / 2.0 * std::expm1(2.0 / d * std::numbers::ln2);
        EXPECT_LE(relativeError(fMedian(2, d), closedForm), medianTolerance) << "d=" << d;
    }
}

// Student's t density with d degrees of freedom.
double tDensity(double u, int d)
{
    const double half = 0.5 * (d + 1);
    const double logNormaliser =
        std::lgamma(half) - std::lgamma(0.5 * d) - 0.5 * std::log(d * std::numbers::pi);
    return std::exp(logNormaliser - half * std::log1p(u * u / d));
}

// The integral of the t density from 0 to s by Simpson's rule: independent of
// the incomplete beta function that fMedian inverts.
double tMassFromZero(double s, int d)
{
    constexpr int intervals = 4096;  // even; the error falls like (s / intervals)^4
    const double h = s / intervals;
    double sum = tDensity(0, d) + tDensity(s, d);
    for (int i = 1; i < intervals; ++i) sum += (i % 2 == 1 ? 4 : 2) * tDensity(i * h, d);
    return sum * h / 3;
}

TEST(FMedian, HalvesTheMassOfTSquaredByIntegratedDensity)
{
    // P(t^2 <= q) = 2 P(0 <= t <= sqrt q), so at the median a quarter of the
    // t density lies between 0 and sqrt(median).
    for (const int d : {1, 2, 5, 9, 29, 99, 999}) {
        const double upperQuartile = std::sqrt(fMedian(1, d));
        EXPECT_NEAR(tMassFromZero(upperQuartile, d), 0.25, 1e-12) << "d=" << d;
    }
}

TEST(FMedian, IsWhereTheTwoSidedProbabilityOfTIsOneHalf)
{
    for (const int d : {1, 4, 9, 29, 500}) {
        const double t = std::sqrt(fMedian(1, d));
        EXPECT_NEAR(twoSidedProbability(t, d), 0.5, 1e-12) << "d=" << d;
    }
}

TEST(FMedian, FallsTowardsTheChiSquareMedian)
{
    double previous = fMedian(1, 1);
    for (const int d : {2, 5, 10, 100, 1000, 100000}) {
        const double median = fMedian(1, d);
        EXPECT_LT(median, previous) << "d=" << d;
        EXPECT_GT(median, chiSquareOneMedian) << "d=" << d;
        previous = median;
    }
    // The median of F(1, d) lies about 0.3 / d above its limit.
    EXPECT_NEAR(fMedian(1, 1000000), chiSquareOneMedian, 1e-6);
}

TEST(FMedian, RejectsDegreesOfFreedomBelowOne)
{
    EXPECT_THROW(fMedian(0, 5), Failure);
    EXPECT_THROW(fMedian(1, 0), Failure);
    EXPECT_THROW(fMedian(-3, -3), Failure);
}

// ---------------------------------------------------------------------------
// Estimating the inflation

TEST(EstimateInflation, NoWindowsGiveOne)
{
    const Inflation inflation = estimateInflation({}, 10);
    EXPECT_EQ(inflation.lambda, 1);
    EXPECT_EQ(inflation.nullWindows, 0u);
    EXPECT_EQ(inflation.medianTSquared, 0);
}

struct InflationCase {
    std::vector<double> t;
    int sampleCount;
    double medianTSquared;
};

TEST(EstimateInflation, DividesTheMedianTSquaredByTheMedianOfF)
{
    const InflationCase cases[] = {
        {{3, -1, 2}, 10, 4},                       // odd count; the sign of t does not matter
        {{4, 1, -3, 2}, 10, 6.5},                  // even count: the mean of 4 and 9
        {{-2.5, 0.5, 10, 1.5, -7, 3}, 30, 7.625},  // mean of 6.25 and 9
        {{1.5}, 2, 2.25},
    };
    for (const InflationCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "b=" << c.sampleCount << " first t=" << c.t[0]);
        const Inflation inflation = estimateInflation(c.t, c.sampleCount);
        EXPECT_EQ(inflation.medianTSquared, c.medianTSquared);
        EXPECT_EQ(inflation.nullWindows, c.t.size());
        EXPECT_DOUBLE_EQ(inflation.lambda, c.medianTSquared / fMedian(1, c.sampleCount - 1));
    }
}

TEST(EstimateInflation, TakesLessSpreadThanExpectedAsOne)
{
    const std::vector<double> t{0.1, -0.2, 0.3};
    const Inflation inflation = estimateInflation(t, 10);
    EXPECT_EQ(inflation.lambda, 1);
    EXPECT_DOUBLE_EQ(inflation.medianTSquared, 0.04);
}

TEST(EstimateInflation, ToleratesAMinorityOfInfiniteT)
{
    const double infinity = std::numeric_limits<double>::infinity();
    const std::vector<double> t{infinity, 1, -infinity, 2, 3};  // t^2: 1, 4, 9 and two infinities
    EXPECT_EQ(estimateInflation(t, 10).medianTSquared, 9);
}

TEST(EstimateInflation, RejectsWhatCannotBeMeasured)
{
    const double infinity = std::numeric_limits<double>::infinity();
    const std::vector<double> mostlyInfinite{infinity, 1, -infinity};
    EXPECT_THROW(estimateInflation(mostlyInfinite, 10), Failure);
    const std::vector<double> withNaN{1, std::numeric_limits<double>::quiet_NaN(), 2};
    EXPECT_THROW(estimateInflation(withNaN, 10), Failure);
    const std::vector<double> fine{1, 2};
    EXPECT_THROW(estimateInflation(fine, 1), Failure);
}

// The density of t^2 for Student's t with d degrees of freedom, F(1, d).
double tSquaredDensity(double q, int d)
{
    return tDensity(std::sqrt(q), d) / std::sqrt(q);
}

// The standard error of the sample p-quantile of n values drawn from lambda ·
// F(1, d), relative to that quantile, which is lambda · quantile:
// sqrt(p (1 - p) / n) / (density of lambda · F there) / (lambda · quantile), where
// lambda cancels. At p = 1/2 it comes to about 2.33 / sqrt(n) for large d.
double relativeQuantileError(double p, double quantile, int d, std::size_t n)
{
    return std::sqrt(p * (1 - p) / static_cast<double>(n)) / (tSquaredDensity(quantile, d) * quantile);
}

// n values of sqrt(lambda) · t for Student's t with sampleCount - 1 degrees of
// freedom: what the window test yields where its t is inflated by lambda.
std::vector<double> inflatedT(double lambda, int sampleCount, std::size_t n, unsigned seed)
{
    std::mt19937 generator{seed};
    std::student_t_distribution<double> student{static_cast<double>(sampleCount - 1)};
    std::vector<double> t(n);
    for (double& value : t) value = std::sqrt(lambda) * student(generator);
    return t;
}

struct KnownInflation {
    double lambda;
    int sampleCount;
};

void PrintTo(const KnownInflation& c, std::ostream* out)
{
    *out << "lambda " << c.lambda << ", b " << c.sampleCount;
}

class UndoesKnownInflation : public testing::TestWithParam<KnownInflation> {};

constexpr std::size_t nullWindowCount = 200001;

// Five standard errors: a fixed seed makes the test repeatable, and the bound
// leaves room for any seed (a deviation that large has probability below 1e-6),
// while it stays well inside the 8 % by which the median of F(1, 9) differs
// from its chi-square limit.
constexpr double standardErrors = 5;

TEST_P(UndoesKnownInflation, RecoversLambdaAndMakesProbabilitiesUniform)
{
    const KnownInflation c = GetParam();
    const int df = c.sampleCount - 1;
    const std::vector<double> t = inflatedT(c.lambda, c.sampleCount, nullWindowCount, 20240611u + df);
    const Inflation inflation = estimateInflation(t, c.sampleCount);
    EXPECT_EQ(inflation.nullWindows, nullWindowCount);

    const double tolerance = standardErrors * relativeQuantileError(0.5, fMedian(1, df), df, nullWindowCount);
    if (c.lambda == 1) {
        // Without inflation the estimate scatters around 1 and is held there from below.
        EXPECT_GE(inflation.lambda, 1);
        EXPECT_LE(inflation.lambda, 1 + tolerance);
    } else {
        EXPECT_LE(relativeError(inflation.lambda, c.lambda), tolerance) << inflation.lambda;
    }

    // Corrected by the true lambda, the probabilities of null windows are
    // uniform: the fraction below 0.1 is binomial around 0.1 with standard
    // error sqrt(0.1 · 0.9 / n).
    std::size_t belowTenPercent = 0;
    for (const double value : t)
        if (correctedResult({value, 0}, c.sampleCount, c.lambda).probability < 0.1) ++belowTenPercent;
    const double binomialError = std::sqrt(0.1 * 0.9 / nullWindowCount);
    EXPECT_NEAR(static_cast<double>(belowTenPercent) / nullWindowCount, 0.1, standardErrors * binomialError);
}

INSTANTIATE_TEST_SUITE_P(Table, UndoesKnownInflation,
                         testing::Values(KnownInflation{1.0, 30}, KnownInflation{1.5, 10},
                                         KnownInflation{2.0, 30}, KnownInflation{4.0, 100},
                                         KnownInflation{1.25, 1000}, KnownInflation{3.0, 3}));

TEST(EstimateInflation, BarelyMovesForATenthOfHugeOutliers)
{
    constexpr double lambda = 2;
    constexpr int sampleCount = 30;
    constexpr std::size_t clean = 180000;
    std::vector<double> t = inflatedT(lambda, sampleCount, clean, 7u);
    for (std::size_t j = 0; j < clean / 9; ++j) t.push_back(j % 2 == 0 ? 1e6 : -1e6);  // one window in ten

    // With a tenth of the values far out, the median of all is the 5/9 quantile
    // of the clean ones: 0.60107527951559793 for F(1, 29), 1.2883435351619462
    // times its median (make_f_median_reference.py). A mean would grow by 1e11.
    constexpr double quantile = 0.60107527951559793;
    constexpr double shift = 1.2883435351619462;
    const double tolerance =
        standardErrors * relativeQuantileError(5.0 / 9, quantile, sampleCount - 1, clean);
    const double estimate = estimateInflation(t, sampleCount).lambda;
    EXPECT_LE(relativeError(estimate, lambda * shift), tolerance) << estimate;
}

// ---------------------------------------------------------------------------
// Correcting t and its probability

TEST(TwoSidedProbability, RejectsNoDegreesOfFreedom)
{
    EXPECT_THROW(twoSidedProbability(1.5, 0), NumericalFailure);
    EXPECT_THROW(twoSidedProbability(std::numeric_limits<double>::quiet_NaN(), 5), NumericalFailure);
}

struct PairedSamples {
    std::vector<double> first;
    std::vector<double> second;
};

// n pairs whose differences lean by shift, drawn with a fixed seed.
PairedSamples pairedSamples(std::size_t n, double shift, unsigned seed)
{
    std::mt19937 generator{seed};
    std::normal_distribution<double> normal{1, 0.25};
    PairedSamples samples;
    for (std::size_t j = 0; j < n; ++j) {
        samples.first.push_back(normal(generator) + shift);
        samples.second.push_back(normal(generator));
    }
    return samples;
}

TEST(CorrectedResult, LambdaOneChangesNothingBitForBit)
{
    unsigned seed = 1;
    for (const std::size_t n : {2u, 3u, 5u, 10u, 31u, 100u, 1000u, 10000u}) {
        for (const double shift : {0.0, 0.01, -0.05, 0.2, 1.0}) {
            SCOPED_TRACE(testing::Message() << "n=" << n << " shift=" << shift);
            const PairedSamples samples = pairedSamples(n, shift, seed++);
            const TTestResult test = pairedTTest(samples.first, samples.second);
            const int sampleCount = static_cast<int>(n);
            EXPECT_EQ(twoSidedProbability(test.t, sampleCount - 1), test.probability);
            const TTestResult corrected = correctedResult(test, sampleCount, 1);
            EXPECT_EQ(corrected.t, test.t);
            EXPECT_EQ(corrected.probability, test.probability);
        }
    }
}

TEST(CorrectedResult, KeepsInfiniteTAndZeroProbability)
{
    const std::vector<double> larger{2, 3, 4};
    const std::vector<double> smaller{1, 2, 3};  // no spread in the differences
    const TTestResult corrected = correctedResult(pairedTTest(larger, smaller), 3, 2.5);
    EXPECT_EQ(corrected.t, std::numeric_limits<double>::infinity());
    EXPECT_EQ(corrected.probability, 0);
}

struct CorrectionCase {
    double t;
    double lambda;
    int sampleCount;
    double correctedT;
    double probability;  // two-sided, of correctedT
};

TEST(CorrectedResult, DividesTBySqrtLambdaAndRecomputesTheProbability)
{
    // With one or two degrees of freedom the tails have closed forms:
    // df 1: (2/pi) atan(1/|t|); df 2: 2 / (t^2 + 2 + |t| sqrt(t^2 + 2)).
    const auto dfOne = [](double t) { return 2 / std::numbers::pi * std::atan(1 / std::abs(t)); };
    const auto dfTwo = [](double t) { return 2 / (t * t + 2 + std::abs(t) * std::sqrt(t * t + 2)); };
    const CorrectionCase cases[] = {
        {3, 4, 3, 1.5, dfTwo(1.5)},
        {-3, 4, 3, -1.5, dfTwo(1.5)},
        {5, 2.5, 2, std::sqrt(10.0), dfOne(std::sqrt(10.0))},
        {1, 1e4, 2, 0.01, dfOne(0.01)},
        {0, 9, 3, 0, 1},
        {200, 1.21, 3, 200 / 1.1, dfTwo(200 / 1.1)},
    };
    for (const CorrectionCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "t=" << c.t << " lambda=" << c.lambda << " b=" << c.sampleCount);
        EXPECT_DOUBLE_EQ(correctedT(c.t, c.lambda), c.correctedT);
        const TTestResult corrected = correctedResult({c.t, 0.5}, c.sampleCount, c.lambda);
        EXPECT_DOUBLE_EQ(corrected.t, c.correctedT);
        EXPECT_LE(std::abs(corrected.probability - c.probability), 1e-12 * c.probability)
            << corrected.probability;
    }
}

TEST(CorrectedResult, RejectsALambdaThatIsNotPositiveAndFinite)
{
    for (const double lambda :
         {0.0, -1.0, std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN()}) {
        EXPECT_THROW(correctedT(2, lambda), Failure) << lambda;
        EXPECT_THROW(correctedResult({2, 0.1}, 10, lambda), Failure) << lambda;
    }
    EXPECT_THROW(correctedResult({2, 0.1}, 1, 2), NumericalFailure);
}

// ---------------------------------------------------------------------------
// Benjamini-Hochberg

struct HochbergCase {
    std::string name;
    std::vector<double> pValues;
    std::size_t testedCount;
    double q;
    std::optional<double> threshold;
    std::vector<bool> kept;
};

// Which of pValues are significant by the threshold: every value up to it.
std::vector<bool> benjaminiHochbergKept(std::span<const double> pValues, std::size_t testedCount, double q)
{
    const std::optional<double> threshold = benjaminiHochbergThreshold(pValues, testedCount, q);
    std::vector<bool> kept(pValues.size(), false);
    for (std::size_t j = 0; j < pValues.size(); ++j) kept[j] = threshold && pValues[j] <= *threshold;
    return kept;
}

// Worked by hand: the bounds i q / m for the sorted values, the largest rank
// whose value lies within its bound, and every value up to that one kept.
const HochbergCase hochbergCases[] = {
    // bounds 1/30, 2/30, 0.1: none within
    {"NoneSignificant", {0.3, 0.5, 0.9}, 3, 0.1, std::nullopt, {false, false, false}},
    // bounds 1/30, 2/30, 0.1: 0.03 <= 0.1 at rank 3
    {"AllSignificant", {0.03, 0.01, 0.02}, 3, 0.1, 0.03, {true, true, true}},
    // bounds 0.025, 0.05, 0.075, 0.1: rank 2 (0.06) fails, rank 3 (0.07) passes, and keeps rank 2
    {"StepsUpPastAFailingRank", {0.5, 0.07, 0.02, 0.06}, 4, 0.1, 0.07, {false, true, true, true}},
    // bounds 0.025, 0.05, 0.075, 0.1: 0.03 fails at rank 1 but passes at rank 2, so all three pass
    {"TiesPassTogether", {0.03, 0.9, 0.03, 0.03}, 4, 0.1, 0.03, {true, false, true, true}},
    // bounds 1/30, 2/30, 0.1: 0.08 fails at ranks 1 and 2
    {"TiesFailTogether", {0.08, 0.9, 0.08}, 3, 0.1, std::nullopt, {false, false, false}},
    // bounds 0.001, 0.002, 0.003 over 100 tests: only 0.0008 passes (over 3 tests all would)
    {"CountsTheUnrecordedTests", {0.02, 0.004, 0.0008}, 100, 0.1, 0.0008, {false, false, true}},
    // bounds 0.2, 0.4, 0.6: 0.2 passes on its bound
    {"FalseDiscoveryRateOne", {0.7, 0.2, 0.6}, 5, 1, 0.2, {false, true, false}},
    // bounds 0.5, 1: with q = 1 and nothing unrecorded everything passes
    {"FalseDiscoveryRateOneKeepsAll", {1, 0.75}, 2, 1, 1.0, {true, true}},
    // bounds 0.0625, 0.125 (exact in binary): 0.0625 passes on its bound
    {"ValueOnItsBoundPasses", {0.25, 0.0625}, 4, 0.25, 0.0625, {false, true}},
    // bounds 0.00005, 0.0001: the zero of an infinite t passes
    {"ZeroProbability", {0.5, 0}, 1000, 0.05, 0.0, {false, true}},
    {"NothingRecorded", {}, 10, 0.05, std::nullopt, {}},
    {"NothingTested", {}, 0, 0.05, std::nullopt, {}},
};

void PrintTo(const HochbergCase& c, std::ostream* out)
{
    *out << c.name;
}

class BenjaminiHochberg : public testing::TestWithParam<HochbergCase> {};

TEST_P(BenjaminiHochberg, MatchesHandComputedCase)
{
    const HochbergCase& c = GetParam();
    EXPECT_EQ(benjaminiHochbergThreshold(c.pValues, c.testedCount, c.q), c.threshold);
    EXPECT_EQ(benjaminiHochbergKept(c.pValues, c.testedCount, c.q), c.kept);
}

INSTANTIATE_TEST_SUITE_P(Table, BenjaminiHochberg, testing::ValuesIn(hochbergCases),
                         [](const testing::TestParamInfo<HochbergCase>& info) { return info.param.name; });

TEST(BenjaminiHochbergThreshold, RejectsBadArguments)
{
    const std::vector<double> p{0.01, 0.2};
    EXPECT_THROW(benjaminiHochbergThreshold(p, 2, 0), Failure);
    EXPECT_THROW(benjaminiHochbergThreshold(p, 2, 1.5), Failure);
    EXPECT_THROW(benjaminiHochbergThreshold(p, 2, std::numeric_limits<double>::quiet_NaN()), Failure);
    EXPECT_THROW(benjaminiHochbergThreshold(p, 1, 0.05), Failure);  // fewer tests than probabilities
    for (const double bad : {-0.1, 1.5, std::numeric_limits<double>::quiet_NaN()}) {
        const std::vector<double> withBad{0.01, bad};
        EXPECT_THROW(benjaminiHochbergThreshold(withBad, 10, 0.05), Failure) << bad;
        EXPECT_THROW(benjaminiHochbergKept(withBad, 10, 0.05), Failure) << bad;
    }
}

// ---------------------------------------------------------------------------
// The empirical null

// The t value with upper tail p under Student's t with df degrees of freedom.
double tQuantile(double upper, int df)
{
    double low = -1000, high = 1000;
    for (int step = 0; step < 200; ++step) {
        const double middle = 0.5 * (low + high);
        (upperTailProbability(middle, df) > upper ? low : high) = middle;
    }
    return 0.5 * (low + high);
}

// n statistics spread as Student's t with df degrees of freedom spreads them,
// at the midpoints of n equal slices of probability, moved and stretched.
std::vector<double> spreadAsT(int n, int df, double location, double scale)
{
    std::vector<double> t;
    for (int i = 0; i < n; ++i) t.push_back(location + scale * tQuantile(1 - (i + 0.5) / n, df));
    return t;
}

TEST(EmpiricalNull, LeavesATestWithoutInflationAsItIs)
{
    const std::vector<double> t = spreadAsT(999, 9, 0, 1);
    const Inflation null = estimateEmpiricalNull(t, 10);
    EXPECT_EQ(null.model, NullModel::empirical);
    EXPECT_NEAR(null.location, 0, 1e-9);
    EXPECT_NEAR(null.scale, 1, 1e-2);
    EXPECT_EQ(null.nullWindows, 999u);
    for (const double value : {-1.0, 0.5, 2.0, 4.0}) {
        const TTestResult judged = correctedResult({value, twoSidedProbability(value, 9)}, 10, null);
        EXPECT_NEAR(judged.t, value, 1e-2 * (1 + std::abs(value)));
        EXPECT_NEAR(judged.probability, upperTailProbability(value, 9), 2e-3);
    }
}

TEST(EmpiricalNull, UndoesAKnownShiftAndInflation)
{
    // t moved by 2 and stretched threefold: a window at 2 + 3x is judged as x,
    // with the null's own shape of 15 degrees of freedom for b = 30.
    EXPECT_EQ(empiricalNullDegrees(30), 15);
    EXPECT_EQ(empiricalNullDegrees(10), 9);
    const Inflation null = estimateEmpiricalNull(spreadAsT(1001, 15, 2, 3), 30);
    EXPECT_NEAR(null.location, 2, 1e-9);
    EXPECT_NEAR(null.scale, 3, 0.02);
    EXPECT_EQ(null.degrees, 15);
    const TTestResult judged = correctedResult({2 + 3 * 2.5, 0.0}, 30, null);
    EXPECT_NEAR(judged.t, 2.5, 0.02);
    EXPECT_NEAR(judged.probability, upperTailProbability(2.5, 15), 5e-4);
    // Genomic control of the same statistics sees the shift as inflation too.
    EXPECT_GT(std::sqrt(estimateInflation(spreadAsT(1001, 15, 2, 3), 30).lambda), 3.1);
}

TEST(EmpiricalNull, TakesTheLongerSideOfASkewedSpread)
{
    // Above the median the values spread twice as far as below it: the scale
    // is the upper one, and the lower tail alone would have judged too sharply.
    std::vector<double> t = spreadAsT(1001, 15, 0, 1);
    for (double& value : t)
        if (value > 0) value *= 2;
    const Inflation null = estimateEmpiricalNull(t, 30);
    EXPECT_NEAR(null.location, 0, 1e-9);
    EXPECT_NEAR(null.scale, 2, 0.02);
}

TEST(EmpiricalNull, IsNotMovedByAHeavyUpperTail)
{
    // Null windows that landed on islands only raise t: a fifth of them far out
    // changes neither the median nor the lower quartile, where genomic control's
    // median t^2 grows with them.
    std::vector<double> t = spreadAsT(1000, 15, -0.5, 2);
    const Inflation clean = estimateEmpiricalNull(t, 30);
    const double cleanLambda = estimateInflation(t, 30).lambda;
    std::sort(t.begin(), t.end());
    for (std::size_t i = 800; i < t.size(); ++i) t[i] = 40 + static_cast<double>(i);
    const Inflation heavy = estimateEmpiricalNull(t, 30);
    EXPECT_DOUBLE_EQ(heavy.location, clean.location);
    EXPECT_DOUBLE_EQ(heavy.scale, clean.scale);
    EXPECT_GT(estimateInflation(t, 30).lambda, 1.2 * cleanLambda);
}

TEST(EmpiricalNull, IsNeverSharperThanTheTestAndNeedsWindows)
{
    EXPECT_EQ(estimateEmpiricalNull(spreadAsT(501, 9, 0, 0.4), 10).scale, 1.0);
    const Inflation none = estimateEmpiricalNull({}, 10);
    EXPECT_EQ(none.location, 0.0);
    EXPECT_EQ(none.scale, 1.0);
    EXPECT_EQ(none.nullWindows, 0u);
    EXPECT_THROW(estimateEmpiricalNull(std::vector<double>{1.0, 2.0}, 1), Failure);
    EXPECT_THROW(estimateEmpiricalNull(std::vector<double>{1.0, std::nan("")}, 10), Failure);
    // Samples without spread give an infinite t: with more than a quarter of
    // them no spread can be fitted, and the null judges nothing significant.
    const double infinity = std::numeric_limits<double>::infinity();
    const Inflation flat = estimateEmpiricalNull(std::vector<double>{-1, 0, 1, infinity, infinity, infinity}, 10);
    EXPECT_FALSE(flat.fitted);
    const TTestResult judged = correctedResult({infinity, 0.0}, 10, flat);
    EXPECT_EQ(judged.probability, 1.0);
    EXPECT_TRUE(estimateEmpiricalNull(std::vector<double>{-1, 0, 1, 2, 3, 4, 5, infinity}, 10).fitted);
    Inflation broken;
    broken.model = NullModel::empirical;
    broken.scale = 0;
    EXPECT_THROW(correctedResult({1.0, 0.5}, 10, broken), Failure);
}

TEST(EmpiricalNull, UpperTailIsHalfTheTwoSidedProbabilityAboveZero)
{
    EXPECT_DOUBLE_EQ(upperTailProbability(0, 9), 0.5);
    EXPECT_DOUBLE_EQ(upperTailProbability(2.262157, 9), 0.5 * twoSidedProbability(2.262157, 9));
    EXPECT_DOUBLE_EQ(upperTailProbability(-2.262157, 9), 1 - 0.5 * twoSidedProbability(2.262157, 9));
    EXPECT_NEAR(upperTailProbability(2.262157, 9), 0.025, 1e-6);  // the 97.5 % point of t with 9 df
}

}  // namespace
}  // namespace tarnevo
