// report.html: rendered by headless Chromium, whose DOM must hold the inline
// SVG and the island table with one row per island; header clicks, driven
// through the page's own click handler by the "#click=" address, must sort the
// rows by the column's numeric key. The page itself reaches for nothing outside.
#include "formats/report_html.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <regex>
#include <string>
#include <vector>

#include "formats/sample_results.hpp"
#include "support/external_tool.hpp"
#include "support/scratch_directory.hpp"

namespace tarnevo {
namespace {

using testing_support::ScratchDirectory;

// The DOM after load, as Chromium serialises it, for the page at address.
std::string renderedDom(const ScratchDirectory& scratch, const std::string& address)
{
    std::vector<std::string> command;
    if (!testing_support::findTool("timeout").empty()) command = {"timeout", "120"};
    command.insert(command.end(),
                   {"chromium", "--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
                    "--disable-background-networking", "--disable-component-update", "--disable-sync",
                    "--user-data-dir=" + (scratch / "profile").string(), "--virtual-time-budget=2000"});
    if (::geteuid() == 0) command.push_back("--no-sandbox");
    command.insert(command.end(), {"--dump-dom", address});
    const auto run = testing_support::runTool(command, scratch.path());
    EXPECT_EQ(run.status, 0) << run.err;
    return run.out;
}

std::vector<std::string> rowIds(const std::string& dom)
{
    const std::size_t body = dom.find("<tbody>", dom.find("<table id=\"islands\">"));
    const std::string rows = body == std::string::npos ? "" : dom.substr(body, dom.find("</tbody>") - body);
    const std::regex row(R"re(<tr data-id="([^"]*)")re");
    std::vector<std::string> ids;
    for (auto it = std::sregex_iterator(rows.begin(), rows.end(), row); it != std::sregex_iterator(); ++it)
        ids.push_back((*it)[1]);
    return ids;
}

std::size_t countOf(const std::string& text, const std::string& piece)
{
    std::size_t count = 0;
    for (std::size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) ++count;
    return count;
}

TEST(ReportHtml, ChromiumShowsThePictureAndOneTableRowPerIsland)
{
    TARNEVO_REQUIRE_TOOL("chromium");
    ScratchDirectory scratch;
    writeReportHtml(testing_support::sampleResults(), scratch / "report.html");
    const std::string dom = renderedDom(scratch, "file://" + (scratch / "report.html").string());
    EXPECT_EQ(countOf(dom, "<svg"), 1u);
    EXPECT_EQ(countOf(dom, "class=\"island first\""), 3u);
    EXPECT_EQ(countOf(dom, "<table id=\"islands\">"), 1u);
    EXPECT_EQ(rowIds(dom), (std::vector<std::string>{"first_1", "first_2", "first_3", "first_4", "refined_1",
                                                     "refined_2", "refined_3"}));
    EXPECT_NE(dom.find("<h1>Genomic islands in Sample &lt;genome&gt; &amp; \"co\"</h1>"), std::string::npos);
}

struct SortCase {
    std::string name;
    std::string clicks;  // header numbers, 0-based, clicked in turn
    std::vector<std::string> order;
};

void PrintTo(const SortCase& sortCase, std::ostream* out)
{
    *out << sortCase.name;
}

class ReportSorting : public ::testing::TestWithParam<SortCase> {};

TEST_P(ReportSorting, HeaderClicksSortTheRowsByTheColumnsNumbers)
{
    TARNEVO_REQUIRE_TOOL("chromium");
    ScratchDirectory scratch;
    writeReportHtml(testing_support::sampleResults(), scratch / "report.html");
    const std::string dom =
        renderedDom(scratch, "file://" + (scratch / "report.html").string() + "#click=" + GetParam().clicks);
    EXPECT_EQ(rowIds(dom), GetParam().order);
}

INSTANTIATE_TEST_SUITE_P(
    Columns, ReportSorting,
    ::testing::Values(
        // Lengths 4000, 3000, 3000, 190, 3000, 1000, 2300; equal keys keep their order.
        SortCase{"lengthAscending",
                 "5",
                 {"first_4", "refined_2", "refined_3", "first_2", "first_3", "refined_1", "first_1"}},
        SortCase{"lengthDescending",
                 "5,5",
                 {"first_1", "first_2", "first_3", "refined_1", "refined_3", "refined_2", "first_4"}},
        // Record in genome order: chr2, chr10, tiny (not the byte order of the names).
        SortCase{"recordAscending",
                 "1",
                 {"first_1", "first_2", "refined_1", "refined_2", "first_3", "refined_3", "first_4"}},
        // P-values 1e-04, 0.01, 0, 0.04, 1e-09, 1e-04, 1e-12: as numbers, not as text.
        SortCase{"bestPAscending",
                 "8",
                 {"first_3", "refined_3", "refined_1", "first_1", "refined_2", "first_2", "first_4"}},
        // A click on another column starts ascending again.
        SortCase{"startAfterLength",
                 "5,5,3",
                 {"first_3", "first_4", "refined_3", "first_1", "refined_1", "first_2", "refined_2"}}),
    [](const ::testing::TestParamInfo<SortCase>& info) { return info.param.name; });

TEST(ReportHtml, NeedsNothingFromOutsideThePage)
{
    const std::string html = reportHtmlText(testing_support::sampleResults());
    EXPECT_EQ(countOf(html, "<link"), 0u);
    EXPECT_EQ(countOf(html, " src="), 0u);
    EXPECT_EQ(countOf(html, " href="), 0u);
    EXPECT_EQ(countOf(html, "@import"), 0u);
    EXPECT_EQ(countOf(html, "url("), 0u);
    // The only address is the SVG namespace, which names and does not fetch.
    EXPECT_EQ(countOf(html, "://"), countOf(html, "xmlns=\"http://www.w3.org/2000/svg\""));
}

TEST(ReportHtml, SummaryCountsIslandsAndTheirBasesPerPhase)
{
    const std::string html = reportHtmlText(testing_support::sampleResults());
    // First phase: 4000 + 3000 + 3000 + 190 bases; refinement: 3000 + 1000 + 2300, of 28,300.
    EXPECT_NE(html.find("<th>first phase: bases in islands</th><td>10,190 bp (36.0 %)</td>"),
              std::string::npos);
    EXPECT_NE(html.find("<th>refinement: bases in islands</th><td>6,300 bp (22.3 %)</td>"),
              std::string::npos);
    EXPECT_NE(html.find("<th>seed</th><td>4242</td>"), std::string::npos);
    EXPECT_NE(html.find("<th>note</th><td>a &lt; b &amp; c</td>"), std::string::npos);
}

}  // namespace
}  // namespace tarnevo
