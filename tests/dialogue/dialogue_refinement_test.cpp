// The dialogue's refinement as a whole: the islands file checks, the deletion
// of the old result, the progress lines, and the result file, checked against
// an independent computation of the scan.
#include "dialogue/dialogue_phases.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <utility>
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

RefinementParameters smallRefinement()
{
    // With W = 10 and a step of 5, an island from s to e is scanned at s, s + 5 and so on while
    // the start is below e - 10. The file names are those the tests write into the scratch
    // directory.
    return {.kmerLength = 2,
            .windowSize = 10,
            .sampleCount = 3,
            .windowStep = 5,
            .genomeFileName = "genome.txt",
            .islandsFileName = "islands.txt",
            .measure = 1};
}

// Stands for the result of an earlier run. Finding it unchanged afterwards shows that the phase
// stopped before it touched the result file.
const std::string oldRecord = "101\t700.5\t0.01\n";

// An islands file that the refinement must refuse, with the name the case gets in the test
// listing.
struct IslandsFileCase {
    std::string name;
    std::string islands;  // the islands file of a genome of 200 letters
};

void PrintTo(const IslandsFileCase& c, std::ostream* os)
{
    *os << c.name;
}

// Each case pairs the same 200 letters with one bad islands file. A valid genome leaves the
// islands file as the only reason to stop.
class RefinementIslandsFileCheck : public testing::TestWithParam<IslandsFileCase> {};

TEST_P(RefinementIslandsFileCheck, StopsBeforeAnythingIsDeletedOrWritten)
{
    const IslandsFileCase& c = GetParam();
    PhaseRun run;
    run.scratch.write("genome.txt", plainFormat(randomGenome(2, 200)));
    run.scratch.write("islands.txt", c.islands);
    run.scratch.write("Absolute-refinement.txt", oldRecord);

    // The run gives a status only when the phase stops early; a phase that ends normally gives
    // nothing, as the tests further down expect.
    EXPECT_EQ(run.run(smallRefinement()), 1);

    const std::string err = run.err.str();
    // Exactly one line, closed by a newline: a second message or a missing line end would both
    // fail.
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_TRUE(err.ends_with("\n")) << err;
    EXPECT_THAT(err, HasSubstr("islands.txt"));
    // Neither a progress line nor the notice of a deletion may appear, since the check comes
    // before both.
    EXPECT_EQ(run.out.str(), "");
    EXPECT_EQ(run.scratch.read("Absolute-refinement.txt"), oldRecord);
    EXPECT_FALSE(run.profileFilesLeft());
}

// Positions are measured against 200 letters. An end past the genome is refused in an island that
// is not the last, as 210 in 150 to 210; only the last end may be clamped. A last island whose
// start is already outside, 250, is refused as well. The other rows break the pairing (three
// numbers), the order within a pair, the order between pairs, the sign, or the line format.
INSTANTIATE_TEST_SUITE_P(
    Cases, RefinementIslandsFileCheck,
    testing::Values(IslandsFileCase{"oddCount", "10\t20\n50\n"}, IslandsFileCase{"startAboveEnd", "30\t20\n"},
                    IslandsFileCase{"descending", "50\t60\n10\t20\n"},
                    IslandsFileCase{"overlapping", "10\t30\n20\t40\n"},
                    IslandsFileCase{"negativeStart", "-5\t20\n"},
                    IslandsFileCase{"endBeyondTheGenomeBeforeTheLastIsland", "150\t210\n220\t230\n"},
                    IslandsFileCase{"lastStartBeyondTheGenome", "10\t20\n250\t260\n"},
                    IslandsFileCase{"trailingText", "10\t20\n50\t60 end\n"}),
    [](const testing::TestParamInfo<IslandsFileCase>& info) { return info.param.name; });

