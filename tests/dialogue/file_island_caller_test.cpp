// Island calling from a scan result file to an islands file: the reading rule
// shared by both passes, the order by centre, the merge with its closing rules,
// and the two entries the dialogue calls.
#include "dialogue/file_island_caller.hpp"

#include "core/failure.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "formats/scan_result_file.hpp"
#include "islands/island_caller.hpp"
#include "support/scratch_directory.hpp"

namespace tarnevo {
namespace {

using testing_support::ScratchDirectory;

// Compared with everything the console's output stream received, not searched for in it, so a
// second copy of this line or any other text printed by the call fails the test.
const std::string noIslands = "No islands found with these parameters.\n";

// A scratch directory with a console over string streams, the way a test sees
// everything a user would have seen.
struct IslandCallingRun {
    // Members are initialised in the order they are declared: the console is built over the three
    // streams, and the environment over the console and the scratch path. Moving either above what
    // it uses would hand it objects that are not yet constructed.
    ScratchDirectory scratch;
    std::istringstream in;
    std::ostringstream out;
    std::ostringstream err;
    Console console{in, out, err};
    Environment environment{console, [] { return 0u; }, scratch.path()};
};

// The worked example of the merge: rows (size, centre) whose windows are
// 400-600, 550-750, 850-950, 950-1050, 1150-1450, 500-2500 and 2950-3050.
// Written out of centre order, so the result also depends on the sorting.
const std::string workedExample =
    "100\t1000\t0.01\n"
    "2000\t1500\t0.02\n"
    "200\t500\t0.03\n"
    "100\t3000\t0.001\n"
    "300\t1300\t0.04\n"
    "100\t900\t0.05\n"
    "200\t650\t0.0001\n";

// One minimum window count for the shared table, with the exact islands file and the exact
// standard output it must give.
struct WorkedExampleCase {
    int overlapWindowCount;
    std::string expectedIslands;
    std::string expectedOut;
};

// Sorted by centre, the windows form 400-750, 850-1050, 500-2500 (1150-1450 widened by the last
// wide window) and 2950-3050, holding 2, 2, 2 and 1 windows. The third starts before 1050, so it
// extends 850-1050 to 2500 and the start stays 850. It does not reach back to 400-750, although
// 500 is below 750. A minimum of 2 drops 2950-3050; a minimum of 3 drops all four, because each
// island is counted before it is joined to another.
TEST(CallFirstPhaseIslandsOnFiles, WorkedExampleForEachMinimumWindowCount)
{
    const WorkedExampleCase cases[] = {
        {1, "400\t750\n850\t2500\n2950\t3050\n", ""},
        {2, "400\t750\n850\t2500\n", ""},
        {3, "", noIslands},
    };
    for (const WorkedExampleCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "overlapWindowCount " << c.overlapWindowCount);
        IslandCallingRun run;
        run.scratch.write("Absolute-first.txt", workedExample);
        callFirstPhaseIslandsOnFiles(run.environment, c.overlapWindowCount, 0.05, "Absolute-first.txt",
                    "Ab-first-Islands.txt");
        EXPECT_EQ(run.scratch.read("Ab-first-Islands.txt"), c.expectedIslands);
        EXPECT_EQ(run.out.str(), c.expectedOut);
        EXPECT_EQ(run.err.str(), "");
    }
}

// What the two passes keep of a scan result file, checked on the loaded table.
struct ReadingCase {
    // The three vectors are parallel: entry i of each belongs to the i-th kept row, so they must
    // have equal lengths.
    const char* name;
    std::string scan;
    double cutOffPValue;
    std::vector<int> windowSizes;
    std::vector<int> centres;
    std::vector<double> pValues;
};

// Two outcomes must stay distinct: a row that cannot be read ends the table, even when good rows
// follow, while a readable row above the cut-off is only skipped and reading goes on.
TEST(LoadRows, KeepsTheRowsTheReadingRuleKeeps)
{
    // In the case where line ends mean nothing, the text "100 1000\n0.01 200\n\n2000 0.02" gives
    // the rows (100, 1000, 0.01) and (200, 2000, 0.02). In the out-of-range cases, 3e+09 and
    // 3000000000 both exceed the int limit of 2147483647, so they count as unreadable and are not
    // clamped.
    const ReadingCase cases[] = {
        {"malformed P-value mid-file ends the table there",
         "100\t1000\t0.01\n100\t2000\tabc\n100\t3000\t0.01\n",
         0.05,
         {100},
         {1000},
         {0.01}},
        {"malformed centre mid-file ends the table there",
         "100\t1000\t0.01\n100\tx2000\t0.01\n100\t3000\t0.01\n",
         0.05,
         {100},
         {1000},
         {0.01}},
        {"a row cut short by the end of the file is not kept",
         "100\t1000\t0.01\n100\t2000\n",
         0.05,
         {100},
         {1000},
         {0.01}},
        {"last line without a line end is kept once",
         "100\t1000\t0.01\n101\t2000.5\t0.02",
         0.05,
         {100, 101},
         {1000, 2000},
         {0.01, 0.02}},
        {"exponent and fractional centres are truncated toward zero",
         "1000\t1.5e+006\t0.01\n1001\t1250.5\t0.02\n1001\t-1250.5\t0.03\n",
         0.05,
         {1000, 1001, 1001},
         {1500000, 1250, -1250},
         {0.01, 0.02, 0.03}},
        {"a P-value equal to the cut-off is kept",
         "100\t1000\t0.05\n100\t2000\t0.0500001\n",
         0.05,
         {100},
         {1000},
         {0.05}},
        {"rows above the cut-off are skipped and do not end the table",
         "100\t1000\t0.09\n200\t2000\t0.01\n300\t3000\t0.2\n400\t4000\t2e-05\n",
         0.05,
         {200, 400},
         {2000, 4000},
         {0.01, 2e-05}},
        {"line ends mean nothing: fields are read three at a time",
         "100 1000\n0.01 200\n\n2000 0.02\n",
         0.05,
         {100, 200},
         {1000, 2000},
         {0.01, 0.02}},
        {"a centre outside the int range ends the table",
         "100\t1000\t0.01\n100\t3e+09\t0.01\n100\t3000\t0.01\n",
         0.05,
         {100},
         {1000},
         {0.01}},
        {"a window size outside the int range ends the table",
         "100\t1000\t0.01\n3000000000\t2000\t0.01\n",
         0.05,
         {100},
         {1000},
         {0.01}},
        {"an empty file has no rows", "", 0.05, {}, {}, {}},
        {"every P-value above the cut-off leaves no rows", "100\t1000\t0.02\n", 0.01, {}, {}, {}},
    };
    for (const ReadingCase& c : cases) {
        SCOPED_TRACE(c.name);
        IslandCallingRun run;
        run.scratch.write("scan.txt", c.scan);
        IslandCaller caller;
        caller.cutOffPValue = c.cutOffPValue;
        caller.scanFileName = "scan.txt";
        // The counting pass has to agree with the loading pass below on every table, including
        // those that end early; a row kept by one pass and not by the other would show here.
        EXPECT_EQ(caller.countRows(run.environment), static_cast<int>(c.centres.size()));
        caller.loadRows(run.environment);
        // The row count is a field of its own beside the vectors, so it is checked separately from
        // their contents.
        EXPECT_EQ(caller.rowCount, static_cast<int>(c.centres.size()));
        EXPECT_EQ(caller.windowSizes, c.windowSizes);
        EXPECT_EQ(caller.centres, c.centres);
        // Exact comparison without a tolerance: a P-value that passed through a float on the way
        // would already differ from the double 0.01.
        EXPECT_EQ(caller.pValues, c.pValues);
        // A table that ends at a malformed row ends silently; nothing is reported as an error.
        EXPECT_EQ(run.err.str(), "");
    }
}

// The literal ordering rule, kept here as the oracle: passes of neighbour
// exchanges wherever a centre is strictly greater than the next one.
void exchangeSortByCentre(IslandCaller& caller)
{
    const std::size_t rows = caller.centres.size();
    // Each pass carries the largest centre not yet in place to the end, so as many passes as rows
    // are enough. The inner bound is written i + 1 < rows because rows - 1 would wrap around for
    // an empty table.
    for (std::size_t pass = 0; pass < rows; ++pass)
        for (std::size_t i = 0; i + 1 < rows; ++i)
            if (caller.centres[i] > caller.centres[i + 1]) {
                // All three columns are exchanged together; leaving one out would pair a centre
                // with the size or P-value of another row.
                std::swap(caller.centres[i], caller.centres[i + 1]);
                std::swap(caller.windowSizes[i], caller.windowSizes[i + 1]);
                std::swap(caller.pValues[i], caller.pValues[i + 1]);
            }
}

// Only 21 different centres can be drawn, so a table of 300 rows is certain to hold many equal
// ones. A sort that reordered equal centres would leave the centres right but the window sizes,
// which hold file positions here, in another order.
TEST(SortRowsByCentre, AgreesWithExchangeSortOnTablesFullOfEqualCentres)
{
    std::mt19937 random{20240611};  // fixed seed: a failure replays exactly
    std::uniform_int_distribution<int> centre(-10, 10);
    // The generator is shared by all sizes, so adding or reordering sizes changes the tables drawn
    // after that point. The sizes 0 and 1 cover tables with nothing to exchange.
    for (const int rows : {0, 1, 2, 17, 300}) {
        SCOPED_TRACE(testing::Message() << rows << " rows");
        IslandCaller caller;
        for (int row = 0; row < rows; ++row) {
            caller.windowSizes.push_back(row);  // the file position, to see the order of equal centres
            caller.centres.push_back(centre(random));
            // Different for each row and rising with it, so a P-value that did not move along with
            // its centre is noticed.
            caller.pValues.push_back(row * 1e-4);
        }
        // The table is filled by hand and loadRows does not run, so the count has to be set here
        // to match the vectors.
        caller.rowCount = rows;
        // Copied before either sort runs, so both start from the same unsorted table.
        IslandCaller expected = caller;
        exchangeSortByCentre(expected);
        caller.sortRowsByCentre();
        EXPECT_EQ(caller.centres, expected.centres);
        EXPECT_EQ(caller.windowSizes, expected.windowSizes);
        EXPECT_EQ(caller.pValues, expected.pValues);
    }
}

// One call of callFirstPhaseIslandsOnFiles on a small table, with everything that must come out.
struct MergeCase {
    const char* name;
    std::string scan;
    int overlapWindowCount;
    std::string expectedIslands;
    std::string expectedOut;
};

// Each case goes through the whole file-based call, so the expected text also depends on reading,
// sorting and the way bounds are written.
TEST(MergeIslands, ClosesAndJoinsIslandsAsTheRulesSay)
{
    // A window reaches half its size, by integer division, to each side of its centre. For the
    // last case 2147483647 / 2 is 1073741823, so the centre -2147483648 gives -3221225471 to
    // -1073741825, which 32-bit arithmetic could not hold. In the touching case 1050 equals the
    // end of the island and joins, while 1151 lies one past 1150 and starts a new one.
    const MergeCase cases[] = {
        // 400-750 (3 windows) is held back; 850-950 and 500-1500 reach back over
        // its end with only 2 windows and are dropped; 2950-3150 qualifies.
        {"a dropped island overlapping the held-back one leaves no trace",
         "200\t500\t0.01\n200\t600\t0.01\n200\t650\t0.01\n100\t900\t0.01\n1000\t1000\t0.01\n"
         "100\t3000\t0.01\n100\t3050\t0.01\n100\t3100\t0.01\n",
         3, "400\t750\n2950\t3150\n", ""},
        // 950-1050 is held back; the last island, 1150-1250 widened by 800-1800,
        // starts before 1050 and extends the held-back island instead.
        {"a qualified last island that reaches back is joined",
         "100\t1000\t0.01\n100\t1200\t0.01\n1000\t1300\t0.01\n", 1, "950\t1800\n", ""},
        {"a held-back island followed only by dropped ones is still written",
         "200\t500\t0.01\n200\t650\t0.01\n100\t900\t0.01\n100\t1200\t0.01\n", 2, "400\t750\n", ""},
        {"a start of 0 is written as 1", "1000\t500\t0.01\n", 1, "1\t1000\n", ""},
        {"a negative start keeps its minus sign", "1000\t200\t0.01\n", 1, "-300\t700\n", ""},
        {"a single window below the minimum count gives no island", "1000\t5000\t0.01\n", 2, "", noIslands},
        {"windows touching at one position join, a gap of one position splits",
         "100\t1000\t0.01\n100\t1100\t0.01\n100\t1201\t0.01\n", 1, "950\t1150\n1151\t1251\n", ""},
        {"a window inside the island counts without moving its bounds", "1000\t1000\t0.01\n100\t1200\t0.01\n",
         2, "500\t1500\n", ""},
        {"a minimum count of 0 keeps every island", "100\t1000\t0.01\n100\t3000\t0.01\n", 0,
         "950\t1050\n2950\t3050\n", ""},
        {"equal centres keep file order and merge as one island", "100\t1000\t0.01\n300\t1000\t0.01\n", 2,
         "850\t1150\n", ""},
        // Centre and half size near the int limit: the end passes 2^31 - 1.
        {"bounds beyond the int range are written exactly",
         "2147483647\t2147483647\t0.01\n2147483647\t-2147483648\t0.01\n", 1,
         "-3221225471\t-1073741825\n1073741824\t3221225470\n", ""},
    };
    for (const MergeCase& c : cases) {
        SCOPED_TRACE(c.name);
        IslandCallingRun run;
        run.scratch.write("Euclidean-first.txt", c.scan);
        callFirstPhaseIslandsOnFiles(run.environment, c.overlapWindowCount, 0.05, "Euclidean-first.txt",
                    "Eu-first-Islands.txt");
        EXPECT_EQ(run.scratch.read("Eu-first-Islands.txt"), c.expectedIslands);
        EXPECT_EQ(run.out.str(), c.expectedOut);
    }
}

// Both the counting and the loading pass try to open the scan file, hence two equal messages. The
// call still goes on as with an empty table: the old islands must be gone, so that they cannot be
// mistaken for the result of this call.
TEST(CallFirstPhaseIslandsOnFiles, MissingScanFileIsReportedTwiceAndGivesAnEmptyIslandsFile)
{
    IslandCallingRun run;
    run.scratch.write("KL-first-Islands.txt", "400\t750\n");  // left by an earlier call
    callFirstPhaseIslandsOnFiles(run.environment, 1, 0.05, "KL-first.txt", "KL-first-Islands.txt");
    EXPECT_EQ(run.err.str(), "Unable to open KL-first.txt\nUnable to open KL-first.txt\n");
    // Existence is asserted apart from the content, so the empty text below stands for a file that
    // is there and empty.
    ASSERT_TRUE(run.scratch.exists("KL-first-Islands.txt"));
    EXPECT_EQ(run.scratch.read("KL-first-Islands.txt"), "");
    EXPECT_EQ(run.out.str(), noIslands);
}

// The second cut-off of 0.002 leaves only the rows with 0.0001 and 0.001, giving 550-750 and
// 2950-3050. That text is shorter than the first, so both appending and overwriting without
// truncation would show.
TEST(CallFirstPhaseIslandsOnFiles, EachCallRewritesTheIslandsFile)
{
    IslandCallingRun run;
    run.scratch.write("Absolute-first.txt", workedExample);
    callFirstPhaseIslandsOnFiles(run.environment, 1, 0.05, "Absolute-first.txt", "Ab-first-Islands.txt");
    ASSERT_EQ(run.scratch.read("Ab-first-Islands.txt"), "400\t750\n850\t2500\n2950\t3050\n");
    callFirstPhaseIslandsOnFiles(run.environment, 1, 0.002, "Absolute-first.txt", "Ab-first-Islands.txt");
    EXPECT_EQ(run.scratch.read("Ab-first-Islands.txt"), "550\t750\n2950\t3050\n");
    EXPECT_EQ(run.out.str(), "");
}

// Two cut-offs take the call down both paths: 0.05 yields islands to write, while 0.00001 lies
// below the smallest P-value of 0.0001 and yields none. The failure must come in either case.
TEST(CallFirstPhaseIslandsOnFiles, IslandsFileThatCannotBeWrittenEndsTheCallAndLeavesNoTemporaryFile)
{
    for (const double cutOffPValue : {0.05, 0.00001}) {
        SCOPED_TRACE(testing::Message() << "cut-off " << cutOffPValue);
        IslandCallingRun run;
        run.scratch.write("Absolute-first.txt", workedExample);
        // A directory under the output name makes the write fail, whatever the user's permissions,
        // since a file cannot take the place of a directory.
        std::filesystem::create_directory(run.scratch / "Ab.txt");
        EXPECT_THROW(callFirstPhaseIslandsOnFiles(run.environment, 1, cutOffPValue, "Absolute-first.txt", "Ab.txt"),
                     Failure);
        EXPECT_TRUE(std::filesystem::is_empty(run.scratch / "Ab.txt"));
        std::size_t files = 0;
        // The iterator does not descend, so the two expected entries are the scan file and the
        // directory Ab.txt itself; a temporary file beside them would make it three.
        for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(run.scratch.path())) ++files;
        EXPECT_EQ(files, 2u) << "a temporary file was left behind";
        EXPECT_EQ(run.out.str(), "");  // the call ended before it could say anything
    }
}

