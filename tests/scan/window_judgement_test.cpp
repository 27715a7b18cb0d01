#include "scan/evaluate_window.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "support/scratch_directory.hpp"

namespace tarnevo {
namespace {

using testing_support::ScratchDirectory;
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

// k = 1 and b = 3: profiles of four values, nine samples per window, two
// degrees of freedom, for which the two-sided probability of Student's t has
// the closed form 1 - |t| / sqrt(t^2 + 2).
constexpr int k = 1;
constexpr int b = 3;
constexpr std::size_t n = 4;

std::string profileFileText(const std::vector<Profile>& profiles)
{
    std::string text;
    char line[64];
    for (const Profile& profile : profiles)
        for (const double value : profile) {
            std::snprintf(line, sizeof line, "%lf\n", value);
            text += line;
        }
    return text;
}

// A profile at absolute distance `distance` from base: half of it moved from
// the first word to the second.
Profile movedBy(const Profile& base, double distance)
{
    Profile moved = base;
    moved[0] += distance / 2;
    moved[1] -= distance / 2;
    return moved;
}

// The window and its nine samples: samples 0..2 lie windowDistances[i] from
// the window, samples 3+i and 6+i lie sampleDistances[i] from each other.
struct Fixture {
    Profile window;
    std::vector<Profile> samples;
};

Fixture makeFixture(const std::vector<double>& windowDistances, const std::vector<double>& sampleDistances)
{
    Fixture fixture{{0.5, 0.5, 0.5, 0.5}, std::vector<Profile>(3 * b)};
    const Profile otherBase = {0.25, 0.75, 0.5, 0.5};
    for (int i = 0; i < b; ++i) {
        fixture.samples[static_cast<std::size_t>(i)] =
            movedBy(fixture.window, windowDistances[static_cast<std::size_t>(i)]);
        fixture.samples[static_cast<std::size_t>(b + i)] = otherBase;
        fixture.samples[static_cast<std::size_t>(2 * b + i)] =
            movedBy(otherBase, sampleDistances[static_cast<std::size_t>(i)]);
    }
    return fixture;
}

void writeProfileFiles(const ScratchDirectory& scratch, const Fixture& fixture)
{
    scratch.write("freqOutgp", profileFileText({fixture.window}));
    scratch.write("freqOther", profileFileText(fixture.samples));
}

// What the evaluation should find, computed from the values as the files hold
// them: absolute distances, the paired t of the differences, and the closed
// form of the probability for two degrees of freedom.
struct Expected {
    double t;
    double probability;
};

Expected expectedTest(const Fixture& fixture)
{
    const auto asRead = [](double value) {
        char line[64];
        std::snprintf(line, sizeof line, "%lf", value);
        return std::strtod(line, nullptr);
    };
    const auto absoluteDistance = [&](const Profile& x, const Profile& y) {
        double sum = 0;
        for (std::size_t j = 0; j < n; ++j) sum += std::fabs(asRead(x[j]) - asRead(y[j]));
        return sum;
    };
    std::vector<double> differences;
    for (int i = 0; i < b; ++i) {
        const auto at = [&](int j) -> const Profile& { return fixture.samples[static_cast<std::size_t>(j)]; };
        differences.push_back(absoluteDistance(fixture.window, at(i)) -
                              absoluteDistance(at(b + i), at(2 * b + i)));
    }
    double mean = 0;
    for (const double d : differences) mean += d / b;
    double squares = 0;
    for (const double d : differences) squares += (d - mean) * (d - mean);
    const double t = mean / std::sqrt(squares / (b - 1) / b);
    return {t, 1 - std::fabs(t) / std::sqrt(t * t + 2)};
}

std::string recordLine(int windowSize, const std::string& centre, double probability)
{
    char p[64];
    std::snprintf(p, sizeof p, "%g", probability);  // the stream's default notation
    return std::to_string(windowSize) + "\t" + centre + "\t" + p + "\n";
}

struct EvaluationRun {
    std::istringstream in;
    std::ostringstream out;
    std::ostringstream err;
    Console console{in, out, err};
    ScratchDirectory scratch;
    Environment environment{console, [] { return 12345u; }, scratch.path()};
    Profile windowProfile = Profile(n, -1.0);
    std::vector<double> sampleProfiles = std::vector<double>(3 * b * n, -1.0);
    EvaluationScratch evaluation{b};

