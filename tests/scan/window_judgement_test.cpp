// The judgement of one probing window: the distances of the measure between
// the window and its samples and between pairs of samples, the paired t-test
// on them, and the decision rule.
#include "scan/window_judgement.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "support/reference_scan.hpp"

namespace tarnevo {
namespace {

using testing_support::referenceWindowTest;
using Profile = std::vector<double>;

TEST(IsSignificant, TakesTZeroAndProbabilityPointOneButNothingBeyond)
{
    struct Case {
        double t;
        double probability;
        bool significant;
    };
    const Case cases[] = {
        {0.0, 0.1, true},   {0.0, std::nextafter(0.1, 1.0), false},
        {2.5, 0.1, true},   {3.0, 0.0, true},
        {0.0, 1.0, false},  {-1e-12, 0.001, false},
        {-5.0, 0.0, false}, {std::numeric_limits<double>::infinity(), 0.0, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(isSignificant(TTestResult{c.t, c.probability}), c.significant)
            << "t=" << c.t << " probability=" << c.probability;
}

// ---------------------------------------------------------------------------
// Hand-made profiles: k = 1 and b = 3, so profiles of four values, nine samples
// per window and two degrees of freedom, for which the two-sided probability
// of Student's t has the closed form 1 - |t| / sqrt(t^2 + 2).

constexpr int b = 3;
constexpr std::size_t n = 4;

// A value as a profile file gives it back ("%lf", read again): what every
// hand-off delivers.
double asRead(double value)
{
    char line[64];
    std::snprintf(line, sizeof line, "%lf", value);
    return std::strtod(line, nullptr);
}

// A profile at absolute distance `distance` from base: half of it moved from
// the first word to the second.
Profile movedBy(const Profile& base, double distance)
{
    Profile moved = base;
    moved[0] = asRead(moved[0] + distance / 2);
    moved[1] = asRead(moved[1] - distance / 2);
    return moved;
}

// The window and its nine samples: samples 0..2 lie windowDistances[i] from
// the window, samples 3+i and 6+i lie sampleDistances[i] from each other.
struct Fixture {
    Profile window;
    std::vector<Profile> samples;
    Profile sampleProfiles() const
    {
        Profile all;
        for (const Profile& sample : samples) all.insert(all.end(), sample.begin(), sample.end());
        return all;
    }
};

Fixture makeFixture(const std::vector<double>& windowDistances, const std::vector<double>& sampleDistances)
{
    Fixture fixture{{0.5, 0.5, 0.5, 0.5}, std::vector<Profile>(3 * b)};
    const Profile otherBase = {0.25, 0.75, 0.5, 0.5};
    for (std::size_t i = 0; i < b; ++i) {
        fixture.samples[i] = movedBy(fixture.window, windowDistances[i]);
        fixture.samples[b + i] = otherBase;
        fixture.samples[2 * b + i] = movedBy(otherBase, sampleDistances[i]);
    }
    return fixture;
}

// What the judgement should find: absolute distances, the paired t of the
// differences, and the closed form of the probability for two degrees of freedom.
TTestResult expectedTest(const Fixture& fixture)
{
    const auto absoluteDistance = [](const Profile& x, const Profile& y) {
        double sum = 0;
        for (std::size_t j = 0; j < n; ++j) sum += std::fabs(x[j] - y[j]);
        return sum;
    };
    std::vector<double> differences;
    for (std::size_t i = 0; i < b; ++i)
        differences.push_back(absoluteDistance(fixture.window, fixture.samples[i]) -
                              absoluteDistance(fixture.samples[b + i], fixture.samples[2 * b + i]));
    double mean = 0;
    for (const double d : differences) mean += d / b;
    double squares = 0;
    for (const double d : differences) squares += (d - mean) * (d - mean);
    const double t = mean / std::sqrt(squares / (b - 1) / b);
    return {t, 1 - std::fabs(t) / std::sqrt(t * t + 2)};
}

TTestResult judged(const Fixture& fixture, DistanceMeasure measure)
{
    JudgementScratch scratch(b);
    return judgeWindow(fixture.window, fixture.sampleProfiles(), b, measure, scratch);
}

struct DecisionCase {
    std::string name;
    std::vector<double> windowDistances;
    std::vector<double> sampleDistances;
    bool significant;
};

void PrintTo(const DecisionCase& c, std::ostream* os)
{
    *os << c.name;
}

class JudgeWindowDecision : public testing::TestWithParam<DecisionCase> {};

TEST_P(JudgeWindowDecision, FindsTheTestOfTheAbsoluteDistancesAndDecidesByIt)
{
    const DecisionCase& c = GetParam();
    const Fixture fixture = makeFixture(c.windowDistances, c.sampleDistances);
    const TTestResult expected = expectedTest(fixture);
    ASSERT_EQ(expected.t >= 0 && expected.probability <= 0.1, c.significant)
        << "the case does not test what it says";

    // The Markov model changes how profiles are made, not how they are judged:
    // measure 4 judges as measure 1 does.
    for (const DistanceMeasure measure : {1, 4}) {
        SCOPED_TRACE(testing::Message() << "measure " << measure);
        const TTestResult result = judged(fixture, measure);
        EXPECT_NEAR(result.t, expected.t, 1e-9 * std::fabs(expected.t) + 1e-12);
        EXPECT_NEAR(result.probability, expected.probability, 1e-9);
        EXPECT_EQ(isSignificant(result), c.significant);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, JudgeWindowDecision,
                         testing::Values(
                             // Differences 0.2, 0.4, 0.6: t = 2 sqrt(3), probability 0.0742.
                             DecisionCase{"windowFartherThanSamples", {0.4, 0.6, 0.8}, {0.2, 0.2, 0.2}, true},
                             // The same spread the other way round: t < 0 however small the probability.
                             DecisionCase{"windowCloserThanSamples", {0.2, 0.2, 0.2}, {0.4, 0.6, 0.8}, false},
                             // Equal means: t = 0, probability 1.
                             DecisionCase{"equalMeans", {0.4, 0.2, 0.6}, {0.2, 0.6, 0.4}, false},
                             // Differences 0.2, 0.4, 0.8: t = 2.65, probability 0.118, just too scattered.
                             DecisionCase{"fartherButTooScattered", {0.3, 0.5, 0.9}, {0.1, 0.1, 0.1}, false}),
                         [](const testing::TestParamInfo<DecisionCase>& info) { return info.param.name; });

TEST(JudgeWindow, AWindowLikeItsSamplesOrNoSamplesCannotBeJudged)
{
    // Every distance 0: t = 0 / 0.
    const Fixture fixture = makeFixture({0, 0, 0}, {0, 0, 0});
    JudgementScratch scratch(b);
    EXPECT_THROW(judgeWindow(fixture.window, fixture.sampleProfiles(), b, 1, scratch), NumericalFailure);
    JudgementScratch none(0);
    EXPECT_THROW(judgeWindow(fixture.window, {}, 0, 1, none), NumericalFailure);
}

// ---------------------------------------------------------------------------
// Every measure against the distances as they are defined, computed in the
// test (support/reference_scan.hpp): a measure judged by another measure's
// distance, or a Euclidean distance without its square root, fails here.

// A profile of k = 2 with some words absent, as the profiles of short windows have.
Profile randomProfile(std::mt19937& random)
{
    Profile profile(16);
    for (double& value : profile)
        value = std::uniform_int_distribution<int>(0, 3)(random) == 0
                    ? 0.0
                    : asRead(std::uniform_real_distribution<double>(0.0, 0.4)(random));
    return profile;
}

class JudgeWindowMeasure : public testing::TestWithParam<int> {};

TEST_P(JudgeWindowMeasure, UsesTheDistanceOfTheMeasure)
{
    const int measure = GetParam();
    std::mt19937 random{static_cast<std::uint32_t>(measure)};  // a fixed draw per measure
    for (const int sampleCount : {2, 3, 5, 8}) {
        for (int round = 0; round < 20; ++round) {
            SCOPED_TRACE(testing::Message() << "b=" << sampleCount << " round " << round);
            const Profile window = randomProfile(random);
            std::vector<Profile> samples;
            Profile all;
            for (int i = 0; i < 3 * sampleCount; ++i) {
                samples.push_back(randomProfile(random));
                all.insert(all.end(), samples.back().begin(), samples.back().end());
            }
            // The three distances must disagree for the case to tell them apart.
            const double tAbsolute = referenceWindowTest(window, samples, 1).t;
            const double tEuclidean = referenceWindowTest(window, samples, 2).t;
            const double tDivergence = referenceWindowTest(window, samples, 3).t;
            ASSERT_GT(std::fabs(tAbsolute - tEuclidean), 1e-6);
            ASSERT_GT(std::fabs(tAbsolute - tDivergence), 1e-6);
            ASSERT_GT(std::fabs(tEuclidean - tDivergence), 1e-6);

            const auto expected = referenceWindowTest(window, samples, measure);
            JudgementScratch scratch(sampleCount);
            const TTestResult result = judgeWindow(window, all, sampleCount, measure, scratch);
            EXPECT_NEAR(result.t, expected.t, 1e-9 * std::fabs(expected.t) + 1e-12);
            EXPECT_NEAR(result.probability, expected.probability, 1e-9 * expected.probability + 1e-15);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Measures, JudgeWindowMeasure, testing::Range(1, 7),
                         [](const testing::TestParamInfo<int>& info) {
                             return "measure" + std::to_string(info.param);
                         });

}  // namespace
}  // namespace tarnevo
