// report.html: rendered by headless Chromium, whose DOM must hold the inline
// SVG first, with its cut-off lines, fitted axes and known islands, the island
// table with one row per island and a zoomed panel per island; header clicks,
// driven through the page's own click handler by the "#click=" address, must
// sort the rows by the column's numeric key. The page reaches for nothing
// outside and links to every file of its folder.
#include "reports/report_html.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "reports/plot_svg.hpp"
#include "reports/sample_results.hpp"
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

// The sample results with the evidence at its widest: genes at both edges,
// rRNA genes, a long direct repeat, a long record name and positions in the
// millions.
GenomeResults widestResults()
{
    GenomeResults results = testing_support::sampleResults();
    results.evidence = true;
    results.transferRnaSearch = GeneSearch::searched;
    results.ribosomalRnaSearch = GeneSearch::searched;
    results.records[0].name = "gi|110640213|ref|NC_008253.1|_Escherichia_coli_536_complete_genome_assembled_"
                              "from_long_reads_and_polished";
    results.records[0].length = 5130767;
    for (IslandResult& island : results.islands) {
        if (island.record == "chr2") {
            island.record = results.records[0].name;
            island.start += 4100000;
            island.end += 4100000;
        }
        IslandEvidence& e = island.evidence;
        e.present = true;
        e.confidence = "medium";
        e.leftGene = "tRNA-Sec(tca)";
        e.rightGene = "tRNA-Leu(caa)";
        e.repeat = std::string(216, 'A');  // a long repeat is one unbroken word
        e.repeatMeaningful = true;
        e.repeatLeftStart = island.start;
        e.repeatRightStart = island.end - 216;
        e.rrna = "16S_rRNA,23S_rRNA,5S_rRNA";
        e.rrnaLetters = 4900;
        e.gcDeviation = -0.0734;
        e.scans = 3;
        e.scansCalling = 2;
        e.compositionalStart = island.start;
        e.compositionalEnd = island.end;
        e.leftPlaced = true;
    }
    results.windows.clear();
    return results;
}

// What a script appended to the page measures once it is laid out in a
// window of 1,280 by 900 pixels: the page's width and its visible width, the
// island table's box's, and the right edge of the table.
std::vector<double> measuredAt1280(const ScratchDirectory& scratch, const std::string& page)
{
    const std::string probe =
        "<script>var box = document.querySelector('.scroll'); var table = document.getElementById('islands');"
        "document.body.setAttribute('data-measured', [document.documentElement.scrollWidth,"
        "document.documentElement.clientWidth, box.scrollWidth, box.clientWidth,"
        "table.getBoundingClientRect().right].join(' '));</script>\n</body>";
    std::string probed = page;
    probed.replace(probed.rfind("</body>"), 7, probe);
    scratch.write("probed.html", probed);
    std::vector<std::string> command;
    if (!testing_support::findTool("timeout").empty()) command = {"timeout", "120"};
    command.insert(command.end(),
                   {"chromium", "--headless", "--disable-gpu", "--no-first-run", "--hide-scrollbars",
                    "--disable-background-networking", "--disable-component-update", "--disable-sync",
                    "--user-data-dir=" + (scratch / "profile").string(), "--window-size=1280,900",
                    "--virtual-time-budget=2000"});
    if (::geteuid() == 0) command.push_back("--no-sandbox");
    command.insert(command.end(), {"--dump-dom", "file://" + (scratch / "probed.html").string()});
    const auto run = testing_support::runTool(command, scratch.path());
    EXPECT_EQ(run.status, 0) << run.err;
    const std::smatch found = [&] {
        std::smatch match;
        std::regex_search(run.out, match, std::regex("data-measured=\"([^\"]*)\""));
        return match;
    }();
    std::vector<double> values;
    if (found.empty()) return values;
    std::istringstream numbers(found[1].str());
    for (double value = 0; numbers >> value;) values.push_back(value);
    return values;
}

