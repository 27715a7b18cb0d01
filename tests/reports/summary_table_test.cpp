/*
 * Checks the summary table from the single line up to a whole folder of genomes. Rows are
 * formatted to tab-separated text and parsed back, and bad rows and bad lines must fail with a
 * message that names the place and the column. Whole tables are then read from disk, in the
 * current layout and in two older ones with fewer columns. The last groups of tests gather tables
 * from several folders with their report paths rewritten, and keep a folder's own table in step
 * with its genome folders. Tests that touch the disk work in a scratch directory of their own, and
 * most expected tables are built with formatSummaryRow, so they lean on the format tests that come
 * first.
 */
#include "reports/summary_table.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <span>
#include <string>
#include <vector>

#include "core/failure.hpp"
#include "reports/summary_index.hpp"
#include "reports/sample_summary.hpp"
#include "support/scratch_directory.hpp"

namespace tarnevo {
namespace {

using testing::HasSubstr;
using testing::StartsWith;
using testing_support::ScratchDirectory;

// The header text carries no line end of its own, and a table whose last line lacks one is refused
// as cut short, so it is added here once for all tests.
const std::string header = std::string(summaryHeader) + "\n";
// The later columns of a row that records none of them: up to the relatives,
// then those after them.
const std::string unrecordedToRelatives = "\tNA\t.\tNA\tNA\tNA\tNA\tNA\tNA\tNA\tNA\tNA\tNA\tNA";
// These five columns follow the relatives. With the 11 leading columns and the 13 of
// unrecordedToRelatives, the last of which is the relatives column itself, a full line has 11 + 13
// + 5 = 29 columns.
const std::string unrecordedAfterRelatives = "\tNA\tNA\tNA\tNA\tNA";
const std::string unrecorded = unrecordedToRelatives + unrecordedAfterRelatives;

using testing_support::failureOf;
using testing_support::sampleRow;

// The line is the whole expected text, including its line end, and is compared exactly.
struct FormatCase {
    SummaryRow row;
    std::string line;
};

// The braces fill only the first eleven fields of a row. The later ones keep their defaults, which
// must come out as "NA", or as "." for the run column, and that is what the appended unrecorded
// text checks.
TEST(FormatSummaryRow, WritesEveryColumnFixedDecimalsAndADashForNoRefinement)
{
    const FormatCase cases[] = {
        {sampleRow(),
         "ecoli\t2\t4641652\t0.5079\t7\t123456\t5\t98000\t20240917\t12.345\tecoli/report.html" + unrecorded + "\n"},
        // The fraction is rounded to four decimals, the seconds to three.
        {{"g", 1, 10, 0.123456, 0, 0, 0, 0, 0, 0.00049, "g/report.html"},
         "g\t1\t10\t0.1235\t0\t0\t0\t0\t0\t0.000\tg/report.html" + unrecorded + "\n"},
        {{"g", 1, 10, 1, 0, 0, 0, 0, 0, 7200, "report.html"},
         "g\t1\t10\t1.0000\t0\t0\t0\t0\t0\t7200.000\treport.html" + unrecorded + "\n"},
        // Beyond the int range, and the largest seed.
        {{"big", 1, 9000000000000LL, 0, 3, 5000000000LL, notRefined, notRefined, 4294967295u, 1.5,
          "big/report.html"},
         "big\t1\t9000000000000\t0.0000\t3\t5000000000\t-\t-\t4294967295\t1.500\tbig/report.html" + unrecorded + "\n"},
        // Names are written as they are, blanks and markup included.
        {{"my <genome>", 1, 5, 0.4, 0, 0, 0, 0, 1, 1, "my <genome>/report.html"},
         "my <genome>\t1\t5\t0.4000\t0\t0\t0\t0\t1\t1.000\tmy <genome>/report.html" + unrecorded + "\n"},
    };
    for (const FormatCase& c : cases) EXPECT_EQ(formatSummaryRow(c.row), c.line);
}

// A round trip gives back an equal row only when the values fit the written decimals: four for the
// GC fraction, three for the seconds. 0.25 and 86400.125 do, while 0.00049 seconds would be
// written as 0.000 and come back as 0.
TEST(FormatSummaryRow, ReadsBackWhatItWrites)
{
    const SummaryRow rows[] = {
        sampleRow(),
        {"unrefined", 1, 50000, 0.25, 1, 5000, notRefined, notRefined, 0, 0.5, "report.html"},
        {"x.1", 100, 9000000000000LL, 1, 0, 0, 0, 0, 4294967295u, 86400.125, "a/b/report.html"},
    };
    for (const SummaryRow& row : rows) {
        // formatSummaryRow ends its text with a line end, but parseSummaryRow takes a bare line.
        // Left in place, the line end would count as part of the last column.
        std::string line = formatSummaryRow(row);
        line.pop_back();  // the line end
        EXPECT_EQ(parseSummaryRow(line, "here"), row) << line;
    }
}

// The message is a fragment looked for anywhere in the failure text, so a case can pin just the
// words that tell it apart from the others.
struct BadRowCase {
    SummaryRow row;
    std::string message;
};

// The writer applies the reader's rules before it gives out a line. A tab in a genome name would
// shift each later column by one, and a line end in a path would split the row in two, so both are
// refused rather than written.
TEST(FormatSummaryRow, RefusesRowsThatCouldNotBeReadBack)
{
    // Starts from a valid row and changes one field in a copy, so a failure can only come from
    // that change. The cases stay independent because the sample is made afresh each time.
    auto with = [](auto change) {
        SummaryRow row = sampleRow();
        change(row);
        return row;
    };
    // The two refinement fields must agree: a row marked notRefined that still has 98000 letters
    // contradicts itself. NaN needs a case of its own because it is neither below 0 nor above 1,
    // so a range check made of those two comparisons would let it through.
    const BadRowCase cases[] = {
        {with([](SummaryRow& r) { r.genome = ""; }), "genome name; it is empty"},
        {with([](SummaryRow& r) { r.genome = "a\tb"; }), "\"a\tb\" holds a tab"},
        {with([](SummaryRow& r) { r.report = "x\n"; }), "holds a tab or a line end"},
        {with([](SummaryRow& r) { r.report = ""; }), "report path; it is empty"},
        {with([](SummaryRow& r) { r.letters = -1; }),
         "number of letters of genome \"ecoli\" must be 0 or more, not -1"},
        {with([](SummaryRow& r) { r.firstIslands = -2; }), "first-phase islands"},
        {with([](SummaryRow& r) { r.refinedIslandBases = -5; }), "letters of the refined islands"},
        {with([](SummaryRow& r) { r.refinedIslands = notRefined; }), "was not refined but has 98000 letters"},
        {with([](SummaryRow& r) { r.gcFraction = 1.5; }),
         "GC fraction of genome \"ecoli\" must be from 0 to 1"},
        {with([](SummaryRow& r) { r.gcFraction = std::numeric_limits<double>::quiet_NaN(); }), "GC fraction"},
        {with([](SummaryRow& r) { r.seconds = -1; }), "seconds of genome"},
        {with([](SummaryRow& r) { r.seconds = std::numeric_limits<double>::infinity(); }),
         "seconds of genome"},
    };
    for (const BadRowCase& c : cases) {
        const Failure failure = failureOf([&] { formatSummaryRow(c.row); });
        EXPECT_THAT(failure.what(), HasSubstr(c.message));
        EXPECT_EQ(failure.status(), runFailedStatus);
    }
}

// Shared by the tests of the different column layouts. The message leaves out the place, which
// those tests choose themselves when they call the parser.
struct BadLineCase {
    std::string line;
    std::string message;  // after the place
};

TEST(ParseSummaryRow, NamesThePlaceTheColumnAndWhatItMustBe)
{
    // Eleven columns, the earliest layout. The values are those of sampleRow, so the text and the
    // row can be compared directly.
    const std::string good =
        "ecoli\t2\t4641652\t0.5079\t7\t123456\t5\t98000\t20240917\t12.345\tecoli/report.html";
    // The unchanged line must parse first. If it did not, the bad lines below, which are built
    // like it, could fail for a reason other than the one they are meant to show.
    ASSERT_EQ(parseSummaryRow(good, "here", SummaryLayout::earliest), sampleRow());
    // An empty line counts as one column, since splitting empty text leaves one empty field.
    // Numbers are read strictly: a sign or a leading blank is refused, though common conversion
    // functions accept both. 4294967296 is one more than the largest 32-bit seed, and 3000000000
    // islands exceed an int. When just one refinement column holds "-", the message names the
    // column with the number: letters of 9 beside "-" are blamed on refined_island_bases, islands
    // of 5 on refined_islands.
    const BadLineCase cases[] = {
        {"ecoli\t2\t4641652", "3 tab-separated columns; expected 11"},
        {good + "\textra", "12 tab-separated columns; expected 11"},
        {"", "1 tab-separated columns; expected 11"},
        {"\t2\t4641652\t0.5\t7\t1\t5\t9\t1\t1\tr", "the genome column holds \"\"; expected a name"},
        {"e\t2\t4641652\t0.5\t7\t1\t5\t9\t1\t1\t", "the report column holds \"\"; expected a name"},
        {"e\t2\t46416x2\t0.5\t7\t1\t5\t9\t1\t1\tr",
         "the letters column holds \"46416x2\"; expected a whole number from 0"},
        {"e\t-2\t4641652\t0.5\t7\t1\t5\t9\t1\t1\tr", "the records column holds \"-2\""},
        {"e\t+2\t4641652\t0.5\t7\t1\t5\t9\t1\t1\tr", "the records column holds \"+2\""},
        {"e\t 2\t4641652\t0.5\t7\t1\t5\t9\t1\t1\tr", "the records column holds \" 2\""},
        {"e\t2\t\t0.5\t7\t1\t5\t9\t1\t1\tr", "the letters column holds \"\""},
        {"e\t2\t10\t1.5\t7\t1\t5\t9\t1\t1\tr",
         "the gc_fraction column holds \"1.5\"; expected a decimal number from 0 to 1"},
        {"e\t2\t10\tnan\t7\t1\t5\t9\t1\t1\tr", "the gc_fraction column holds \"nan\""},
        {"e\t2\t10\t0.5\t7\t1\t5\t9\t4294967296\t1\tr",
         "the seed column holds \"4294967296\"; expected a whole number from 0 to 4294967295"},
        {"e\t2\t10\t0.5\t7\t1\t5\t9\t1\t-0.5\tr",
         "the seconds column holds \"-0.5\"; expected a decimal number of 0 or more"},
        {"e\t2\t10\t0.5\t7\t1\t5\t9\t1\tinf\tr", "the seconds column holds \"inf\""},
        {"e\t2\t10\t0.5\t7\t1\t-\t9\t1\t1\tr", "the refined_island_bases column holds \"9\"; expected \"-\""},
        {"e\t2\t10\t0.5\t7\t1\t5\t-\t1\t1\tr", "the refined_islands column holds \"5\"; expected \"-\""},
        {"e\t2\t10\t0.5\t7\t1\t5\t9x\t1\t1\tr", "the refined_island_bases column holds \"9x\""},
        {"e\t2\t10\t0.5\t3000000000\t1\t5\t9\t1\t1\tr", "the first_islands column holds \"3000000000\""},
    };
    // The place is only text that the parser puts in front of its message, so no file of that name
    // has to exist.
    for (const BadLineCase& c : cases) {
        // Rows of an earlier version's table: eleven columns.
        const Failure failure = failureOf([&] { parseSummaryRow(c.line, "runs/summary.tsv:4", SummaryLayout::earliest); });
        EXPECT_THAT(failure.what(), StartsWith("runs/summary.tsv:4: ")) << c.line;
        EXPECT_THAT(failure.what(), HasSubstr(c.message)) << c.line;
        EXPECT_EQ(failure.status(), runFailedStatus);
    }
}

TEST(ParseSummaryRow, ReadsADashInBothRefinementColumnsAsNotRefined)
{
    // The dash stands for "not refined", which is a different thing from a refinement that found 0
    // islands. The first-phase counts beside it are still read as numbers.
    const SummaryRow row = parseSummaryRow("e\t1\t10\t0.5\t2\t30\t-\t-\t1\t1\tr", "here", SummaryLayout::earliest);
    EXPECT_EQ(row.refinedIslands, notRefined);
    EXPECT_EQ(row.refinedIslandBases, notRefined);
    EXPECT_EQ(row.firstIslands, 2);
    EXPECT_EQ(row.firstIslandBases, 30);
}

// The columns of the version before the relatives: the run's settings, each
// read back strictly.
TEST(ParseSummaryRow, ReadsTheSettingsColumns)
{
    // The settings layout has these 11 columns followed by 12 settings, 23 in all.
    const std::string earlier = "ecoli\t2\t4641652\t0.5079\t7\t123456\t5\t98000\t20240917\t12.345\tecoli/report.html";
    // The length is one more than the letters column, 4641653 against 4641652, so a parser that
    // mixed up the two columns would be noticed.
    const std::string settings = "\t4641653\truns/a\t4\t4\t5000\t5000\t2500\t30\t0.1\t-\t0.01\tempirical";
    SummaryRow expected = sampleRow();
    // The settings are kept as text rather than as numbers. That lets a field hold "NA" or "-" and
    // lets a value such as "0.1" be written back exactly as it was read.
    expected.length = "4641653";
    expected.run = "runs/a";
    expected.measure = "4", expected.k = "4", expected.window = "5000", expected.increment = "5000";
    expected.step = "2500", expected.samples = "30", expected.fdr = "0.1", expected.cutoff = "-";
    expected.refineCutoff = "0.01", expected.nullModel = "empirical";
    EXPECT_EQ(parseSummaryRow(earlier + settings, "here", SummaryLayout::settings), expected);
    // The writer knows only the current layout. A row read from 23 columns therefore gains a sixth
    // group of defaults on the way out: NA for the relatives and for the five columns after them.
    EXPECT_EQ(formatSummaryRow(expected), earlier + settings + "\tNA" + unrecordedAfterRelatives + "\n");
    // A full line whose later columns are all unrecorded reads as a row with those fields
    // untouched, so "NA" and "." are the defaults in both directions.
    EXPECT_EQ(parseSummaryRow(earlier + unrecorded, "here"), sampleRow());

    // The caller states the layout and the parser does not guess it from the number of columns, so
    // a line of 11 that is valid as the earliest layout is refused here. The other cases spoil one
    // setting each and leave the rest valid, so the message must name that very column.
    const BadLineCase cases[] = {
        {earlier, "11 tab-separated columns; expected 23"},
        {earlier + settings + "\tx", "24 tab-separated columns; expected 23"},
        {earlier + "\t-1\truns/a\t4\t4\t5000\t5000\t2500\t30\t0.1\t-\t0.01\tempirical",
         "the length column holds \"-1\"; expected NA or a whole number of 0 or more"},
        {earlier + "\t1\t\t4\t4\t5000\t5000\t2500\t30\t0.1\t-\t0.01\tempirical", "the run column holds \"\""},
        {earlier + "\t1\tr\t7\t4\t5000\t5000\t2500\t30\t0.1\t-\t0.01\tempirical",
         "the measure column holds \"7\"; expected NA or a whole number from 1 to 6"},
        {earlier + "\t1\tr\t4\t8\t5000\t5000\t2500\t30\t0.1\t-\t0.01\tempirical", "the k column holds \"8\""},
        {earlier + "\t1\tr\t4\t4\t5e3\t5000\t2500\t30\t0.1\t-\t0.01\tempirical", "the window column holds \"5e3\""},
        {earlier + "\t1\tr\t4\t4\t5000\t5000\t2500\t30\t1.5\t-\t0.01\tempirical",
         "the fdr column holds \"1.5\"; expected NA, - or a number from 0 to 1"},
        {earlier + "\t1\tr\t4\t4\t5000\t5000\t2500\t30\t0.1\t-\tnan\tempirical", "the refine_cutoff column holds \"nan\""},
        {earlier + "\t1\tr\t4\t4\t5000\t5000\t2500\t30\t0.1\t-\t0.01\tflat",
         "the null_model column holds \"flat\"; expected NA, empirical, median or none"},
    };
    for (const BadLineCase& c : cases)
        EXPECT_THAT(failureOf([&] { parseSummaryRow(c.line, "here", SummaryLayout::settings); }).what(),
                    HasSubstr(c.message))
            << c.line;
    // A row filled in by code passes the same check as a line read from a file, so an unknown null
    // model never reaches the table.
    SummaryRow bad = expected;
    bad.nullModel = "flat";
    EXPECT_THAT(failureOf([&] { formatSummaryRow(bad); }).what(), HasSubstr("null_model \"flat\""));
}

// The relatives column: each relative's file as given and its SHA-256, the
// letters that would end an entry escaped; "-" for a run without relatives.
TEST(SummaryRelatives, AreWrittenByNameAndShaAndReadBack)
{
    // Both are well-formed SHA-256 texts, 64 lowercase hexadecimal digits, but they differ, so a
    // swap between two relatives would show.
    const std::string a(64, 'a'), b = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";
    struct Case {
        std::vector<SummaryRelative> relatives;
        std::string column;
    };
    // A comma parts the entries and "=" parts a name from its SHA, so both are escaped inside a
    // name, as is the tab that parts columns. The percent sign must be escaped too, or a name that
    // really contains "%2C" could not be told from an escaped comma. "a,b=c%d" followed by a tab
    // and "e" thus becomes "a%2Cb%3Dc%25d%09e".
    const Case cases[] = {
        {{}, "-"},
        {{{"rel/COL.fna.gz", a}}, "rel/COL.fna.gz=" + a},
        {{{"COL.fna", a}, {"RF122.fna", b}}, "COL.fna=" + a + ",RF122.fna=" + b},
        {{{"a,b=c%d\te", a}}, "a%2Cb%3Dc%25d%09e=" + a},
    };
    const std::string earlier = "ecoli\t2\t4641652\t0.5079\t7\t123456\t5\t98000\t20240917\t12.345\tecoli/report.html";
    for (const Case& c : cases) {
        EXPECT_EQ(relativesColumn(c.relatives), c.column);
        SummaryRow row = sampleRow();
        // The row holds the finished column text, not the list of relatives, so relativesColumn
        // has to be called before the row is written.
        row.relatives = c.column;
        const std::string line = formatSummaryRow(row);
        // Cutting two characters removes the final "NA" but leaves the tab before it, so the
        // relatives text drops into its own column.
        EXPECT_EQ(line, earlier + unrecordedToRelatives.substr(0, unrecordedToRelatives.size() - 2) + c.column +
                            unrecordedAfterRelatives + "\n");
        EXPECT_EQ(parseSummaryRow(line.substr(0, line.size() - 1), "here"), row);
    }
    // The SHA is checked while the column is built, and the message names the relative it belongs
    // to, which helps when a run has several.
    EXPECT_THAT(failureOf([&] { relativesColumn(std::vector<SummaryRelative>{{"COL.fna", "abc"}}); }).what(),
                HasSubstr("SHA-256 \"abc\" of relative COL.fna"));
    // An empty column is not the same as "-" and is refused. The others lack a SHA, have 63 digits
    // instead of 64, have no name, end in a comma that opens an entry with nothing in it, or use
    // capital digits where only lowercase is accepted.
    const std::string bad[] = {"", "x", "COL.fna", "COL.fna=" + a.substr(1), "=" + a, "COL.fna=" + a + ",",
                               "COL.fna=" + std::string(64, 'A')};
    for (const std::string& column : bad)
        EXPECT_THAT(failureOf([&] {
                        parseSummaryRow(earlier + unrecordedToRelatives.substr(0, unrecordedToRelatives.size() - 2) +
                                            column + unrecordedAfterRelatives,
                                        "here");
                    })
                        .what(),
                    HasSubstr("the relatives column holds \"" + column + "\"; expected NA, - or NAME=SHA256"))
            << column;
}

// The columns after the relatives: replicates, null windows, extend,
// replicons and evidence, written and read back, each read strictly.
TEST(SummaryRunColumns, AreWrittenAndReadBackAndRefusedWhenBad)
{
    const std::string earlier = "ecoli\t2\t4641652\t0.5079\t7\t123456\t5\t98000\t20240917\t12.345\tecoli/report.html";
    // Everything up to and including the relatives column, which is "-" here, so that each case
    // has to spell out only the five columns under test.
    const std::string toRelatives = unrecordedToRelatives.substr(0, unrecordedToRelatives.size() - 2) + "-";
    struct Case {
        std::string replicates, nullWindows, extend, replicons, evidence;
    };
    // Between them these use each replicon mode, both extremes of the evidence column, and the
    // dash where it is allowed. An extend of "0" is a number in range and is kept apart from "-".
    // The last case shows that the columns may stay unrecorded even when the relatives are known.
    const Case good[] = {
        {"3", "2000", "0.1", "auto", "score+trna+rrna+mobility"},
        {"1", "-", "-", "each", "none"},
        {"5", "10", "0.05", "pool", "composition+trna+rrna"},
        {"1", "2000", "0.1", "auto", "composition"},
        {"2", "2000", "0", "auto", "score+mobility"},
        {"NA", "NA", "NA", "NA", "NA"},
    };
    for (const Case& c : good) {
        SummaryRow row = sampleRow();
        row.relatives = "-";
        row.replicates = c.replicates, row.nullWindows = c.nullWindows, row.extend = c.extend;
        row.replicons = c.replicons, row.evidence = c.evidence;
        const std::string line = formatSummaryRow(row);
        EXPECT_EQ(line, earlier + toRelatives + "\t" + c.replicates + "\t" + c.nullWindows + "\t" + c.extend + "\t" +
                            c.replicons + "\t" + c.evidence + "\n");
        EXPECT_EQ(parseSummaryRow(line.substr(0, line.size() - 1), "here"), row) << line;
    }
    // The dash is not allowed everywhere: null_windows and extend take it, replicates does not.
    // Evidence is either "none" alone or starts with score or composition, after which trna, rrna
    // and mobility may follow in that order, each at most once. So "score+rrna+trna" is refused
    // for its order alone. The last case leaves out one column: 24 up to the relatives plus 4
    // makes 28.
    const BadLineCase bad[] = {
        {"\t0\t-\t-\tauto\tnone", "the replicates column holds \"0\"; expected NA or a whole number of 1 or more"},
        {"\t-\t-\t-\tauto\tnone", "the replicates column holds \"-\""},
        {"\t1\t0\t-\tauto\tnone", "the null_windows column holds \"0\"; expected NA, - or a whole number of 1"},
        {"\t1\tmany\t-\tauto\tnone", "the null_windows column holds \"many\""},
        {"\t1\t-\t2\tauto\tnone", "the extend column holds \"2\"; expected NA, - or a number from 0 to 1"},
        {"\t1\t-\t-\tplasmids\tnone", "the replicons column holds \"plasmids\"; expected NA, auto, pool or each"},
        {"\t1\t-\t-\tauto\t", "the evidence column holds \"\"; expected NA, none, or score or composition"},
        {"\t1\t-\t-\tauto\tnone+trna", "the evidence column holds \"none+trna\""},
        {"\t1\t-\t-\tauto\tscore+rrna+trna", "the evidence column holds \"score+rrna+trna\""},
        {"\t1\t-\t-\tauto\tscore+trna+trna", "the evidence column holds \"score+trna+trna\""},
        {"\t1\t-\t-\tauto\tscore+", "the evidence column holds \"score+\""},
        {"\t1\t-\t-\tauto\ttrna", "the evidence column holds \"trna\""},
        {"\t1\t-\t-\tauto", "28 tab-separated columns; expected 29"},
    };
    for (const BadLineCase& c : bad)
        EXPECT_THAT(failureOf([&] { parseSummaryRow(earlier + toRelatives + c.line, "here"); }).what(),
                    HasSubstr(c.message))
            << c.line;
    // The evidence is free text in the row, so the writer has to refuse what the parser would not
    // accept.
    SummaryRow refused = sampleRow();
    refused.evidence = "everything";
    EXPECT_THAT(failureOf([&] { formatSummaryRow(refused); }).what(), HasSubstr("evidence \"everything\""));
}

// The evidence column of what the results say was done.
TEST(SummaryRunColumns, NameHowTheIslandsWereCalledAndWhatWasSearched)
{
    // Pairs the flags that describe a run with the text they must turn into.
    struct Case {
        SummaryEvidence evidence;
        std::string column;
    };
    // The enabled flag is decided first: with it off the answer is "none", even though the first
    // case sets two other flags. With it on, the text starts with "score" or "composition"
    // depending on scoredCalls, and each search that was made adds its name in a fixed order.
    const Case cases[] = {
        {{.enabled = false, .scoredCalls = true, .transferRna = true}, "none"},
        {{.enabled = true}, "composition"},
        {{.enabled = true, .scoredCalls = true, .transferRna = true, .ribosomalRna = true, .mobility = true},
         "score+trna+rrna+mobility"},
        {{.enabled = true, .transferRna = true, .ribosomalRna = true}, "composition+trna+rrna"},
        {{.enabled = true, .scoredCalls = true, .mobility = true}, "score+mobility"},
        {{.enabled = true, .ribosomalRna = true}, "composition+rrna"},
    };
    // Writing and parsing the text as well shows that evidenceColumn and the strict check of the
    // column agree. A name or an order that only one of them knew would fail here.
    for (const Case& c : cases) {
        EXPECT_EQ(evidenceColumn(c.evidence), c.column);
        SummaryRow row = sampleRow();
        row.evidence = evidenceColumn(c.evidence);
        const std::string line = formatSummaryRow(row);
        EXPECT_EQ(parseSummaryRow(line.substr(0, line.size() - 1), "here").evidence, c.column);
    }
}

// A table of the version before the relatives column is read with its
// relatives NA, and the rows replaced into it make it a table of this version.
TEST(ReadSummaryTable, ReadsTheTablesOfTheVersionBeforeTheRelatives)
{
    const ScratchDirectory directory;
    // A line of 23 columns written out by hand, because formatSummaryRow can no longer produce
    // this layout.
    const std::string row = "a\t1\t10\t0.5000\t0\t0\t-\t-\t3\t0.250\ta/report.html\t10\t.\t4\t4\t5000\t5000\t2500"
                            "\t30\t0.5\t-\t-\tempirical\n";
    directory.write("summary.tsv", std::string(settingsSummaryHeader) + "\n" + row);
    // The run is not set because the line holds "." there, which is also the default. The
    // relatives and the columns after them stay at their defaults for want of anything to read.
    SummaryRow a = {"a", 1, 10, 0.5, 0, 0, notRefined, notRefined, 3, 0.25, "a/report.html"};
    a.length = "10", a.measure = "4", a.k = "4", a.window = "5000", a.increment = "5000", a.step = "2500";
    a.samples = "30", a.fdr = "0.5", a.cutoff = "-", a.refineCutoff = "-", a.nullModel = "empirical";
    // No layout is passed in: the table reader takes it from the header line of the file.
    EXPECT_EQ(readSummaryTable(directory / "summary.tsv"), std::vector<SummaryRow>{a});
    // Replacing a row drops the rows whose report no longer exists. Without this file, row a would
    // disappear from the new table instead of being carried over.
    std::filesystem::create_directories(directory / "a");
    directory.write("a/report.html", "");
    SummaryRow b = sampleRow("b", "b/report.html");
    b.relatives = "-";
    const Folder folder = openFolder(directory.path());
    ASSERT_TRUE(folder);
    // The whole table is written anew rather than appended to, so the old row comes out with all
    // 29 columns under the current header. Lines of two different widths never share a table.
    replaceSummaryRow(folder, b);
    EXPECT_EQ(directory.read("summary.tsv"), header + formatSummaryRow(a) + formatSummaryRow(b));
    EXPECT_THAT(formatSummaryRow(a), testing::EndsWith("\tempirical\tNA" + unrecordedAfterRelatives + "\n"));
}

// A table an earlier version wrote is read, its later columns NA; the rows
// replaced into it make it a table of this version.
TEST(ReadSummaryTable, ReadsTheTablesOfEarlierVersions)
{
    const ScratchDirectory directory;
    // Only the eleven leading columns, under the oldest header.
    const std::string earlierRow = "a\t1\t10\t0.5000\t0\t0\t-\t-\t3\t0.250\ta/report.html\n";
    directory.write("summary.tsv", std::string(earlierSummaryHeader) + "\n" + earlierRow);
    SummaryRow a = {"a", 1, 10, 0.5, 0, 0, notRefined, notRefined, 3, 0.25, "a/report.html"};
    EXPECT_EQ(readSummaryTable(directory / "summary.tsv"), std::vector<SummaryRow>{a});
    std::filesystem::create_directories(directory / "a");
    directory.write("a/report.html", "");  // the row of a genome folder still there is kept
    SummaryRow b = sampleRow("b", "b/report.html");
    // The new row records a setting the old one could not, so the finished table holds a real
    // value and an NA in the same column.
    b.measure = "2";
    const Folder folder = openFolder(directory.path());
    ASSERT_TRUE(folder);
    // The old header must be replaced together with the row that is added, or the wider lines
    // would no longer match it.
    replaceSummaryRow(folder, b);
    EXPECT_EQ(directory.read("summary.tsv"), header + formatSummaryRow(a) + formatSummaryRow(b));
}

TEST(ReadSummaryTable, ReadsTheRowsUnderTheHeader)
{
    const ScratchDirectory directory;
    const SummaryRow first = sampleRow("a", "a/report.html");
    const SummaryRow second = {"b", 1, 20, 0.5, 0, 0, notRefined, notRefined, 3, 0.25, "b/report.html"};
    // The expected order is that of the file: reading does not sort the rows.
    directory.write("summary.tsv", header + formatSummaryRow(first) + formatSummaryRow(second));
    EXPECT_EQ(readSummaryTable(directory / "summary.tsv"), (std::vector<SummaryRow>{first, second}));

    // A header with no rows is a valid, empty table. A file with no bytes at all is not, as the
    // test of refused tables shows.
    directory.write("empty-table.tsv", header);
    EXPECT_TRUE(readSummaryTable(directory / "empty-table.tsv").empty());
}

// The message is matched from right after the file name, so it also fixes the line number, or the
// lack of one when the file as a whole is at fault.
struct BadTableCase {
    std::string content;
    std::string message;  // after the file's name
};

TEST(ReadSummaryTable, RefusesTablesThatAreNotWhole)
{
    const ScratchDirectory directory;
    const std::string row = formatSummaryRow(sampleRow());
    std::string cut = header + row + row;
    cut.resize(cut.size() - 5);  // the second row cut short inside its report path
    // Even a complete header is refused when its line end is missing. The line of 70000 bytes goes
    // over the limit of 65536 and is reported by its length, not by its columns. In the last case
    // only the genome is replaced, since the row is taken from its first tab on, so the carriage
    // return is the one thing wrong with it.
    const BadTableCase cases[] = {
        {"", " is empty; expected the header line"},
        {row, ":1: not the header of a summary table"},
        {"genome\trecords\n" + row, ":1: not the header"},
        {header.substr(0, header.size() - 1), ":1: no line end: the table was cut short"},
        {cut, ":3: no line end: the table was cut short"},
        {header + row + "e\t1\t10\t0.5\t2\t30\t-\t-\t1\t1\n", ":3: 10 tab-separated columns"},
        {"\xEF\xBB\xBF" + header + row, " begins with a UTF-8 byte order mark"},
        {std::string(summaryHeader) + "\r\n" + row, ":1: the line ends in CR LF (Windows line ends)"},
        {header + std::string(70000, 'x') + "\n", ":2: 70000 bytes long; a line of at most 65536 bytes"},
        {header + "a\rb" + row.substr(row.find('\t')), ":2: the genome column holds \"a\rb\"; expected a name "
                                                        "without a carriage return"},
    };
    for (const BadTableCase& c : cases) {
        directory.write("summary.tsv", c.content);
        // The path is turned into text once, so the name given to the reader and the name expected
        // in the message are the same.
        const std::string file = (directory / "summary.tsv").string();
        const Failure failure = failureOf([&] { readSummaryTable(file); });
        EXPECT_THAT(failure.what(), StartsWith(file + c.message)) << c.content;
    }
    // A file that cannot be opened gives the system's own reason, with no line number, as nothing
    // was read.
    const Failure missing = failureOf([&] { readSummaryTable(directory / "missing.tsv"); });
    EXPECT_THAT(missing.what(), StartsWith("Cannot read " + (directory / "missing.tsv").string() +
                                           ": No such file or directory"));
}

TEST(ReadSummaryTable, RefusesWhatIsNotARegularFileWithoutWaitingOnIt)
{
    const ScratchDirectory directory;
    ASSERT_EQ(mkfifo((directory / "summary.tsv").c_str(), 0644), 0);  // no writer: an open that waits would hang
    const std::string file = (directory / "summary.tsv").string();
    // Opening a FIFO for reading normally blocks until someone opens it for writing, so the reader
    // has to find out what kind of file it is without such an open.
    EXPECT_EQ(std::string(failureOf([&] { readSummaryTable(file); }).what()),
              "Cannot read " + file + ": not a regular file");
    // This device gives zero bytes without end and not a single line end, so a reader that merely
    // looked for the end of a line or of the file would never finish.
    EXPECT_EQ(std::string(failureOf([] { readSummaryTable("/dev/zero"); }).what()),
              "Cannot read /dev/zero: not a regular file");
}

TEST(FixedDecimals, WritesEveryFiniteValueWhole)
{
    EXPECT_EQ(fixedDecimals(0.5, 4), "0.5000");
    EXPECT_EQ(fixedDecimals(12.3456, 3), "12.346");
    // A large value shows that the text is not cut to some fixed length: 1e300 has 301 digits
    // before the point, far more than a small buffer would hold.
    const std::string huge = fixedDecimals(1e300, 3);
    EXPECT_EQ(huge.size(), 301u + 4u) << huge;  // 301 digits, the point, 3 decimals
    EXPECT_EQ(huge.substr(huge.size() - 4), ".000");
    // Reading the text back gives the very same double, so the digits are right as well as
    // complete.
    EXPECT_EQ(std::stod(huge), 1e300);
    // The longest case: a minus sign, 309 digits, the point and 20 decimals, 331 characters
    // together.
    EXPECT_EQ(fixedDecimals(-std::numeric_limits<double>::max(), 20).size(), 1u + 309u + 1u + 20u);
    // NaN has no decimal form, so it is refused with a failure instead of putting a word into a
    // numeric column.
    EXPECT_THAT(failureOf([] { fixedDecimals(std::numeric_limits<double>::quiet_NaN(), 3); }).what(),
                HasSubstr("Cannot write the number"));
}

using testing_support::namesIn;

// Writes a summary table with rows for the genomes, their reports at reportOf(genome).
void writeTable(const std::filesystem::path& folder, const std::vector<std::string>& genomes,
                const std::string& reportPrefix)
{
    // Rows are written in the order given and duplicates are kept, which the test of a genome
    // listed twice depends on. No report files are made, since collecting works from the paths in
    // the table alone. The stream closes when the function returns, so the table is complete by
    // the time a test reads it.
    std::filesystem::create_directories(folder);
    std::ofstream file(folder / "summary.tsv");
    file << header;
    for (const std::string& genome : genomes)
        file << formatSummaryRow(sampleRow(genome, reportPrefix + genome + "/report.html"));
}

// The first three are inputs, and the link is the report path expected in the collected row.
struct LinkCase {
    std::string folder;  // under the scratch directory, as given to collectSummaries
    std::string report;  // in the folder's table
    std::string outputFolder;
    std::string link;
};

TEST(CollectSummaries, MakesEachReportRelativeToTheOutputFolder)
{
    // The report is first joined to the folder of its table and then expressed from the output
    // folder: "results/a" with "report.html" is "results/a/report.html", which seen from
    // "elsewhere" is "../results/a/report.html". Trailing separators and "." or ".." parts must
    // not change the result. The folder "elsewhere" is not created, so the output folder need not
    // exist yet.
    const LinkCase cases[] = {
        {"results", "a/report.html", "results", "a/report.html"},    // a run's output folder
        {"results/a", "report.html", "results", "a/report.html"},    // a genome folder
        {"results/a/", "report.html", "results/", "a/report.html"},  // trailing separators
        {"results/./a", "report.html", "results/../results", "a/report.html"},
        {"results/a", "report.html", "elsewhere", "../results/a/report.html"},
        {"results/a", "report.html", "results/a", "report.html"},
        {"deep/run/b", "x/report.html", "deep", "run/b/x/report.html"},
    };
    // Each case gets a scratch directory of its own, so no table is left over from the case
    // before.
    for (const LinkCase& c : cases) {
        const ScratchDirectory directory;
        std::filesystem::create_directories(directory.path() / c.folder);
        // The unnamed stream is destroyed at the end of this statement, which writes the table out
        // before it is read below.
        std::ofstream(directory.path() / c.folder / "summary.tsv")
            << header << formatSummaryRow(sampleRow("g", c.report));
        const std::vector<std::filesystem::path> folders = {directory.path() / c.folder};
        const std::vector<SummaryRow> rows = collectSummaries(folders, directory.path() / c.outputFolder);
        // Stops the test here if the count is wrong, because the next line reads the first row.
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0].report, c.link) << c.folder << " to " << c.outputFolder;
    }
}

