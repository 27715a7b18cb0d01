// The dialogue's first phase as a whole: the start-up checks, the deletion of
// the old result, the progress lines and notices, and the result file, checked
// against an independent computation of the scan.
#include "dialogue/dialogue_phases.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "support/phase_run.hpp"
#include "support/reference_scan.hpp"
#include "support/scratch_directory.hpp"

namespace tarnevo {
namespace {

using testing::HasSubstr;
using testing_support::clockSeconds;
using testing_support::PhaseRun;
using testing_support::genomeWithAnIsland;
using testing_support::plainFormat;
using testing_support::randomGenome;
using testing_support::ReferenceGenerator;
using testing_support::referenceProfile;
using testing_support::ReferenceTest;
using testing_support::referenceWindowTest;
using testing_support::ScratchDirectory;
using testing_support::splitLines;


// ---------------------------------------------------------------------------
// Runs of the phase

FirstPhaseParameters smallRun()
{
    // Values that pass all start-up checks, so each test changes just what it is about. Measure 1
    // writes its result to Absolute-first.txt, the file the tests look for.
    return {.kmerLength = 2,
            .windowSize = 100,
            .sampleCount = 3,
            .windowStep = 50,
            .windowIncrement = 100,
            .genomeFileName = "genome.txt",
            .measure = 1};
}

// Each case spoils smallRun() in one respect through change.
struct StartCheckCase {
    std::string name;
    std::function<void(FirstPhaseParameters&)> change;
    std::string namedInMessage;  // the value or file the line must name
    std::string expectedOut;
};

// Prints the name in place of the bytes of the struct, which say nothing about the function it
// holds.
void PrintTo(const StartCheckCase& c, std::ostream* os)
{
    *os << c.name;
}

class FirstPhaseStartCheck : public testing::TestWithParam<StartCheckCase> {};

TEST_P(FirstPhaseStartCheck, StopsBeforeAnythingIsDeletedOrWritten)
{
    const StartCheckCase& c = GetParam();
    PhaseRun run;
    run.scratch.write("genome.txt", plainFormat(randomGenome(3, 600)));
    // An old result under the name this run would use. It must survive with its content intact,
    // which shows that the checks come before the deletion.
    run.scratch.write("Absolute-first.txt", "100\t50\t0.01\n");
    FirstPhaseParameters parameters = smallRun();
    c.change(parameters);

    EXPECT_EQ(run.run(parameters), 1);

    const std::string err = run.err.str();
    // One newline in all, and that one at the end, means exactly one line of message.
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_TRUE(err.ends_with("\n")) << err;
    EXPECT_THAT(err, HasSubstr(c.namedInMessage));
    EXPECT_EQ(run.out.str(), c.expectedOut);
    EXPECT_EQ(run.scratch.read("Absolute-first.txt"), "100\t50\t0.01\n");
    EXPECT_FALSE(run.profileFilesLeft());
}

// The lengths 0 and 8 lie just outside what is accepted at either end. windowBelowK changes two
// values, since a window of 2 is too small only for a length of 3. The missing genome is the one
// case that also writes to the standard output.
INSTANTIATE_TEST_SUITE_P(
    Cases, FirstPhaseStartCheck,
    testing::Values(
        StartCheckCase{"kZero", [](FirstPhaseParameters& p) { p.kmerLength = 0; }, "0", ""},
        StartCheckCase{"kEight", [](FirstPhaseParameters& p) { p.kmerLength = 8; }, "8", ""},
        StartCheckCase{"windowBelowK", [](FirstPhaseParameters& p) { p.kmerLength = 3, p.windowSize = 2; },
                       "2", ""},
        StartCheckCase{"stepZero", [](FirstPhaseParameters& p) { p.windowStep = 0; }, "0", ""},
        StartCheckCase{"stepMinusOne", [](FirstPhaseParameters& p) { p.windowStep = -1; }, "-1", ""},
        StartCheckCase{"incrementZero", [](FirstPhaseParameters& p) { p.windowIncrement = 0; }, "0", ""},
        StartCheckCase{"samplesNegative", [](FirstPhaseParameters& p) { p.sampleCount = -2; }, "-2", ""},
        StartCheckCase{"genomeMissing",
                       [](FirstPhaseParameters& p) { p.genomeFileName = "absent-genome.txt"; },
                       "absent-genome.txt", "Cannot open sequence file\n"}),
    [](const testing::TestParamInfo<StartCheckCase>& info) { return info.param.name; });

TEST(RunFirstPhase, GenomeNotLongerThanTheWindowEndsNormallyAfterTheDeletion)
{
    PhaseRun run;
    // A genome of 100 letters equals the window of 100: the window must be strictly shorter, so
    // equality is the edge case here.
    run.scratch.write("genome.txt", plainFormat(randomGenome(4, 100)));
    run.scratch.write("Absolute-first.txt", "100\t50\t0.01\n");

    EXPECT_EQ(run.run(smallRun()), 0);

    // The order of the two lines shows that the old result is deleted before the length is looked
    // at, and the run still ends with status 0.
    EXPECT_EQ(run.out.str(), "Absolute-first.txt is deleted\nCheck the Window size [Sugg: Minimize it]\n");
    EXPECT_EQ(run.err.str(), "");
    EXPECT_FALSE(run.scratch.exists("Absolute-first.txt"));
    EXPECT_FALSE(run.profileFilesLeft());
}

TEST(RunFirstPhase, InitialSizeAboveTwentyThousandScansNothingButDeletesTheOldResult)
{
    PhaseRun run;
    run.scratch.write("genome.txt", plainFormat(randomGenome(5, 20100)));
    run.scratch.write("Euclidean-first.txt", "100\t50\t0.01\n");
    FirstPhaseParameters parameters = smallRun();
    // Sizes are scanned up to 20000, so 20001 is the first one beyond. The genome has 20100
    // letters, longer than the window, which keeps the check for a short genome from ending the
    // run first.
    parameters.windowSize = 20001;
    parameters.measure = 5;

    // An empty result, as opposed to status 0 or 1: the phase came back to its caller without
    // asking for the process to end.
    EXPECT_EQ(run.run(parameters), std::nullopt);

    EXPECT_EQ(run.out.str(), "Euclidean-first.txt is deleted\n");
    EXPECT_EQ(run.err.str(), "");
    EXPECT_FALSE(run.scratch.exists("Euclidean-first.txt"));
    EXPECT_FALSE(run.profileFilesLeft());
}

TEST(RunFirstPhase, NoSamplesEndsInTheFailedTestOfTheFirstWindow)
{
    PhaseRun run;
    run.scratch.write("genome.txt", plainFormat(randomGenome(6, 300)));
    FirstPhaseParameters parameters = smallRun();
    // Zero passes the start-up check, which refuses negative counts. The run therefore gets as far
    // as the first window and fails in that window's test, after the progress line is out.
    parameters.sampleCount = 0;

    EXPECT_EQ(run.run(parameters), 1);

    EXPECT_EQ(run.out.str(), "100 window is running..\n");
    EXPECT_EQ(run.err.str(),
              "Absolute-first.txt does not exist: No such file or directory\n"
              "Unable to open freqOther\n"
              "Numerical Recipes run-time error...\n"
              "Bad x in routine betai\n"
              "...now exiting to system...\n");
    // The attempt to open the file must not create it either.
    EXPECT_FALSE(run.scratch.exists("freqOther"));
}

// A genome and a first size for which some size leaves no room for a random sample clear of the
// window.
struct TooShortCase {
    std::string name;
    int genomeLength;
    int windowSize;
    std::string expectedOut;  // after the deletion report, which goes to err
    int stoppedSize;
};

void PrintTo(const TooShortCase& c, std::ostream* os)
{
    *os << c.name;
}

class FirstPhaseTooShortToSample : public testing::TestWithParam<TooShortCase> {};

TEST_P(FirstPhaseTooShortToSample, StopsAtTheFirstSizeThatCannotBeSampled)
{
    const TooShortCase& c = GetParam();
    PhaseRun run;
    run.scratch.write("genome.txt", plainFormat(randomGenome(7, c.genomeLength)));
    FirstPhaseParameters parameters = smallRun();
    parameters.windowSize = c.windowSize;
    parameters.windowStep = 25;
    parameters.windowIncrement = 50;
    parameters.sampleCount = 2;

    EXPECT_EQ(run.run(parameters), std::nullopt);  // returns, and does not hang

    EXPECT_EQ(run.out.str(), c.expectedOut);
    const std::string err = run.err.str();
    // No old result exists in these runs, so err begins with this notice. It is cut off first, so
    // that what remains can be checked to be a single line naming the size.
    const std::string deletion = "Absolute-first.txt does not exist: No such file or directory\n";
    ASSERT_TRUE(err.starts_with(deletion)) << err;
    const std::string note = err.substr(deletion.size());
    EXPECT_EQ(std::count(note.begin(), note.end(), '\n'), 1) << note;
    EXPECT_THAT(note, HasSubstr(std::to_string(c.stoppedSize)));
    EXPECT_FALSE(run.profileFilesLeft());
}

// In the second case size 50 leaves starts below 150 - 50 - 1 = 99. Even the window at 25 finds
// room there, at 75 to 98, so this size is scanned without a note. At 100 the first window would
// need a start of 100 or more.
INSTANTIATE_TEST_SUITE_P(
    Cases, FirstPhaseTooShortToSample,
    testing::Values(
        // L - n - 1 = 0: randomBelow has no range to draw from.
        TooShortCase{"oneLetterLongerThanTheWindow", 101, 100, "", 100},
        // Size 50 is sampled; at 100 the range 0..48 holds no start clear of the first window.
        TooShortCase{"secondSizeTooLarge", 150, 50, "50 window is running..\n", 100}),
    [](const testing::TestParamInfo<TooShortCase>& info) { return info.param.name; });

// ---------------------------------------------------------------------------
// A whole scan, checked against the reference model of support/reference_scan.hpp.

struct ReferenceWindow {
    // The centre is the start plus half the size rounded down: size 301 at start 200 gives 200 +
    // 150 = 350.
    int size;
    int centre;
    ReferenceTest test;
};

struct ReferenceScan {
    std::vector<ReferenceWindow> windows;  // every window evaluated, in order
    std::vector<int> scannedSizes;
    std::map<int, int> skipped;    // size -> windows skipped
    std::optional<int> stoppedAt;  // the size that could not be sampled
};

// The largest start the generator can draw below m.
int largestValueBelow(int m)
{
    // Goes through all 32768 draws because the largest result can be less than m - 1: for m = 8
    // the products with 124 leave just 0 and 4, so 4 is returned. The largest product, 32767 * 124
    // = 4063108, fits an int. m must be at least 1.
    int largest = 0;
    for (int draw = 0; draw <= 32767; ++draw) largest = std::max(largest, draw * 124 % m);
    return largest;
}

// Recomputes the scan with the reference generator and profiles. It has to draw random numbers in
// the same order and number as the phase, since one draw more or less would shift all later
// samples.
ReferenceScan referenceFirstPhase(const std::string& genome, const FirstPhaseParameters& p)
{
    ReferenceScan scan;
    ReferenceGenerator generator(clockSeconds);  // seeded once, when the phase starts
    const int length = static_cast<int>(genome.size());
    const int b = p.sampleCount;
    const bool markov = p.measure >= 4;
    for (int n = p.windowSize; n <= 20000 && n < length; n += p.windowIncrement) {
        const int range = length - n - 1;
        // With a range below 1 there is nothing to draw, and the remainder by zero is avoided; -1
        // marks this case.
        const int largest = range >= 1 ? largestValueBelow(range) : -1;
        // A sample must not overlap the window. On the left, start 0 can be drawn in any range, so
        // pos >= n is enough; on the right, the largest start that can really be drawn has to
        // reach pos + n.
        const auto canSample = [&](int pos) { return largest >= 0 && (pos >= n || largest >= pos + n); };
        // The first window has no room on its left, so it depends on the right side alone. If it
        // cannot be sampled, the whole scan ends at this size.
        if (!canSample(0)) {
            scan.stoppedAt = n;
            break;
        }
        scan.scannedSizes.push_back(n);
        // The bound is strict: the window that would end exactly at the last letter, at start
        // length - n, is not evaluated.
        for (int pos = 0; pos < length - n; pos += p.windowStep) {
            if (!canSample(pos)) {
                // A skipped window draws nothing, so the generator stands where it was for the
                // next one.
                ++scan.skipped[n];
                continue;
            }
            const std::vector<double> window = referenceProfile(genome, pos, n, p.kmerLength, markov);
            std::vector<std::vector<double>> samples;
            // Three times the sample count, so 15 samples for a count of 5.
            for (int j = 0; j < 3 * b; ++j) {
                int r = 0;
                // Starts that overlap are drawn again, and each rejected draw moves the generator
                // on as well. The loop can end because canSample(pos) held above.
                do r = generator.randomBelow(range);
                while (!(r <= pos - n || r >= pos + n));
                samples.push_back(referenceProfile(genome, r, n, p.kmerLength, markov));
            }
            scan.windows.push_back({n, pos + n / 2, referenceWindowTest(window, samples)});
        }
    }
    return scan;
}

class FirstPhaseScan : public testing::TestWithParam<DistanceMeasure> {};

TEST_P(FirstPhaseScan, WritesTheWindowsAnIndependentComputationFindsSignificant)
{
    const DistanceMeasure measure = GetParam();
    // Measures 1 and 4 both write Absolute-first.txt, so these two runs cover the notice of a
    // deletion and that of a missing file.
    const bool oldResult = measure == 1;  // one run finds an old result file, the other none
    const std::string genome = genomeWithAnIsland();
    // Sizes 301 and 801 are sampled everywhere; at 1301 five windows have no
    // start clear of them, and 1801 cannot be sampled at all. Odd sizes: the
    // centre is the start plus half the size rounded down.
    const FirstPhaseParameters parameters{.kmerLength = 2,
                                          .windowSize = 301,
                                          .sampleCount = 5,
                                          .windowStep = 200,
                                          .windowIncrement = 500,
                                          .genomeFileName = "genome.txt",
                                          .measure = measure};
    PhaseRun run;
    run.scratch.write("genome.txt", plainFormat(genome));
    if (oldResult) run.scratch.write("Absolute-first.txt", "999\t1\t0.5\n");

    EXPECT_EQ(run.run(parameters), std::nullopt);

    const ReferenceScan reference = referenceFirstPhase(genome, parameters);
    // These three checks are on the reference itself: they make sure that the genome really leads
    // to scanned sizes, skipped windows and a size that ends the scan.
    ASSERT_EQ(reference.scannedSizes, (std::vector<int>{301, 801, 1301}));
    ASSERT_EQ(reference.skipped, (std::map<int, int>{{1301, 5}}));
    ASSERT_EQ(reference.stoppedAt, 1801);

    std::vector<ReferenceWindow> significant;
    for (const ReferenceWindow& window : reference.windows) {
        // A probability within 1e-6 of the limit 0.1 could fall on either side through rounding
        // alone, and the two lists would then differ without a real error.
        ASSERT_GT(std::fabs(window.test.probability - 0.1), 1e-6)
            << "a window too close to the boundary to compare";
        if (window.test.significant()) significant.push_back(window);
    }
    // Some windows must be significant and some not; otherwise a phase that wrote none or all of
    // them could pass.
    ASSERT_FALSE(significant.empty());
    ASSERT_LT(significant.size(), reference.windows.size());

    const std::vector<std::string> lines = splitLines(run.scratch.read("Absolute-first.txt"));
    ASSERT_EQ(lines.size(), significant.size()) << run.scratch.read("Absolute-first.txt");
    for (std::size_t i = 0; i < lines.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "line " << i + 1 << ": " << lines[i]);
        // A line holds size, centre and probability separated by tabs. The first two are compared
        // as text, the third as a number.
        const std::string prefix =
            std::to_string(significant[i].size) + "\t" + std::to_string(significant[i].centre) + "\t";
        ASSERT_TRUE(lines[i].starts_with(prefix)) << "expected " << prefix;
        char* end = nullptr;
        // Reading starts right behind the prefix, and end must then stand at the end of the line,
        // so anything after the number is an error.
        const double pValue = std::strtod(lines[i].c_str() + prefix.size(), &end);
        EXPECT_EQ(*end, '\0');
        // The tolerance is relative: a probability of 0.01 may be off by 1e-7. The file holds the
        // value as text, with fewer digits than the double has.
        EXPECT_NEAR(pValue, significant[i].test.probability, 1e-5 * significant[i].test.probability);
    }