// Opening the output name for writing would follow the link and overwrite the target. The name
// must instead end up as a regular file of its own.
TEST(CallFirstPhaseIslandsOnFiles, ReplacesASymbolicLinkAndLeavesItsTargetAlone)
{
    IslandCallingRun run;
    run.scratch.write("Absolute-first.txt", workedExample);
    run.scratch.write("victim", "kept\n");
    std::filesystem::create_symlink(run.scratch / "victim", run.scratch / "Ab-first-Islands.txt");
    callFirstPhaseIslandsOnFiles(run.environment, 1, 0.05, "Absolute-first.txt", "Ab-first-Islands.txt");
    // This is also false when nothing exists under the name; the read that follows shows that the
    // islands file is there.
    EXPECT_FALSE(std::filesystem::is_symlink(run.scratch / "Ab-first-Islands.txt"));
    EXPECT_EQ(run.scratch.read("Ab-first-Islands.txt"), "400\t750\n850\t2500\n2950\t3050\n");
    EXPECT_EQ(run.scratch.read("victim"), "kept\n");
}

// Refinement rows: window size 101 at starts 1000, 1050 and 1200, so the
// centres end in .5 and each stored window covers the 101 scanned positions.
const std::string refinementScan =
    "101\t1100.5\t0.02\n"
    "101\t1050.5\t0.01\n"
    "101\t1250.5\t0.04";  // the last line has no line end