    void evaluate(double centre, DistanceMeasure measure = 1)
    {
        evaluateWindow(environment, k, 400, b, windowProfile, sampleProfiles, centre, measure, evaluation);
    }
    void evaluateRefinement(double centre, DistanceMeasure measure = 1)
    {
        evaluateRefinementWindow(environment, k, 1001, b, windowProfile, sampleProfiles, centre, measure,
                                 evaluation);
    }
};

struct DecisionCase {
    std::string name;
    std::vector<double> windowDistances;
    std::vector<double> sampleDistances;
    bool writesLine;
};

void PrintTo(const DecisionCase& c, std::ostream* os)
{
    *os << c.name;
}

class EvaluateWindowDecision : public testing::TestWithParam<DecisionCase> {};

TEST_P(EvaluateWindowDecision, WritesTheRecordOfASignificantWindowOnly)
{
    const DecisionCase& c = GetParam();
    EvaluationRun run;
    const Fixture fixture = makeFixture(c.windowDistances, c.sampleDistances);
    writeProfileFiles(run.scratch, fixture);
    const Expected expected = expectedTest(fixture);
    ASSERT_EQ(expected.t >= 0 && expected.probability <= 0.1, c.writesLine)
        << "the case does not test what it says";

    run.evaluate(2500);

    EXPECT_EQ(run.scratch.read("Absolute-first.txt"),
              c.writesLine ? recordLine(400, "2500", expected.probability) : "");
    EXPECT_EQ(run.scratch.exists("Absolute-first.txt"), c.writesLine);
    EXPECT_EQ(run.out.str(), "");
    EXPECT_EQ(run.err.str(), "");
    // The arrays hold what the files held; the files are left in place.
    EXPECT_DOUBLE_EQ(run.windowProfile[0], 0.5);
    EXPECT_DOUBLE_EQ(run.sampleProfiles[(2 * b + 2) * n + 1], fixture.samples[2 * b + 2][1]);
    EXPECT_TRUE(run.scratch.exists("freqOutgp"));
    EXPECT_TRUE(run.scratch.exists("freqOther"));
}

INSTANTIATE_TEST_SUITE_P(Cases, EvaluateWindowDecision,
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

const Fixture significant = makeFixture({0.4, 0.6, 0.8}, {0.2, 0.2, 0.2});

TEST(EvaluateWindow, KeepsTheWindowProfileOfThePreviousWindowWhenFreqOutgpIsMissing)
{
    EvaluationRun run;
    writeProfileFiles(run.scratch, significant);
    run.evaluate(2500);
    const Profile read = run.windowProfile;

    std::filesystem::remove(run.scratch / "freqOutgp");
    run.evaluate(3000);

    const double probability = expectedTest(significant).probability;
    EXPECT_EQ(run.err.str(), "Unable to open freqOutgp\n");
    EXPECT_EQ(run.windowProfile, read);
    EXPECT_EQ(run.scratch.read("Absolute-first.txt"),
              recordLine(400, "2500", probability) + recordLine(400, "3000", probability));
}

TEST(EvaluateWindow, MarkovMeasureWritesTheLineOfItsPlainMeasure)
{
    EvaluationRun plain;
    EvaluationRun markov;
    writeProfileFiles(plain.scratch, significant);
    writeProfileFiles(markov.scratch, significant);
    plain.evaluate(1234567, 1);
    markov.evaluate(1234567, 4);
    ASSERT_FALSE(plain.scratch.read("Absolute-first.txt").empty());
    EXPECT_EQ(markov.scratch.read("Absolute-first.txt"), plain.scratch.read("Absolute-first.txt"));
    EXPECT_EQ(plain.scratch.read("Absolute-first.txt"),
              recordLine(400, "1234567", expectedTest(significant).probability));
}

TEST(EvaluateRefinementWindow, WritesTheRecordAndTheProgressLine)
{
    EvaluationRun run;
    writeProfileFiles(run.scratch, significant);
    run.evaluateRefinement(700.5);

    EXPECT_EQ(run.scratch.read("Absolute-refinement.txt"),
              recordLine(1001, "700.5", expectedTest(significant).probability));
    EXPECT_FALSE(run.scratch.exists("Absolute-first.txt"));
    EXPECT_EQ(run.out.str(), "A window of 1001 at position 700.5 is running\n");
    EXPECT_EQ(run.err.str(), "");
}

TEST(EvaluateRefinementWindow, PassesOverMissingProfileFilesSilently)
{
    EvaluationRun run;
    writeProfileFiles(run.scratch, significant);
    run.evaluateRefinement(700.5);
    std::filesystem::remove(run.scratch / "freqOutgp");
    std::filesystem::remove(run.scratch / "freqOther");

    // The arrays still hold the profiles of the window before.
    run.evaluateRefinement(1234567.5);

    const double probability = expectedTest(significant).probability;
    EXPECT_EQ(run.err.str(), "");
    EXPECT_EQ(run.out.str(),
              "A window of 1001 at position 700.5 is running\n"
              "A window of 1001 at position 1234567.5 is running\n");
    EXPECT_EQ(run.scratch.read("Absolute-refinement.txt"),
              recordLine(1001, "700.5", probability) + recordLine(1001, "1234567.5", probability));
}

TEST(EvaluateRefinementWindow, ShowsTheProgressLineOfAWindowThatIsNotSignificant)
{
    EvaluationRun run;
    writeProfileFiles(run.scratch, makeFixture({0.2, 0.2, 0.2}, {0.4, 0.6, 0.8}));
    run.evaluateRefinement(2500);
    EXPECT_EQ(run.out.str(), "A window of 1001 at position 2500 is running\n");
    EXPECT_FALSE(run.scratch.exists("Absolute-refinement.txt"));
}

}  // namespace
}  // namespace tarnevo