TEST(RunRefinement, BackgroundTooShortForAnIslandThatIsScannedStops)
{
    PhaseRun run;
    run.scratch.write("genome.txt", plainFormat(randomGenome(3, 100)));
    // The 12 is W + 2. The island holds windows, since its start 0 is below 95 - 10, so samples
    // would have to be drawn from a background that cannot supply them.
    run.scratch.write("islands.txt", "0\t95\n");  // 5 background letters, 12 needed for W = 10
    run.scratch.write("Absolute-refinement.txt", oldRecord);

    EXPECT_EQ(run.run(smallRefinement()), 1);

    const std::string err = run.err.str();
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_THAT(err, HasSubstr("islands.txt"));
    EXPECT_EQ(run.out.str(), "");
    // The length of the background is also checked before the old result is deleted.
    EXPECT_EQ(run.scratch.read("Absolute-refinement.txt"), oldRecord);
}

// The same genome and islands file as in the test before; only the window size differs, and with
// it the outcome.
TEST(RunRefinement, BackgroundTooShortIsNoMatterWhenNoIslandIsScanned)
{
    PhaseRun run;
    run.scratch.write("genome.txt", plainFormat(randomGenome(3, 100)));
    run.scratch.write("islands.txt", "0\t95\n");
    run.scratch.write("Absolute-refinement.txt", oldRecord);
    RefinementParameters parameters = smallRefinement();
    // The first start, 0, would have to be below 95 - 95 = 0, so the island is passed over and no
    // sample is ever needed.
    parameters.windowSize = 95;  // e - s = W: no window

    EXPECT_EQ(run.run(parameters), std::nullopt);

    EXPECT_EQ(run.out.str(), "Absolute-refinement.txt is deleted\n");
    // No window was scanned, so the freqOutgp that the phase tries to delete at its end is not
    // there. The complaint goes to err and does not change the outcome.
    EXPECT_EQ(run.err.str(), "Can not delete freqOutgp: No such file or directory\n");
    // The old result is deleted and no new file takes its place when nothing is scanned.
    EXPECT_FALSE(run.scratch.exists("Absolute-refinement.txt"));
}

// A run with no islands to scan: what lies in the directory beforehand, and the exact text
// expected on each stream.
struct NothingToScanCase {
    std::string name;
    // An empty string is a file that exists without content, which the phase accepts in silence;
    // no value means that the file is absent, which it reports.
    std::optional<std::string> islands;  // nothing: no islands file
    // Decides which line the attempt to delete the old result gives: a notice on out if the file
    // was there, a complaint on err if not.
    bool oldResult;
    std::string expectedOut;
    std::string expectedErr;
};

void PrintTo(const NothingToScanCase& c, std::ostream* os)
{
    *os << c.name;
}

class RefinementWithoutIslands : public testing::TestWithParam<NothingToScanCase> {};

TEST_P(RefinementWithoutIslands, ScansNothingAndEndsNormally)
{
    const NothingToScanCase& c = GetParam();
    PhaseRun run;
    run.scratch.write("genome.txt", plainFormat(randomGenome(4, 200)));
    if (c.islands) run.scratch.write("islands.txt", *c.islands);
    if (c.oldResult) run.scratch.write("Absolute-refinement.txt", oldRecord);

    // A missing islands file is no failure here: the phase reports it and still ends normally,
    // unlike the malformed files above.
    EXPECT_EQ(run.run(smallRefinement()), std::nullopt);

    EXPECT_EQ(run.out.str(), c.expectedOut);
    EXPECT_EQ(run.err.str(), c.expectedErr);
    EXPECT_FALSE(run.scratch.exists("Absolute-refinement.txt"));
    EXPECT_FALSE(run.profileFilesLeft());
}

// The order of the err lines is part of the check: first the old result, then the islands file,
// reported twice, and last freqOutgp.
INSTANTIATE_TEST_SUITE_P(
    Cases, RefinementWithoutIslands,
    testing::Values(NothingToScanCase{"missingIslandsFile", std::nullopt, false, "",
                                      "Absolute-refinement.txt does not exist: No such file or directory\n"
                                      "Unable to open islands.txt\n"
                                      "Unable to open islands.txt\n"
                                      "Can not delete freqOutgp: No such file or directory\n"},
                    NothingToScanCase{"emptyIslandsFile", "", true, "Absolute-refinement.txt is deleted\n",
                                      "Can not delete freqOutgp: No such file or directory\n"}),
    [](const testing::TestParamInfo<NothingToScanCase>& info) { return info.param.name; });