TEST(CollectSummaries, ReadsRunFoldersAndGenomeFoldersInTheOrderGiven)
{
    const ScratchDirectory directory;
    // The genomes are deliberately not in alphabetical order, so a reader that sorted them would
    // be caught.
    writeTable(directory / "run", {"c", "a"}, "");
    std::filesystem::create_directories(directory / "results" / "b");
    std::ofstream(directory / "results" / "b" / "summary.tsv")
        << header << formatSummaryRow(sampleRow("b", "report.html"));
    // One folder of a single genome and one of a whole run: both are read in the same way, through
    // the summary.tsv they hold.
    const std::vector<std::filesystem::path> folders = {directory / "results" / "b", directory / "run"};
    const std::vector<SummaryRow> rows = collectSummaries(folders, directory / "results");
    ASSERT_EQ(rows.size(), 3u);
    // Each row is named by the folder it came from.
    // Each row is named by the folder it came from, seen from the new table.
    auto from = [](SummaryRow row, const std::string& run) {
        row.run = run;
        return row;
    };
    // The table in folder b says just "report.html". Seen from results, the report becomes
    // "b/report.html" and the run "b". The run folder lies beside results, so its rows begin with
    // "../run".
    EXPECT_EQ(rows[0], from(sampleRow("b", "b/report.html"), "b"));
    EXPECT_EQ(rows[1], from(sampleRow("c", "../run/c/report.html"), "../run"));
    EXPECT_EQ(rows[2], from(sampleRow("a", "../run/a/report.html"), "../run"));

    // The page written from them links to the reports where they are.
    writeSummaryIndex(rows, directory / "results");
    std::ifstream stream(directory / "results" / "index.html");
    // The braces matter: with round brackets this line could be taken for the declaration of a
    // function.
    const std::string page{std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
    EXPECT_THAT(page, HasSubstr("href=\"b/report.html\""));
    EXPECT_THAT(page, HasSubstr("href=\"../run/a/report.html\""));
}

TEST(CollectSummaries, PutsTheRunsOfOneGenomeSideBySide)
{
    const ScratchDirectory directory;
    // Genome b is in both runs but comes second in each, so plain reading order would put c
    // between its two rows.
    writeTable(directory / "one", {"a", "b"}, "");
    writeTable(directory / "two", {"c", "b"}, "");
    const std::vector<std::filesystem::path> across = {directory / "one", directory / "two"};
    const std::vector<SummaryRow> rows = collectSummaries(across, directory.path());
    std::vector<std::string> seen;
    // Joins genome, report and run into one text per row, so order and content are checked in a
    // single comparison.
    for (const SummaryRow& row : rows) seen.push_back(row.genome + " " + row.report + " " + row.run);
    // Rows of the same genome are brought together where that genome first appears, and within it
    // the folders keep the order given. The two rows of b are allowed because their reports
    // differ.
    EXPECT_EQ(seen, (std::vector<std::string>{"a one/a/report.html one", "b one/b/report.html one",
                                              "b two/b/report.html two", "c two/c/report.html two"}));
}

TEST(CollectSummaries, NamesBothPlacesOfAGenomeFolderListedTwice)
{
    const ScratchDirectory directory;
    writeTable(directory / "one", {"a", "b"}, "");
    // Both rows have the same genome and the same report, and it takes both to make a duplicate.
    writeTable(directory / "three", {"d", "d"}, "");
    const std::string three = (directory / "three" / "summary.tsv").string();

    const std::vector<std::filesystem::path> within = {directory / "three"};
    EXPECT_EQ(std::string(failureOf([&] { collectSummaries(within); }).what()),
              "The genome \"d\" is listed twice, with the same report " + (directory / "three" / "d/report.html").generic_string() +
                  ": in " + three + ":2 and in " + three + ":3");

    // Naming one folder twice would list each of its genomes twice. The first genome to repeat, a,
    // is the one reported.
    const std::vector<std::filesystem::path> sameFolderTwice = {directory / "one", directory / "one"};
    EXPECT_THAT(failureOf([&] { collectSummaries(sameFolderTwice); }).what(),
                HasSubstr("The genome \"a\" is listed twice"));
}

TEST(CollectSummaries, RefusesFoldersWithoutATable)
{
    const ScratchDirectory directory;
    std::filesystem::create_directories(directory / "bare");
    directory.write("plain-file", "");
    // The three mistakes get three different messages: a folder that exists but holds no table, a
    // path that does not exist, and a path that is a file.
    const std::vector<std::filesystem::path> bare = {directory / "bare"};
    EXPECT_THAT(
        failureOf([&] { collectSummaries(bare); }).what(),
        StartsWith((directory / "bare").string() + " holds no summary.tsv; expected the output folder"));
    const std::vector<std::filesystem::path> missing = {directory / "missing"};
    EXPECT_THAT(failureOf([&] { collectSummaries(missing); }).what(),
                StartsWith((directory / "missing").string() + ": cannot be opened: No such file or directory"));
    const std::vector<std::filesystem::path> file = {directory / "plain-file"};
    EXPECT_THAT(failureOf([&] { collectSummaries(file); }).what(),
                StartsWith((directory / "plain-file").string() + " is not a folder"));

    // A bad table names its line.
    std::filesystem::create_directories(directory / "bad");
    directory.write("bad/summary.tsv", header + "only\tthree\tcolumns\n");
    const std::vector<std::filesystem::path> bad = {directory / "bad"};
    EXPECT_THAT(
        failureOf([&] { collectSummaries(bad); }).what(),
        StartsWith((directory / "bad" / "summary.tsv").string() + ":2: 3 tab-separated columns"));
}


// --- replaceSummaryRow: the table as an index of the folder's genomes -------

Folder openedFolder(const ScratchDirectory& directory)
{
    Folder folder = openFolder(directory.path());
    // EXPECT is used rather than ASSERT because ASSERT returns without a value, which a function
    // that returns a Folder cannot do. A failed open is recorded and the test goes on.
    EXPECT_TRUE(folder);
    return folder;
}

// A genome folder with its report, as a run leaves it.
void makeGenomeFolder(const ScratchDirectory& directory, const std::string& genome)
{
    // The report is what counts: replaceSummaryRow keeps an existing row only while its report is
    // there, so tests call this for each genome whose row has to last.
    std::filesystem::create_directories(directory / genome);
    directory.write(genome + "/report.html", "<p>report</p>");
}

TEST(ReplaceSummaryRow, AddsNewGenomesAndPutsARerunInTheOldRowsPlace)
{
    const ScratchDirectory directory;
    // All the folders are made before the first row is added, so no row is dropped for a missing
    // report on a later call.
    for (const std::string genome : {"a", "b", "c"}) makeGenomeFolder(directory, genome);
    const Folder folder = openedFolder(directory);
    replaceSummaryRow(folder, sampleRow("a", "a/report.html"));
    replaceSummaryRow(folder, sampleRow("b", "b/report.html"));
    // The same genome with a different seed. The row is matched by genome, so this one takes the
    // first place again instead of going to the end, and b stays second.
    SummaryRow again = sampleRow("a", "a/report.html");
    again.seed = 77;
    replaceSummaryRow(folder, again);
    replaceSummaryRow(folder, sampleRow("c", "c/report.html"));
    EXPECT_EQ(directory.read("summary.tsv"), header + formatSummaryRow(again) +
                                                 formatSummaryRow(sampleRow("b", "b/report.html")) +
                                                 formatSummaryRow(sampleRow("c", "c/report.html")));
    // Nothing but the genome folders and the table may remain: no temporary file and no lock file.
    EXPECT_EQ(namesIn(directory.path()), (std::vector<std::string>{"a", "b", "c", "summary.tsv"}));
}

// The rows handed on for the index page are those the table now holds, as
// read back: a page made of them and one made later of the written table are
// the same page, whatever rounding the written numbers went through.
TEST(ReplaceSummaryRow, HandsOnTheRowsAsTheTableHoldsThem)
{
    const ScratchDirectory directory;
    makeGenomeFolder(directory, "a");
    SummaryRow row = sampleRow("a", "a/report.html");
    row.seconds = 0.95049;  // written 0.950, which shows as 0.9; unwritten it would show as 1.0
    std::string page;
    // The optional last argument is called with the rows of the table. The page is made inside the
    // call because a span only refers to rows that someone else owns.
    replaceSummaryRow(openedFolder(directory), row,
                      [&page](std::span<const SummaryRow> rows) { page = summaryIndexPage(rows); });
    EXPECT_EQ(page, summaryIndexPage(readSummaryTable(directory / "summary.tsv")));
    // The written 0.950 reads back as a double just under 0.95 and so rounds down to 0.9 at one
    // decimal, while the unrounded 0.95049 would round up. This shows that the rows handed on have
    // been through the text.
    EXPECT_NE(page.find(">0.9</td>"), std::string::npos) << page;
}

TEST(ReplaceSummaryRow, LeavesOutRowsWhoseReportIsGone)
{
    const ScratchDirectory directory;
    makeGenomeFolder(directory, "kept");
    makeGenomeFolder(directory, "new");
    // Only the folder of "gone" is missing. Its row comes first, so the test also shows that the
    // rows after a dropped one are kept in order.
    directory.write("summary.tsv", header + formatSummaryRow(sampleRow("gone", "gone/report.html")) +
                                       formatSummaryRow(sampleRow("kept", "kept/report.html")));
    replaceSummaryRow(openedFolder(directory), sampleRow("new", "new/report.html"));
    EXPECT_EQ(directory.read("summary.tsv"), header + formatSummaryRow(sampleRow("kept", "kept/report.html")) +
                                                 formatSummaryRow(sampleRow("new", "new/report.html")));
}

TEST(ReplaceSummaryRow, ReplacesALinkWithoutFollowingItAndRefusesAFolderOrABadTable)
{
    const ScratchDirectory directory;
    makeGenomeFolder(directory, "a");
    directory.write("theirs.tsv", "not ours");
    // The link points at a file that is not a table. Had it been followed for reading, the call
    // would have failed on the header, and had it been followed for writing, that file would have
    // been overwritten.
    std::filesystem::create_symlink("theirs.tsv", directory / "summary.tsv");
    const Folder folder = openedFolder(directory);
    replaceSummaryRow(folder, sampleRow("a", "a/report.html"));
    // The link itself has made way for a regular file, and its target still holds its old text.
    EXPECT_FALSE(std::filesystem::is_symlink(directory / "summary.tsv"));
    EXPECT_EQ(directory.read("theirs.tsv"), "not ours");

    // A table that cannot be read must not be replaced by a new one, as that would lose whatever
    // rows it holds. The call fails with the line at fault, and the file must stay the same to the
    // byte.
    directory.write("summary.tsv", header + "only\tthree\tcolumns\n");
    EXPECT_THAT(failureOf([&] { replaceSummaryRow(folder, sampleRow("a", "a/report.html")); }).what(),
                StartsWith((directory / "summary.tsv").string() + ":2: 3 tab-separated columns"));
    EXPECT_EQ(directory.read("summary.tsv"), header + "only\tthree\tcolumns\n");

    // A folder in the table's place cannot be replaced by a file, so the system's reason is passed
    // on.
    std::filesystem::remove(directory / "summary.tsv");
    std::filesystem::create_directory(directory / "summary.tsv");
    EXPECT_THAT(failureOf([&] { replaceSummaryRow(folder, sampleRow("a", "a/report.html")); }).what(),
                StartsWith("Cannot write " + (directory / "summary.tsv").string() + ": Is a directory"));
}

// Runs that finish at once each add their row: the lock keeps one from
// writing over what another has just added.
TEST(ReplaceSummaryRow, KeepsEveryRowWhenProcessesAddRowsAtOnce)
{
    const ScratchDirectory directory;
    // 6 processes with 15 rows each should leave 90 rows. Each call reads the table and writes it
    // whole, so without the lock two calls could start from the same table and the later one would
    // drop the other's row.
    constexpr int processCount = 6;
    constexpr int rowsPerProcess = 15;
    // The parent makes all 90 genome folders before it starts a child, so no process finds a
    // report missing and drops a row for that reason.
    for (int p = 0; p < processCount; ++p)
        for (int i = 0; i < rowsPerProcess; ++i) makeGenomeFolder(directory, "g" + std::to_string(p) + "-" + std::to_string(i));
    std::vector<pid_t> children;
    for (int p = 0; p < processCount; ++p) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            try {
                // Each child opens the folder for itself after the fork, as separate runs would,
                // instead of sharing one opened by the parent.
                const Folder folder = openFolder(directory.path());
                for (int i = 0; i < rowsPerProcess; ++i) {
                    const std::string genome = "g" + std::to_string(p) + "-" + std::to_string(i);
                    replaceSummaryRow(folder, sampleRow(genome, genome + "/report.html"));
                }
            } catch (...) {
                ::_exit(1);
            }
            ::_exit(0);
        }
        children.push_back(child);
    }
    // All children must have ended before the table is read. A failure inside a child cannot reach
    // the parent's test by itself, so it is passed on as exit status 1 and checked here.
    for (const pid_t child : children) {
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    EXPECT_EQ(readSummaryTable(directory / "summary.tsv").size(),
              static_cast<std::size_t>(processCount * rowsPerProcess));
}

