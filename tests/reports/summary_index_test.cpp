// The index page of a batch and the summary table beside it.
#include "reports/summary_index.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <span>
#include <string>
#include <vector>

#include "core/failure.hpp"
#include "reports/summary_table.hpp"
#include "reports/sample_summary.hpp"
#include "support/scratch_directory.hpp"

namespace tarnevo {
namespace {

using testing::HasSubstr;
using testing::StartsWith;
using testing_support::namesIn;
using testing_support::ScratchDirectory;

using testing_support::failureOf;
using testing_support::sampleRow;

// Covers two extremes: a value whose text is very long must survive the round trip, and rows that
// are valid one by one must be refused when their total does not fit.
TEST(WriteSummaryIndex, WritesHugeSecondsAsTheyAreAndRefusesALetterSumPast64Bits)
{
    const ScratchDirectory directory;
    SummaryRow slow = sampleRow();
    // In fixed notation this number has 301 digits before the point, far more than any ordinary
    // running time.
    slow.seconds = 1e300;
    writeSummaryIndex(std::span(&slow, 1), directory.path());
    const std::vector<SummaryRow> read = readSummaryTable(directory / "summary.tsv");
    ASSERT_EQ(read.size(), 1u);
    // Compared exactly, so the table's text must give back the very same double.
    EXPECT_EQ(read[0].seconds, 1e300);
    // A NUL in the page would mean that more characters were copied than the number's text holds.
    EXPECT_EQ(directory.read("index.html").find('\0'), std::string::npos);

    SummaryRow big = sampleRow("a", "a/report.html");
    // This row alone still fits in 64 bits; the 4,641,652 letters of the second row push the sum
    // over the limit, and signed overflow is undefined in C++, so it has to be caught before
    // adding.
    big.letters = std::numeric_limits<std::int64_t>::max();
    SummaryRow other = sampleRow("b", "b/report.html");
    const SummaryRow rows[] = {big, other};
    EXPECT_THAT(failureOf([&] { writeSummaryIndex(rows, directory / "out"); }).what(),
                HasSubstr("hold more than 9223372036854775807 letters in all"));
}

TEST(WriteSummaryIndex, WritesTheTableAndAPageLinkingEachReport)
{
    const ScratchDirectory directory;
    const std::filesystem::path out = directory / "results";
    SummaryRow withSettings = sampleRow("alpha", "alpha/report.html");
    withSettings.measure = "4";
    withSettings.fdr = "0.1";
    withSettings.nullModel = "empirical";
    // Entries are name=digest, separated by commas, so the comma within the second name is written
    // %2C. The page shows only their number, here 2.
    withSettings.relatives = "COL.fna=" + std::string(64, 'a') + ",a%2Cb.fna=" + std::string(64, 'b');
    withSettings.replicates = "3";
    // A dash is still shown for null-windows, whereas a dash for relatives, as in the next test,
    // shows nothing.
    withSettings.nullWindows = "-";
    withSettings.evidence = "score+trna+mobility";
    // The second row tests escaping and a genome without refinement: its name holds all five
    // characters special to HTML, its path a space and a "#", which unencoded would start a
    // fragment and cut the link short. Its settings stay at their defaults, so the two rows share
    // none of those set above.
    const std::vector<SummaryRow> rows = {
        withSettings,
        {"my <odd> & \"quoted\" 'genome'", 1, 10, 0.5, 0, 0, notRefined, notRefined, 1, 2,
         "odd name #1/report.html"},
    };
    writeSummaryIndex(rows, out);                                                      // creates the folder
    EXPECT_EQ(namesIn(out), (std::vector<std::string>{"index.html", "summary.tsv"}));  // no temporary left
    // Compares whole rows, so the odd name and every setting must come back from the table
    // unchanged.
    EXPECT_EQ(readSummaryTable(out / "summary.tsv"), rows);

    std::ifstream stream(out / "index.html");
    const std::string page{std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
    EXPECT_THAT(page, StartsWith("<!DOCTYPE html>\n"));
    EXPECT_THAT(page, HasSubstr("<a href=\"alpha/report.html\">alpha</a>"));
    EXPECT_THAT(page, HasSubstr("<a href=\"odd%20name%20%231/report.html\">"
                                "my &lt;odd&gt; &amp; &quot;quoted&quot; &#39;genome&#39;</a>"));
    // Counts with their thousands grouped, the share of the genome in the
    // refined islands (98,000 of 4,641,652 letters), the settings a row holds.
    EXPECT_THAT(page, HasSubstr("<td class=\"n\">4,641,652</td><td class=\"n\">50.79</td>"));
    EXPECT_THAT(page, HasSubstr("<td class=\"n\">123,456</td>"));
    // 98,000 / 4,641,652 = 0.02111, shown as a percentage with two decimals.
    EXPECT_THAT(page, HasSubstr("<td class=\"n\">2.11</td>"));
    // The sum over both rows: 4,641,652 + 10.
    EXPECT_THAT(page, HasSubstr("4,641,662 letters in all"));
    // The notRefined marker must appear as words, not as a count.
    EXPECT_THAT(page, HasSubstr("<td>not run</td>"));
    EXPECT_THAT(page, HasSubstr("<td>measure 4, fdr 0.1, null empirical, relatives 2, replicates 3, null-windows -, "
                                "evidence score+trna+mobility</td></tr>"));
    EXPECT_THAT(page, HasSubstr("2 genomes"));
    EXPECT_EQ(page.find("<odd>"), std::string::npos);
    EXPECT_EQ(page.find("://"), std::string::npos);  // nothing fetched from anywhere

    // A second call replaces both files.
    writeSummaryIndex(std::span(rows).first(1), out);
    // Only the first row is left, so the table is rewritten and not appended to.
    EXPECT_EQ(readSummaryTable(out / "summary.tsv"), std::vector<SummaryRow>{rows[0]});
    EXPECT_EQ(namesIn(out), (std::vector<std::string>{"index.html", "summary.tsv"}));
}

// The settings all genomes share are said once, above the table; each row
// keeps the settings of its own.
TEST(WriteSummaryIndex, SaysTheSharedSettingsOnceAndEachRowItsOwn)
{
    // Fixes the settings that all rows share and leaves replicates and relatives to the caller;
    // the name also serves as the report's folder.
    auto withSettings = [](std::string name, std::string replicates, std::string relatives) {
        SummaryRow row = sampleRow(name, name + "/report.html");
        row.measure = "4", row.k = "4", row.window = "5000", row.nullWindows = "1000";
        row.replicates = std::move(replicates), row.relatives = std::move(relatives);
        row.evidence = "score+trna+rrna+mobility";
        return row;
    };
    const std::string sha(64, 'a');
    // Rows a and c agree on 3 replicates, but b has 1, so replicates must stay in the rows: a
    // setting moves above the table only when all rows agree on it.
    const SummaryRow rows[] = {withSettings("a", "3", "-"), withSettings("b", "1", "C.fna=" + sha),
                               withSettings("c", "3", "-")};
    const std::string page = summaryIndexPage(rows);
    const std::string shared =
        "<p>Settings of every genome: measure 4, k 4, window 5000, null-windows 1000, "
        "evidence score+trna+rrna+mobility.</p>\n";
    EXPECT_THAT(page, HasSubstr(shared));
    EXPECT_EQ(page.find("measure 4"), page.rfind("measure 4")) << page;  // once only
    EXPECT_THAT(page, HasSubstr(">a</a>"));
    auto count = [&](const std::string& part) {
        int n = 0;
        for (std::size_t at = page.find(part); at != std::string::npos; at = page.find(part, at + 1)) ++n;
        return n;
    };
    // The tags on both sides pin the whole cell: row b also names replicates, but its cell begins
    // with relatives and is not counted.
    EXPECT_EQ(count("<td>replicates 3</td></tr>"), 2) << page;  // rows a and c
    EXPECT_THAT(page, HasSubstr("<td>relatives 1, replicates 1</td></tr>"));

    // One genome: every setting is shared, its row holds none; no row at all: no settings.
    const std::string one = summaryIndexPage(std::span(rows).first(1));
    // With a single row, replicates becomes shared too and takes its place between window and
    // null-windows.
    EXPECT_THAT(one, HasSubstr("<p>Settings of every genome: measure 4, k 4, window 5000, replicates 3, "
                               "null-windows 1000, evidence score+trna+rrna+mobility.</p>"));
    EXPECT_THAT(one, HasSubstr("<td></td></tr>"));
    // An empty span must still give a page, without the settings paragraph.
    EXPECT_EQ(summaryIndexPage({}).find("Settings of every genome"), std::string::npos);
}

TEST(WriteSummaryIndex, NamesTheFileAndTheReasonAndLeavesNoTemporary)
{
    const ScratchDirectory directory;
    const std::vector<SummaryRow> rows = {sampleRow()};

    // A folder where the table goes: the rename into place fails.
    std::filesystem::create_directories(directory / "out" / "summary.tsv" / "inside");
    // The target is a folder with something in it, which a rename cannot replace with a file; the
    // error must name the final path, not the temporary one.
    const Failure blocked = failureOf([&] { writeSummaryIndex(rows, directory / "out"); });
    EXPECT_EQ(std::string(blocked.what()),
              "Cannot write " + (directory / "out" / "summary.tsv").string() + ": Is a directory");
    // Only the blocking folder remains: no temporary file, and no index.html beside a table that
    // was never written.
    EXPECT_EQ(namesIn(directory / "out"), std::vector<std::string>{"summary.tsv"});

    // A file where the folder goes.
    directory.write("plain-file", "");
    // The parent is a regular file, so creating the folder fails before either file is begun.
    const Failure notFolder = failureOf([&] { writeSummaryIndex(rows, directory / "plain-file" / "out"); });
    EXPECT_THAT(notFolder.what(),
                StartsWith("Cannot create the folder " + (directory / "plain-file" / "out").string() +
                           ": Not a directory"));
}

}  // namespace
}  // namespace tarnevo