// ---------------------------------------------------------------------------
// A whole refinement, checked against the reference model of support/reference_scan.hpp.

struct ReferenceWindow {
    // Offset of the window's first letter in the genome, counted from 0.
    int start;
    ReferenceTest test;
};

// The islands as the file gives them, the last end clamped to the genome.
std::vector<ReferenceWindow> referenceRefinement(const std::string& genome,
                                                 std::vector<std::pair<int, int>> islands,
                                                 const RefinementParameters& p)
{
    const int length = static_cast<int>(genome.size());
    // Works on the function's own copy, so the caller's list keeps the unclamped end. The list
    // must not be empty, because back() needs an element.
    islands.back().second = std::min(islands.back().second, length);
    std::string background;
    // End of the last island passed, where the next background stretch begins. The islands must be
    // in ascending order without overlap; otherwise start - kept would be negative and its cast a
    // huge count.
    int kept = 0;
    int total = 0;
    for (const auto& [start, end] : islands) {
        // For islands 1000 to 1600 and 2500 to 3000 this appends letters 0 to 999, then 1600 to
        // 2499, which makes 1900.
        background += genome.substr(static_cast<std::size_t>(kept), static_cast<std::size_t>(start - kept));
        kept = end;
        total += end - start;
    }
    // An island that reaches the end of the genome leaves kept equal to the length; substr then
    // gives an empty string and does not throw.
    background += genome.substr(static_cast<std::size_t>(kept));
    // The background's length less the window and one more. With 1900 letters and W = 101 it is
    // 1798. It reaches 1 only when the background holds W + 2 letters, which is the minimum the
    // phase demands.
    const int range = length - total - p.windowSize - 1;

    std::vector<ReferenceWindow> windows;
    // One generator serves all windows of all islands, so each draw depends on those before it.
    // The windows must be visited in the phase's order and with its number of draws, or every
    // later sample differs.
    ReferenceGenerator generator(clockSeconds);  // seeded once, when the phase starts
    const int b = p.sampleCount;
    // Measures 4 to 6 use the Markov model.
    const bool markov = p.measure >= 4;
    for (const auto& [start, end] : islands)
        for (int pos = start; pos < end - p.windowSize; pos += p.windowStep) {
            // The window's profile comes from the genome at the window's position, while the
            // samples below come from the joined background.
            const std::vector<double> window =
                referenceProfile(genome, pos, p.windowSize, p.kmerLength, markov);
            std::vector<std::vector<double>> samples;
            // Three draws for each of the b samples, so b = 4 takes 12 profiles per window.
            for (int j = 0; j < 3 * b; ++j)
                samples.push_back(referenceProfile(background, generator.randomBelow(range), p.windowSize,
                                                   p.kmerLength, markov));
            windows.push_back({pos, referenceWindowTest(window, samples)});
        }
    return windows;
}

// The parameter is the measure; all other settings stay the same between the runs.
class RefinementScan : public testing::TestWithParam<DistanceMeasure> {};