    std::string expectedOut = oldResult ? "Absolute-first.txt is deleted\n" : "";
    // Size 1801, which ends the scan, gets no progress line because it is not among the scanned
    // sizes.
    for (const int size : reference.scannedSizes)
        expectedOut += std::to_string(size) + " window is running..\n";
    EXPECT_EQ(run.out.str(), expectedOut);

    const std::vector<std::string> errLines = splitLines(run.err.str());
    // Without an old result the notice about the missing file comes first and moves the two notes
    // on by one line.
    const std::size_t notes = oldResult ? 0 : 1;
    ASSERT_EQ(errLines.size(), notes + 2) << run.err.str();
    if (!oldResult) {
        EXPECT_EQ(errLines[0], "Absolute-first.txt does not exist: No such file or directory");
    }
    EXPECT_THAT(errLines[notes], HasSubstr("1301"));
    // The blanks around the 5 keep it from matching a digit inside another number, so it is the
    // count of skipped windows that is found.
    EXPECT_THAT(errLines[notes], HasSubstr(" 5 "));
    EXPECT_THAT(errLines[notes + 1], HasSubstr("1801"));
    EXPECT_FALSE(run.profileFilesLeft());
}

// 4 is the first measure for which the reference uses the Markov model, so the two runs cover the
// profiles with and without it.
INSTANTIATE_TEST_SUITE_P(Measures, FirstPhaseScan, testing::Values(1, 4),
                         [](const testing::TestParamInfo<DistanceMeasure>& info) {
                             return info.param == 1 ? "absolute" : "absoluteWithMarkovModel";
                         });

}  // namespace
}  // namespace tarnevo