// Centres lose their .5 and 101 / 2 is 50, so the windows are 1050-1150, 1000-1100 and 1200-1300.
// The first two merge into 1000-1150, and 1200-1300 stays although it holds a single window: this
// entry takes no minimum count and behaves as with 1.
TEST(CallRefinementIslandsOnFiles, MergesHalfCentredWindowsAndOverwritesOnTheNextCall)
{
    IslandCallingRun run;
    run.scratch.write("Absolute-refinement.txt", refinementScan);
    callRefinementIslandsOnFiles(run.environment, 0.05, "Absolute-refinement.txt", "Ab-refinement-Islands.txt");
    EXPECT_EQ(run.scratch.read("Ab-refinement-Islands.txt"), "1000\t1150\n1200\t1300\n");

    // Only the row with 0.01 passes 0.015, so the island shrinks to that one window, 1000-1100.
    callRefinementIslandsOnFiles(run.environment, 0.015, "Absolute-refinement.txt", "Ab-refinement-Islands.txt");
    EXPECT_EQ(run.scratch.read("Ab-refinement-Islands.txt"), "1000\t1100\n");
    EXPECT_EQ(run.out.str(), "");

    // No row passes 0.001. The output stream was still empty after two calls, so the message found
    // below comes from this call alone.
    callRefinementIslandsOnFiles(run.environment, 0.001, "Absolute-refinement.txt", "Ab-refinement-Islands.txt");
    EXPECT_EQ(run.scratch.read("Ab-refinement-Islands.txt"), "");
    EXPECT_EQ(run.out.str(), noIslands);
    EXPECT_EQ(run.err.str(), "");
}