TEST_P(RefinementScan, WritesTheWindowsAnIndependentComputationFindsSignificant)
{
    const DistanceMeasure measure = GetParam();
    const bool oldResult = measure == 1;  // one run finds an old result file, the other none
    const std::string genome = genomeWithAnIsland();
    // The second island's end lies past the genome's 3000 letters and is
    // clamped: T = 1100, so every sample start is randomBelow(1798).
    const std::vector<std::pair<int, int>> islands = {{1000, 1600}, {2500, 3100}};
    // W odd: every centre ends in .5. b = 4: three degrees of freedom.
    const RefinementParameters parameters{.kmerLength = 2,
                                          .windowSize = 101,
                                          .sampleCount = 4,
                                          .windowStep = 50,
                                          .genomeFileName = "genome.txt",
                                          .islandsFileName = "Ab-first-Islands.txt",
                                          .measure = measure};
    PhaseRun run;
    run.scratch.write("genome.txt", plainFormat(genome));
    // The same islands as in the list above, with the end still at 3100, so that the phase has to
    // do the clamping itself.
    run.scratch.write("Ab-first-Islands.txt", "1000\t1600\n2500\t3100\n");
    if (oldResult) run.scratch.write("Absolute-refinement.txt", oldRecord);

    EXPECT_EQ(run.run(parameters), std::nullopt);

    // The reference reads none of the phase's output; it works out all windows, significant or
    // not, from the genome and the parameters.
    const std::vector<ReferenceWindow> reference = referenceRefinement(genome, islands, parameters);
    // With W = 101 the starts stay below 1600 - 101 = 1499 and 3000 - 101 = 2899. Steps of 50 give
    // 10 windows in the first island and 8 in the second.
    ASSERT_EQ(reference.size(), 18u);  // 1000..1450 and 2500..2850
    std::vector<ReferenceWindow> significant;
    for (const ReferenceWindow& window : reference) {
        // A probability almost equal to 0.1 could fall on either side through rounding alone, and
        // the two computations would then disagree about which lines belong in the file.
        ASSERT_GT(std::fabs(window.test.probability - 0.1), 1e-6)
            << "a window too close to the boundary to compare";
        if (window.test.significant()) significant.push_back(window);
    }
    // Some windows must be significant and some not; otherwise a phase that writes nothing, or
    // everything, could pass.
    ASSERT_FALSE(significant.empty());
    ASSERT_LT(significant.size(), reference.size());

    // The middle of 101 letters lies 50.5 past the start, so the window at 1000 has the centre
    // 1050.5. Built as text, it can be compared with the file letter by letter.
    const auto centre = [](int start) { return std::to_string(start + 50) + ".5"; };
    const std::vector<std::string> lines = splitLines(run.scratch.read("Absolute-refinement.txt"));
    // The loop uses one index for both lists, so it must not run if their lengths differ.
    ASSERT_EQ(lines.size(), significant.size()) << run.scratch.read("Absolute-refinement.txt");
    for (std::size_t i = 0; i < lines.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "line " << i + 1 << ": " << lines[i]);
        // A record is the window size, the centre and the p-value, separated by tabs. The first
        // two are compared as text, the third as a number.
        const std::string prefix = "101\t" + centre(significant[i].start) + "\t";
        ASSERT_TRUE(lines[i].starts_with(prefix)) << "expected " << prefix;
        char* end = nullptr;
        // Reading begins right after the prefix; end must then stand at the close of the line, so
        // text after the number fails.
        const double pValue = std::strtod(lines[i].c_str() + prefix.size(), &end);
        EXPECT_EQ(*end, '\0');
        // The tolerance is relative, so a very small p-value is held to the same precision as one
        // near 0.1.
        EXPECT_NEAR(pValue, significant[i].test.probability, 1e-5 * significant[i].test.probability);
    }

    // Each window gets its progress line, including those that never reach the result file. The
    // comparison of the whole text also fixes the order: the deletion of the old result first,
    // that of freqOutgp last.
    std::string expectedOut = oldResult ? "Absolute-refinement.txt is deleted\n" : "";
    for (const ReferenceWindow& window : reference)
        expectedOut += "A window of 101 at position " + centre(window.start) + " is running\n";
    expectedOut += "freqOutgp is deleted\n";
    EXPECT_EQ(run.out.str(), expectedOut);
    EXPECT_EQ(run.err.str(),
              oldResult ? "" : "Absolute-refinement.txt does not exist: No such file or directory\n");
    EXPECT_FALSE(run.scratch.exists("Absolute-first.txt"));  // the refinement writes its own file only
    EXPECT_FALSE(run.profileFilesLeft());
}

// One measure without the Markov model and one with it, so both kinds of profile are compared with
// the reference.
INSTANTIATE_TEST_SUITE_P(Measures, RefinementScan, testing::Values(1, 4),
                         [](const testing::TestParamInfo<DistanceMeasure>& info) {
                             return info.param == 1 ? "absolute" : "absoluteWithMarkovModel";
                         });

}  // namespace
}  // namespace tarnevo