// --- reconcileSummaryTable: the index brought in line with the folders ----

// A genome folder with its own table, as a run swaps it in.
void makeGenomeFolderWithRow(const ScratchDirectory& directory, const SummaryRow& own)
{
    // The row in a genome folder's own table names its report as seen from that folder, so callers
    // pass "report.html" and not "a/report.html".
    makeGenomeFolder(directory, own.genome);
    directory.write(own.genome + "/summary.tsv", header + formatSummaryRow(own));
}

TEST(ReconcileSummaryTable, TakesEachGenomeFoldersOwnRowAndWritesOnlyWhenSomethingChanged)
{
    const ScratchDirectory directory;
    // The folder's own row has seed 42 while the outer table below still has the sample seed, so
    // the two disagree and the folder has to win.
    SummaryRow newer = sampleRow("a", "report.html");
    newer.seed = 42;  // the folder of a later run than the row
    makeGenomeFolderWithRow(directory, newer);
    makeGenomeFolderWithRow(directory, sampleRow("b", "report.html"));
    makeGenomeFolderWithRow(directory, sampleRow("c", "report.html"));  // no row yet
    // Its report lies outside this folder and there is no genome folder x here, so there is
    // nothing to compare the row with, and it must be kept as it is.
    const SummaryRow foreign = sampleRow("x", "../elsewhere/x/report.html");
    directory.write("summary.tsv", header + formatSummaryRow(sampleRow("a", "a/report.html")) +
                                       formatSummaryRow(sampleRow("gone", "gone/report.html")) +
                                       formatSummaryRow(foreign) + formatSummaryRow(sampleRow("b", "b/report.html")));
    const Folder folder = openedFolder(directory);
    // The caller takes the lock and hands it over, unlike with replaceSummaryRow, which is called
    // without one. It stays held across both calls, so nothing can change the table between them.
    const FolderLock lock(folder);
    EXPECT_TRUE(reconcileSummaryTable(folder, lock));
    // The row is taken over with its report path rewritten to be seen from the outer folder.
    newer.report = "a/report.html";
    // Row a is updated in its old place, "gone" is dropped because it has no folder, x and b stay
    // as they were, and c, which had no row, is added at the end.
    const std::string agreed = header + formatSummaryRow(newer) + formatSummaryRow(foreign) +
                               formatSummaryRow(sampleRow("b", "b/report.html")) +
                               formatSummaryRow(sampleRow("c", "c/report.html"));
    EXPECT_EQ(directory.read("summary.tsv"), agreed);
    // The second pass finds the table in agreement and returns false, so a caller can tell from
    // the result whether anything was written.
    EXPECT_FALSE(reconcileSummaryTable(folder, lock));
    EXPECT_EQ(directory.read("summary.tsv"), agreed);
}

}  // namespace
}  // namespace tarnevo