// Unlike in the first-phase test, no islands file exists beforehand, so its presence afterwards
// shows that the call creates one.
TEST(CallRefinementIslandsOnFiles, MissingScanFileIsReportedTwice)
{
    IslandCallingRun run;
    callRefinementIslandsOnFiles(run.environment, 0.05, "KL-refinement.txt", "KL-refinement-Islands.txt");
    EXPECT_EQ(run.err.str(), "Unable to open KL-refinement.txt\nUnable to open KL-refinement.txt\n");
    EXPECT_TRUE(run.scratch.exists("KL-refinement-Islands.txt"));
    EXPECT_EQ(run.scratch.read("KL-refinement-Islands.txt"), "");
    EXPECT_EQ(run.out.str(), noIslands);
}

// ---------------------------------------------------------------------------
// The dialogue's island calling on files against island calling in memory

std::vector<SignificantWindow> rowsOf(const std::string& scan)
{
    std::istringstream in(scan);
    std::vector<SignificantWindow> rows;
    // Rows are collected without looking at the cut-off, because callIslandsFromRows receives the
    // cut-off itself. The loop stops at the first row that cannot be read.
    for (SignificantWindow row; readScanWindow(in, row);) rows.push_back(row);
    return rows;
}

// The islands file the dialogue's island calling writes for these islands.
std::string islandsFileText(const std::vector<Island>& islands)
{
    std::string text;
    // An in-memory island keeps a start of 0, and only its written form becomes 1, so the same
    // replacement is made here before the texts are compared.
    for (const Island& island : islands)
        text +=
            std::to_string(island.start == 0 ? 1 : island.start) + "\t" + std::to_string(island.end) + "\n";
    return text;
}