std::vector<std::string> rowIds(const std::string& dom)
{
    const std::size_t body = dom.find("<tbody>", dom.find("<table id=\"islands\">"));
    const std::string rows = body == std::string::npos ? "" : dom.substr(body, dom.find("</tbody>") - body);
    const std::regex row(R"re(<tr class="island" data-id="([^"]*)")re");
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
    scratch.write("report.html", reportHtmlText(testing_support::sampleResults()));
    const std::string dom = renderedDom(scratch, "file://" + (scratch / "report.html").string());
    // The picture, then one zoomed panel per island.
    EXPECT_EQ(countOf(dom, "<svg"), 1u + 7u);
    EXPECT_EQ(countOf(dom, "<figure class=\"zoom\""), 7u);
    EXPECT_LT(dom.find("<div id=\"plot\">"), dom.find("<table class=\"summary\">"));
    // Four in the picture; in the zooms, each first-phase island in its own and
    // in that of the refined island inside it (refined_2 lies in none).
    EXPECT_EQ(countOf(dom, "class=\"island first\""), 4u + 6u);
    EXPECT_EQ(countOf(dom, "<table id=\"islands\">"), 1u);
    EXPECT_EQ(rowIds(dom), (std::vector<std::string>{"first_1", "first_2", "first_3", "first_4", "refined_1",
                                                     "refined_2", "refined_3"}));
    EXPECT_NE(dom.find("<h1>Genomic islands in Sample &lt;genome&gt; &amp; \"co\"</h1>"), std::string::npos);
}

// The island table fits a page of 1,280 pixels even with every piece of
// evidence at its widest: the page never scrolls sideways, and the table's box
// has nothing to scroll.
TEST(ReportHtml, TheIslandTableFitsAPageOf1280Pixels)
{
    TARNEVO_REQUIRE_TOOL("chromium");
    ScratchDirectory scratch;
    const std::vector<double> measured = measuredAt1280(scratch, reportHtmlText(widestResults()));
    ASSERT_EQ(measured.size(), 5u);
    const double pageWidth = measured[0], visibleWidth = measured[1], boxWidth = measured[2], boxVisible = measured[3],
                 tableRight = measured[4];
    EXPECT_EQ(visibleWidth, 1280);
    EXPECT_LE(pageWidth, visibleWidth);
    EXPECT_LE(boxWidth, boxVisible);
    EXPECT_LE(tableRight, visibleWidth);
}

// Each island's line of details follows it wherever a sort puts it.
TEST(ReportHtml, TheDetailsLineFollowsItsIslandThroughASort)
{
    TARNEVO_REQUIRE_TOOL("chromium");
    ScratchDirectory scratch;
    scratch.write("report.html", reportHtmlText(widestResults()));
    const std::string dom = renderedDom(scratch, "file://" + (scratch / "report.html").string() + "#click=4");
    const std::regex row(R"re(<tr class="(island|details)" data-(id|of)="([^"]*)")re");
    std::vector<std::string> order;
    for (auto it = std::sregex_iterator(dom.begin(), dom.end(), row); it != std::sregex_iterator(); ++it)
        order.push_back((*it)[3]);
    ASSERT_EQ(order.size(), 14u);
    for (std::size_t i = 0; i < order.size(); i += 2) EXPECT_EQ(order[i], order[i + 1]) << i;
    EXPECT_EQ(order.front(), "first_4");  // the shortest island first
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
    scratch.write("report.html", reportHtmlText(testing_support::sampleResults()));
    const std::string dom =
        renderedDom(scratch, "file://" + (scratch / "report.html").string() + "#click=" + GetParam().clicks);
    EXPECT_EQ(rowIds(dom), GetParam().order);
}

INSTANTIATE_TEST_SUITE_P(
    Columns, ReportSorting,
    ::testing::Values(
        // Lengths 4000, 3000, 3000, 190, 3000, 1000, 2300; equal keys keep their order.
        SortCase{"lengthAscending",
                 "4",
                 {"first_4", "refined_2", "refined_3", "first_2", "first_3", "refined_1", "first_1"}},
        SortCase{"lengthDescending",
                 "4,4",
                 {"first_1", "first_2", "first_3", "refined_1", "refined_3", "refined_2", "first_4"}},
        // Record in genome order: chr2, chr10, tiny (not the byte order of the names).
        SortCase{"recordAscending",
                 "1",
                 {"first_1", "first_2", "refined_1", "refined_2", "first_3", "refined_3", "first_4"}},
        // P-values 1e-04, 0.01, 0, 0.04, 1e-09, 1e-04, 1e-12: as numbers, not as text.
        SortCase{"bestPAscending",
                 "5",
                 {"first_3", "refined_3", "refined_1", "first_1", "refined_2", "first_2", "first_4"}},
        // A click on another column starts ascending again.
        SortCase{"startAfterLength",
                 "4,4,2",
                 {"first_3", "first_4", "refined_3", "first_1", "refined_1", "first_2", "refined_2"}}),
    [](const ::testing::TestParamInfo<SortCase>& info) { return info.param.name; });

// What the picture must show once Chromium has rendered the page: the
// cut-off line of each phase in every panel, axes whose top tick is near the
// data's largest value, the known islands, and one zoom per island.
TEST(ReportHtml, ChromiumShowsTheCutOffLinesFittedAxesKnownIslandsAndZooms)
{
    TARNEVO_REQUIRE_TOOL("chromium");
    GenomeResults results = testing_support::sampleResults();
    results.callings = {{ScanPhase::first, "", true, 0.001}};
    results.runSettings->refinement = RunSettings::Refinement{5000, 1000, 1e-06, 1};
    results.knownFile = "known.bed";
    results.known = {{"chr2", 2000, 6000, "PAI-1", 1}};
    ScratchDirectory scratch;
    scratch.write("report.html", reportHtmlText(results));
    const std::string dom = renderedDom(scratch, "file://" + (scratch / "report.html").string());
    const std::string plot = dom.substr(dom.find("<div id=\"plot\">"), dom.find("</div>", dom.find("<div id=\"plot\">")) - dom.find("<div id=\"plot\">"));
    EXPECT_EQ(countOf(plot, "<line class=\"threshold first\" data-p=\"0.001\""), 3u);
    EXPECT_EQ(countOf(plot, "<line class=\"threshold refined\" data-p=\"1e-06\""), 3u);
    // First phase: largest 4 (1e-4), cut-off 3; refinement: largest 12 (1e-12).
    EXPECT_EQ(countOf(plot, "class=\"p-tick\" data-value=\"4\""), 3u);
    EXPECT_EQ(countOf(plot, "class=\"p-tick\" data-value=\"5\""), 0u);
    EXPECT_EQ(countOf(plot, "class=\"p-tick\" data-value=\"12.5\""), 3u);
    EXPECT_EQ(countOf(plot, "class=\"p-tick\" data-value=\"20\""), 0u);
    EXPECT_EQ(countOf(plot, "<rect class=\"known\""), 1u);
    EXPECT_EQ(countOf(dom, "<tr class=\"known\"><td>PAI-1</td>"), 1u);
    EXPECT_EQ(countOf(dom, "<figure class=\"zoom\""), 7u);
    EXPECT_NE(dom.find("<figure class=\"zoom\" id=\"zoom-refined_2\">"), std::string::npos);
    // The zoom of first_1 (chr2, 1,001-5,000) shows the known island beside it, that of first_3 (chr10) does not.
    const std::size_t first1 = dom.find("id=\"zoom-first_1\"");
    EXPECT_LT(dom.find("<rect class=\"known\"", first1), dom.find("</figure>", first1));
    const std::size_t first3 = dom.find("id=\"zoom-first_3\"");
    EXPECT_GT(dom.find("<rect class=\"known\"", first3), dom.find("</figure>", first3));
}

TEST(ReportHtml, ZoomsStopAtFiftyAndSaySo)
{
    GenomeResults results = testing_support::sampleResults();
    for (int i = 0; i < 60; ++i)
        results.islands.push_back({"chr2", ScanPhase::first, 100 * i, 100 * i + 50, 1, 0.5, 0.5, "", "", {}});
    numberIslands(results);
    const std::string html = reportHtmlText(results);
    EXPECT_EQ(countOf(html, "<figure class=\"zoom\""), 50u);
    EXPECT_NE(html.find("The 50 islands of smallest best P, of 67 (at most 50 are drawn)"), std::string::npos);
}

TEST(ReportHtml, LinksToEveryFileOfItsFolder)
{
    GenomeResults results = testing_support::sampleResults();
    results.folderFiles = {"chr2/Absolute-first.txt", "chr #10/Ab-first-Islands.txt", "summary.tsv"};
    const std::string html = reportHtmlText(results);
    for (const char* file : {"islands.bed", "islands-first.bed", "islands.gff3", "windows.tsv", "windows.bedgraph",
                             "plot.svg", "report.html", "chr2/Absolute-first.txt", "chr%20%2310/Ab-first-Islands.txt",
                             "summary.tsv"})
        EXPECT_EQ(countOf(html, "<a href=\"" + std::string(file) + "\">"), 1u) << file;
}

TEST(ReportHtml, LongNamesAndNumbersDoNotWrap)
{
    const std::string html = reportHtmlText(testing_support::sampleResults());
    EXPECT_NE(html.find("white-space: nowrap; }\n.scroll { overflow-x: auto;"), std::string::npos);
    EXPECT_NE(html.find("<td class=\"name\" title=\"chr10\" data-value=\"1\"><span class=\"cut\">chr10</span></td>"),
              std::string::npos);
    EXPECT_NE(html.find("<div class=\"scroll\">\n<table id=\"islands\">"), std::string::npos);
}

TEST(ReportHtml, NeedsNothingFromOutsideThePage)
{
    const std::string html = reportHtmlText(testing_support::sampleResults());
    EXPECT_EQ(countOf(html, "<link"), 0u);
    EXPECT_EQ(countOf(html, " src="), 0u);
    // Links go to the files beside the page only: relative, and never up.
    const std::regex link(R"re( href="([^"]*)")re");
    int links = 0;
    for (auto it = std::sregex_iterator(html.begin(), html.end(), link); it != std::sregex_iterator(); ++it, ++links) {
        const std::string target = (*it)[1];
        EXPECT_EQ(target.find(':'), std::string::npos) << target;
        EXPECT_NE(target.front(), '/') << target;
        EXPECT_EQ(target.find(".."), std::string::npos) << target;
    }
    EXPECT_EQ(links, 7);  // the genome's seven files
    EXPECT_EQ(countOf(html, "@import"), 0u);
    EXPECT_EQ(countOf(html, "url("), 0u);
    // The only address is the SVG namespace, which names and does not fetch.
    EXPECT_EQ(countOf(html, "://"), countOf(html, "xmlns=\"http://www.w3.org/2000/svg\""));
}

// The parameters stand once on the page, in their table; the picture in it
// leaves out the closing lines that plot.svg, a file of its own, keeps.
TEST(ReportHtml, ShowsTheParametersOnce)
{
    const GenomeResults results = testing_support::sampleResults();
    const std::string html = reportHtmlText(results);
    EXPECT_EQ(countOf(html, "window = 5000"), 0u);
    EXPECT_EQ(countOf(html, "<th>window</th><td>5000</td>"), 1u);
    EXPECT_EQ(countOf(html, "<g class=\"parameters\">"), 0u);
    EXPECT_EQ(countOf(plotSvgText(results), "<g class=\"parameters\">"), 1u);
    EXPECT_EQ(countOf(plotSvgText(results), "window = 5000"), 1u);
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
    EXPECT_NE(html.find("<th>islands</th><td>a &lt; b &amp; c</td>"), std::string::npos);
}

TEST(ReportHtml, TheMobilityColumnSaysWhatLiesInAndBesideEachIslandAndSortsByTheirNumber)
{
    GenomeResults results = testing_support::sampleResults();
    results.evidence = true;
    results.mobilityAsked = true;
    results.mobilitySearch = GeneSearch::searched;
    results.mobilityFlank = 2000;
    for (IslandResult& island : results.islands) {
        island.evidence.present = true;
        island.evidence.confidence = "low";
    }
    IslandEvidence& first = results.islands[0].evidence;
    first.mobilityInside = 2;
    first.mobilityFlanks = 1;
    first.mobilityFamilies = "Phage_integrase,DDE_Tnp_1";
    first.integraseEdgeDistance = 1200;
    first.integraseAtEdge = true;
    IslandEvidence& second = results.islands[1].evidence;
    second.mobilityInside = 1;
    second.mobilityFamilies = "Recombinase";
    second.integraseEdgeDistance = 0;
    second.integraseAtEdge = true;
    const std::string html = reportHtmlText(results);
    EXPECT_NE(html.find("<th data-type=\"number\">mobility genes</th>"), std::string::npos);
    EXPECT_NE(html.find("<td class=\"text\" data-value=\"3\">2 inside, 1 within 2,000 bp: Phage_integrase, DDE_Tnp_1; an "
                        "integrase 1,200 bp from an edge</td>"),
              std::string::npos);
    EXPECT_NE(html.find("<td class=\"text\" data-value=\"1\">1 inside, 0 within 2,000 bp: Recombinase; an integrase at an "
                        "edge</td>"),
              std::string::npos);

    results.mobilitySearch = GeneSearch::off;
    EXPECT_EQ(countOf(reportHtmlText(results), "<td class=\"text\" data-value=\"-1\">not searched</td>"), results.islands.size());
}

}  // namespace
}  // namespace tarnevo
