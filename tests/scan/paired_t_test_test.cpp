#include "scan/paired_t_test.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

namespace tarnevo {
namespace {

// One pair of samples by its generation rule, with t and the two-sided
// probability of exactly those doubles, computed by make_t_test_reference.py
// with mpmath 1.2.1 (Debian python3-mpmath): t in exact integer arithmetic, the
// probability from mpmath's regularised betainc at 60 digits.
struct ReferenceRow {
    int n;
    std::uint64_t seed;
    int spreadBits;
    int coupling;
    long long shift;
    int exponent;
    double t;
    double probability;
};

const ReferenceRow referenceRows[] = {
#include "scan/t_test_reference.inc"
};

// SplitMix64, the same generator as in make_t_test_reference.py.
class SplitMix64 {
public:
    explicit SplitMix64(std::uint64_t seed) : state_(seed) {}
    std::uint64_t next()
    {
        state_ += 0x9E3779B97F4A7C15u;
        std::uint64_t z = state_;
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
        return z ^ (z >> 31);
    }

private:
    std::uint64_t state_;
};

struct Samples {
    std::vector<double> first;
    std::vector<double> second;
};

// first[j] = (ia + shift) · 2^-exponent, second[j] = (ib + coupling · ia) · 2^-exponent,
// ia and ib the top spreadBits bits of two successive draws. Every value is an
// integer below 2^53 scaled by a power of two, so both languages build the very same doubles.
Samples generateSamples(const ReferenceRow& row)
{
    SplitMix64 generator{row.seed};
    Samples samples;
    for (int j = 0; j < row.n; ++j) {
        const auto ia = static_cast<long long>(generator.next() >> (64 - row.spreadBits));
        const auto ib = static_cast<long long>(generator.next() >> (64 - row.spreadBits));
        samples.first.push_back(std::ldexp(static_cast<double>(ia + row.shift), -row.exponent));
        samples.second.push_back(std::ldexp(static_cast<double>(ib + row.coupling * ia), -row.exponent));
    }
    return samples;
}

double relativeError(double value, double reference) { return std::abs(value - reference) / std::abs(reference); }

constexpr double tolerance = 1e-10;

TEST(PairedTTest, AgreesWithHighPrecisionReference)
{
    for (const ReferenceRow& row : referenceRows) {
        SCOPED_TRACE(testing::Message() << "n=" << row.n << " seed=" << row.seed << " t=" << row.t);
        const Samples samples = generateSamples(row);
        const TTestResult result = pairedTTest(samples.first, samples.second);
        EXPECT_LE(relativeError(result.t, row.t), tolerance) << result.t;
        EXPECT_LE(relativeError(result.probability, row.probability), tolerance) << result.probability;
    }
}

TEST(PairedTTest, ReferenceReachesTheDecisionBoundaryFromBothSides)
{
    // Guards the table itself: a regenerated table must still hold probabilities
    // just above and just below 0.1 for small and for large samples.
    int justAbove = 0;
    int justBelow = 0;
    for (const ReferenceRow& row : referenceRows) {
        if (row.probability > 0.1 && row.probability < 0.1001) ++justAbove;
        if (row.probability <= 0.1 && row.probability > 0.0999) ++justBelow;
    }
    EXPECT_GE(justAbove, 10);
    EXPECT_GE(justBelow, 10);
}

// With one or two degrees of freedom Student's t has closed-form tails:
// df 1: p = 1 - (2/pi) atan|t| = (2/pi) atan(1/|t|);
// df 2: p = 1 - |t| / sqrt(t^2 + 2) = 2 / (t^2 + 2 + |t| sqrt(t^2 + 2)).
double closedFormProbability(int degreesOfFreedom, double t)
{
    const double magnitude = std::abs(t);
    if (degreesOfFreedom == 1) return 2 / std::numbers::pi * std::atan(1 / magnitude);
    const double root = std::sqrt(t * t + 2);
    return 2 / (t * t + 2 + magnitude * root);
}

struct ClosedFormCase {
    std::vector<double> first;
    std::vector<double> second;
};

TEST(PairedTTest, MatchesClosedFormsForOneAndTwoDegreesOfFreedom)
{
    const ClosedFormCase cases[] = {
        {{3, 5}, {1, 2}},                     // differences 2 and 3: t = 5
        {{0.75, 0.5}, {0.5, 0.625}},          // t = 1/3
        {{1e-3, 2e-3}, {0.5, 0.25}},          // negative t
        {{10, 10.001}, {1, 1}},               // t near 2e4: tiny probability
        {{1.5, 2.5, 2}, {1, 1.25, 1.5}},      // df 2
        {{0.2, 0.4, 0.3}, {0.3, 0.1, 0.25}},  // df 2, small t
        {{7, 7.5, 7.25}, {1, 1.001, 1.002}},  // df 2, large t
    };
    for (const ClosedFormCase& c : cases) {
        const int degreesOfFreedom = static_cast<int>(c.first.size()) - 1;
        SCOPED_TRACE(testing::Message() << "df=" << degreesOfFreedom << " first[0]=" << c.first[0]);
        const TTestResult result = pairedTTest(c.first, c.second);
        EXPECT_LE(relativeError(result.probability, closedFormProbability(degreesOfFreedom, result.t)), tolerance);
    }
    EXPECT_DOUBLE_EQ(pairedTTest(cases[0].first, cases[0].second).t, 5);
}

TEST(PairedTTest, EqualMeansGiveTZeroAndProbabilityOne)
{
    const std::vector<double> first{1, 2, 3};
    const std::vector<double> second{2, 2, 2};
    const TTestResult result = pairedTTest(first, second);
    EXPECT_EQ(result.t, 0);
    EXPECT_EQ(result.probability, 1);
}

TEST(PairedTTest, DifferencesWithoutSpreadGiveInfiniteTAndProbabilityZero)
{
    const std::vector<double> larger{2, 3, 4};
    const std::vector<double> smaller{1, 2, 3};  // every difference is exactly 1
    const TTestResult above = pairedTTest(larger, smaller);
    EXPECT_EQ(above.t, std::numeric_limits<double>::infinity());
    EXPECT_EQ(above.probability, 0);
    const TTestResult below = pairedTTest(smaller, larger);
    EXPECT_EQ(below.t, -std::numeric_limits<double>::infinity());
    EXPECT_EQ(below.probability, 0);
}

std::string failureMessageOf(const std::vector<double>& first, const std::vector<double>& second)
{
    try {
        pairedTTest(first, second);
    } catch (const NumericalFailure& failure) {
        return failure.message;
    }
    return "no failure";
}

TEST(PairedTTest, UndefinedTFailsWithBadX)
{
    EXPECT_EQ(failureMessageOf({}, {}), "Bad x in routine betai");                // b = 0
    EXPECT_EQ(failureMessageOf({0.5}, {0.25}), "Bad x in routine betai");         // b = 1
    EXPECT_EQ(failureMessageOf({1, 2, 3}, {1, 2, 3}), "Bad x in routine betai");  // identical groups
    EXPECT_EQ(failureMessageOf({0.4, 0.4}, {0.4, 0.4}), "Bad x in routine betai");
}

std::string failureMessageOf(double a, double b, double x)
{
    try {
        incompleteBeta(a, b, x);
    } catch (const NumericalFailure& failure) {
        return failure.message;
    }
    return "no failure";
}

TEST(IncompleteBeta, RejectsXOutsideTheUnitInterval)
{
    EXPECT_EQ(failureMessageOf(2, 0.5, -1e-300), "Bad x in routine betai");
    EXPECT_EQ(failureMessageOf(2, 0.5, 1.0000000000000002), "Bad x in routine betai");
    EXPECT_EQ(failureMessageOf(2, 0.5, std::numeric_limits<double>::quiet_NaN()), "Bad x in routine betai");
}

TEST(IncompleteBeta, ReportsAFractionThatDoesNotConverge)
{
    // Near x = (a + 1) / (a + b + 2) the fraction needs about sqrt(a) terms.
    EXPECT_EQ(failureMessageOf(1e14, 1e14, 0.5), "a or b too big, or MAXIT too small in betacf");
}

struct BetaCase {
    double a;
    double b;
    double x;
    double expected;
};

TEST(IncompleteBeta, MatchesClosedForms)
{
    const BetaCase cases[] = {
        {1, 1, 0.3, 0.3},                             // I_x(1, 1) = x
        {3, 1, 0.6, 0.216},                           // I_x(a, 1) = x^a
        {1, 4, 0.2, 1 - 0.4096},                      // I_x(1, b) = 1 - (1-x)^b
        {0.5, 0.5, 0.25, 1.0 / 3},                    // (2/pi) asin(sqrt x)
        {2, 0.5, 0.0, 0},                             // the ends of the interval
        {2, 0.5, 1.0, 1},
        {1, 0.5, 0.96, 0.8},                          // 1 - sqrt(1 - x)
        {5000, 0.5, 0.5, 0},                          // underflows to zero
    };
    for (const BetaCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "a=" << c.a << " b=" << c.b << " x=" << c.x);
        const double value = incompleteBeta(c.a, c.b, c.x);
        if (c.expected == 0 || c.expected == 1)
            EXPECT_EQ(value, c.expected);
        else
            EXPECT_LE(relativeError(value, c.expected), tolerance) << value;
    }
}

TEST(IncompleteBeta, ConvergesForEveryDegreeOfFreedomUpToTenThousand)
{
    const double ts[] = {1e-8, 0.01, 0.5, 1, 1.6, 2, 3, 6, 20, 100, 1e4, 1e8};
    for (int df = 1; df <= 10000; ++df) {
        const double a = 0.5 * df;
        const double slowest = (a + 1) / (a + 0.5 + 2);  // where the fraction converges most slowly
        for (const double x : {slowest, std::nextafter(slowest, 0.0)}) {
            const double value = incompleteBeta(a, 0.5, x);
            ASSERT_TRUE(value >= 0 && value <= 1) << "df=" << df << " x=" << x;
        }
        for (const double t : ts) {
            const double value = incompleteBeta(a, 0.5, df / (df + t * t));
            ASSERT_TRUE(value >= 0 && value <= 1) << "df=" << df << " t=" << t;
        }
    }
}

}  // namespace
}  // namespace tarnevo
