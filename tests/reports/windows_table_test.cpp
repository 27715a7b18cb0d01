// windows.tsv and windows.bedgraph: every significant window in the table; in
// the bedGraph the refinement windows cut into non-overlapping pieces holding
// the largest -log10 P, checked against a letter-by-letter maximum, and kept in
// the order bedtools sorts to.
#include "reports/windows_table.hpp"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "reports/result_text.hpp"
#include "reports/sample_results.hpp"
#include "support/external_tool.hpp"
#include "support/scratch_directory.hpp"

namespace tarnevo {
namespace {

using testing_support::ScratchDirectory;

// Rows group by record in the order of the results, so chr2 precedes chr10, then by phase, then by
// start. The two chr2 windows starting at 1000 show how a tie falls: size 2000 comes before size
// 4000. A P value of exactly 0 is written as a plain 0.
TEST(WindowsTsv, HeaderThenEveryWindowInRecordOrderPhaseAndStart)
{
    EXPECT_EQ(windowsTsvText(testing_support::sampleResults()),
              "record\tphase\tsize\tstart\tend\tcentre\tp_value\n"
              "chr2\tfirst\t2000\t1000\t3000\t2000\t1e-04\n"
              "chr2\tfirst\t4000\t1000\t5000\t3000\t5e-04\n"
              "chr2\tfirst\t2000\t3000\t5000\t4000\t0.002\n"
              "chr2\tfirst\t2000\t9000\t11000\t10000\t0.01\n"
              "chr2\tfirst\t2000\t10000\t12000\t11000\t0.02\n"
              "chr2\trefined\t1000\t1500\t2500\t2000\t1e-09\n"
              "chr2\trefined\t1000\t2000\t3000\t2500\t1e-06\n"
              "chr2\trefined\t1000\t3500\t4500\t4000\t1e-05\n"
              "chr2\trefined\t1000\t15000\t16000\t15500\t1e-04\n"
              "chr10\tfirst\t3000\t0\t3000\t1500\t0\n"
              "chr10\trefined\t1000\t200\t1200\t700\t1e-12\n"
              "chr10\trefined\t1000\t1500\t2500\t2000\t1e-08\n"
              "tiny\tfirst\t190\t10\t200\t105\t0.04\n");
}

TEST(WindowsTsv, WithEvidenceEachWindowNamesItsIslandAndItsConfidence)
{
    GenomeResults results = testing_support::sampleResults();
    // Numbering comes before the removal below. The tiny island is the last of its phase, so
    // taking it out leaves a gap in no other id.
    numberIslands(results);
    // The window of the tiny record is left without an island.
    std::erase_if(results.islands, [](const IslandResult& island) { return island.record == "tiny"; });
    // The confidence word depends on the phase alone, so a window matched to an island of the
    // other phase would show the wrong word even where the coordinates overlap.
    for (IslandResult& island : results.islands) {
        island.evidence.present = true;
        island.evidence.confidence = island.phase == ScanPhase::first ? "medium" : "high";
    }
    std::istringstream lines(windowsTsvText(results));
    // Two first-phase windows of chr2 start at 1000 and share a key; the later row, of size 4000,
    // is the one kept. Both lie in the same island, so the lookup below holds for either.
    std::map<std::string, std::string> lastColumns;  // record, phase, start -> island, confidence
    std::string line;
    std::getline(lines, line);
    EXPECT_EQ(line, "record\tphase\tsize\tstart\tend\tcentre\tp_value\tisland\tconfidence");
    for (; std::getline(lines, line);) {
        std::vector<std::string> fields;
        std::istringstream cells(line);
        // Splitting with getline yields no field after a trailing tab, so an empty last cell would
        // give eight fields. The count of nine therefore also shows that a missing value is
        // written as a visible mark.
        for (std::string cell; std::getline(cells, cell, '\t');) fields.push_back(cell);
        ASSERT_EQ(fields.size(), 9u) << line;
        lastColumns[fields[0] + ' ' + fields[1] + ' ' + fields[3]] = fields[7] + ' ' + fields[8];
    }
    // Each window lies in the island of its record and phase that it overlaps.
    const auto idOf = [&](const std::string& record, ScanPhase phase, std::int64_t start) {
        for (const IslandResult& island : results.islands)
            if (island.record == record && island.phase == phase && island.start == start) return island.id;
        // A question mark matches no id, so a start that names no island fails the comparison. The
        // explicit std::string keeps both returns of the lambda the same type, which its deduced
        // return type needs.
        return std::string("?");
    };
    EXPECT_EQ(lastColumns["chr2 first 1000"], idOf("chr2", ScanPhase::first, 1000) + " medium");
    // This window starts at 10000 but its island at 9000, so the match must go by overlap and not
    // by equal starts. The refined window at 3500 likewise belongs to the island starting at 1500.
    EXPECT_EQ(lastColumns["chr2 first 10000"], idOf("chr2", ScanPhase::first, 9000) + " medium");
    EXPECT_EQ(lastColumns["chr2 refined 3500"], idOf("chr2", ScanPhase::refinement, 1500) + " high");
    EXPECT_EQ(lastColumns["chr10 refined 1500"], idOf("chr10", ScanPhase::refinement, 200) + " high");
    // A window outside every island of its phase: none.
    EXPECT_EQ(lastColumns["tiny first 10"], ". .");
}

// Records are in text order here, chr10 before chr2, unlike the table. The chr2 windows 1500-2500
// (1e-09) and 2000-3000 (1e-06) share 2000-2500, where 9 beats 6: the first piece keeps its full
// length and the second is cut to 2500-3000. First-phase windows add nothing, so tiny is absent.
TEST(WindowsBedGraph, TrackLineThenTheLargestValueOfOverlappingWindows)
{
    EXPECT_EQ(
        windowsBedGraphText(testing_support::sampleResults()),
        "track type=bedGraph name=\"tarnevo refinement\" description=\"Sample <genome> & co: -log10 P of the "
        "refinement windows, largest where windows overlap\"\n"
        "chr10\t200\t1200\t12.0000\n"
        "chr10\t1500\t2500\t8.0000\n"
        "chr2\t1500\t2500\t9.0000\n"
        "chr2\t2500\t3000\t6.0000\n"
        "chr2\t3500\t4500\t5.0000\n"
        "chr2\t15000\t16000\t4.0000\n");
}

TEST(WindowsBedGraph, WithoutRefinementOnlyTheTrackLine)
{
    GenomeResults results = testing_support::sampleResults();
    results.refined = false;
    std::erase_if(results.windows, [](const WindowResult& w) { return w.phase == ScanPhase::refinement; });
    const std::string text = windowsBedGraphText(results);
    // The first newline must be the last character, which leaves room for one line only. On empty
    // text both sides would equal npos and this would pass, so the prefix check below is needed as
    // well.
    EXPECT_EQ(text.find('\n'), text.size() - 1) << text;
    EXPECT_EQ(text.rfind("track type=bedGraph ", 0), 0u);
}

// The value of every letter of a record, from the bedGraph lines and from the
// windows directly: the largest -log10 P among the windows covering it.
TEST(WindowsBedGraph, PiecesMatchTheLetterByLetterMaximumAndNeverOverlap)
{
    // A fixed seed makes a failing trial repeat on the same standard library.
    std::mt19937 random(7);
    for (int trial = 0; trial < 40; ++trial) {
        GenomeResults results;
        results.refined = true;
        results.records = {{"r", 600, 0.5, {}}};
        // The largest start, 560, plus the largest length, 40, gives 600, the record length, so no
        // window runs past the vectors indexed below.
        std::uniform_int_distribution<int> start(0, 560);
        std::uniform_int_distribution<int> length(1, 40);
        std::uniform_int_distribution<int> exponent(1, 6);  // few values, so ties and equal neighbours occur
        // Counts run from 1 to 15 and start over, so sparse and crowded records both occur.
        const int count = 1 + trial % 15;
        for (int i = 0; i < count; ++i) {
            // The start is kept because the end is computed from it. Windows are added in random
            // order, so the writer can't rely on sorted input.
            const int s = start(random);
            results.windows.push_back(
                {"r", ScanPhase::refinement, 0, s, s + length(random), 0, std::pow(10.0, -exponent(random))});
        }
        // An empty string marks a letter that no window covers.
        std::vector<std::string> expected(600);
        for (int position = 0; position < 600; ++position) {
            // Every P value here is at most 0.1, so its -log10 is at least 1 and -1 can only mean
            // uncovered.
            double best = -1;
            for (const WindowResult& window : results.windows)
                if (window.start <= position && position < window.end)
                    best = std::max(best, minusLog10(window.pValue));
            // Formatting to four decimals as in the file lets the comparison be on text, with no
            // tolerance.
            if (best >= 0) expected[position] = formatFixed(best, 4);
        }
        std::vector<std::string> written(600);
        std::istringstream lines(windowsBedGraphText(results));
        std::string line;
        std::getline(lines, line);  // track line
        // Starting at -1 lets a first piece at 0 pass the order check without counting as a
        // neighbour of an earlier one.
        std::int64_t previousEnd = -1;
        std::string previousValue;
        while (std::getline(lines, line)) {
            std::istringstream fields(line);
            std::string record, value;
            std::int64_t from = 0, to = 0;
            fields >> record >> from >> to >> value;
            ASSERT_LT(from, to) << line;
            // Without this check an overlap could go unseen, since a later piece would simply
            // overwrite the letters of an earlier one in written.
            ASSERT_GE(from, previousEnd) << "overlap or out of order at " << line;
            // Touching pieces must differ in value, while equal values with a gap between them are
            // allowed.
            EXPECT_FALSE(from == previousEnd && value == previousValue)
                << "unjoined equal neighbours at " << line;
            for (std::int64_t p = from; p < to; ++p) written[p] = value;
            previousEnd = to;
            previousValue = value;
        }
        // Comparing whole vectors catches letters left out and letters covered by no window, as
        // well as wrong values.
        EXPECT_EQ(written, expected) << "trial " << trial;
    }
}

TEST(WindowsBedGraph, BedtoolsSortLeavesItUnchanged)
{
    TARNEVO_REQUIRE_TOOL("bedtools");
    ScratchDirectory scratch;
    scratch.write("windows.bedgraph", windowsBedGraphText(testing_support::sampleResults()));
    // The -header option makes bedtools repeat the track line, without which the output could not
    // equal the file. The sample lists chr2 before chr10, so the writer's own ordering of records
    // is put to the test.
    const auto run = testing_support::runTool(
        {"bedtools", "sort", "-header", "-i", (scratch / "windows.bedgraph").string()}, scratch.path());
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, scratch.read("windows.bedgraph"));
}

}  // namespace
}  // namespace tarnevo