// Each random table is run through both file-based entries and compared with callIslandsFromRows,
// so a change to the merge or the reading rule on one side only is caught here.
TEST(CallIslandsFromRows, GivesTheIslandsOfTheFileBasedCalls)
{
    std::mt19937 random{20240613};
    for (int round = 0; round < 300; ++round) {
        // Rows as a scan writes them: P-values of a few digits, centres (some
        // with halves, some near 0) out of order, many windows overlapping.
        std::string scan;
        const int rows = std::uniform_int_distribution<int>(0, 60)(random);
        for (int row = 0; row < rows; ++row) {
            // Each value is drawn in a statement of its own, which fixes the order of the draws;
            // several draws inside one expression could be evaluated in a different order by
            // another compiler.
            const int size = std::uniform_int_distribution<int>(1, 800)(random);
            // With sizes up to 800, centres below 400 can give starts that are negative or exactly
            // 0, the one start that is written differently.
            const int centre = std::uniform_int_distribution<int>(0, 6000)(random);
            const bool half = std::uniform_int_distribution<int>(0, 3)(random) == 0;
            const double pValue = std::uniform_int_distribution<int>(0, 1000)(random) / 10000.0;
            scan += std::to_string(size) + "\t" + std::to_string(centre) + (half ? ".5" : "") + "\t" +
                    formatDefault(pValue) + "\n";
        }
        // Cut-offs are multiples of 0.001 and P-values multiples of 0.0001 over the same range up
        // to 0.1, so ties occur: 50 / 10000.0 and 5 / 1000.0 are the same double, and such a row
        // must be kept by both sides.
        const double cutOff = std::uniform_int_distribution<int>(0, 100)(random) / 1000.0;
        const int overlap = std::uniform_int_distribution<int>(0, 4)(random);
        SCOPED_TRACE(testing::Message()
                     << "round " << round << ", cut-off " << cutOff << ", overlap " << overlap << "\n"
                     << scan);

        const std::vector<Island> inMemory = callIslandsFromRows(rowsOf(scan), cutOff, overlap);
        // A fresh run for each entry keeps its output stream and islands file apart from those of
        // the other, since both use the same file names.
        IslandCallingRun first;
        first.scratch.write("scan.txt", scan);
        callFirstPhaseIslandsOnFiles(first.environment, overlap, cutOff, "scan.txt", "islands.txt");
        // ASSERT rather than EXPECT leaves the test at the first round that differs, so the report
        // holds one failing table and not hundreds.
        ASSERT_EQ(first.scratch.read("islands.txt"), islandsFileText(inMemory));
        ASSERT_EQ(first.out.str(), inMemory.empty() ? noIslands : "");

        // The refinement entry has no minimum count to pass, so its in-memory counterpart is
        // called with 1 instead of the drawn overlap.
        const std::vector<Island> refined = callIslandsFromRows(rowsOf(scan), cutOff, 1);
        IslandCallingRun second;
        second.scratch.write("scan.txt", scan);
        callRefinementIslandsOnFiles(second.environment, cutOff, "scan.txt", "islands.txt");
        ASSERT_EQ(second.scratch.read("islands.txt"), islandsFileText(refined));
        ASSERT_EQ(second.out.str(), refined.empty() ? noIslands : "");
    }
}

}  // namespace
}  // namespace tarnevo
