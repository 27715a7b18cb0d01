// plot.svg: well-formed XML (xmllint), one bar per island of a drawn record,
// small records listed instead of drawn, nice tick steps, escaped text and no
// font below 11 px.
#include "formats/plot_svg.hpp"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "formats/sample_results.hpp"
#include "support/external_tool.hpp"
#include "support/scratch_directory.hpp"

namespace tarnevo {
namespace {

using testing_support::ScratchDirectory;

int xpathCount(const ScratchDirectory& scratch, const std::string& file, const std::string& expression)
{
    const auto run = testing_support::runTool(
        {"xmllint", "--xpath", "count(" + expression + ")", (scratch / file).string()}, scratch.path());
    EXPECT_EQ(run.status, 0) << run.err;
    return std::stoi(run.out.empty() ? "-1" : run.out);
}

std::string islandBars(const std::string& phase)
{
    return "//*[local-name()='rect'][@class='island " + phase + "']";
}

TEST(PlotSvg, IsWellFormedWithOneBarPerIslandOfTheDrawnRecords)
{
    TARNEVO_REQUIRE_TOOL("xmllint");
    ScratchDirectory scratch;
    writePlotSvg(testing_support::sampleResults(), scratch / "plot.svg");
    const auto lint =
        testing_support::runTool({"xmllint", "--noout", (scratch / "plot.svg").string()}, scratch.path());
    ASSERT_EQ(lint.status, 0) << lint.err;
    // chr2 and chr10 are drawn; tiny (300 of 28,300 bp) is listed, so its first_4 has no bar.
    EXPECT_EQ(xpathCount(scratch, "plot.svg", islandBars("first")), 3);
    EXPECT_EQ(xpathCount(scratch, "plot.svg", islandBars("refined")), 3);
    EXPECT_EQ(xpathCount(scratch, "plot.svg", "//*[local-name()='rect'][@data-id='first_4']"), 0);
    EXPECT_EQ(xpathCount(scratch, "plot.svg", "//*[local-name()='g'][@class='panel']"), 2);
    EXPECT_EQ(
        xpathCount(scratch, "plot.svg", "//*[local-name()='g'][@class='unplotted']//*[contains(., 'tiny')]"),
        1);
}

TEST(PlotSvg, WithoutRefinementOnlyFirstPhaseBarsAndNoRefinementTrack)
{
    TARNEVO_REQUIRE_TOOL("xmllint");
    GenomeResults results = testing_support::sampleResults();
    results.refined = false;
    std::erase_if(results.islands, [](const IslandResult& i) { return i.phase == IslandPhase::refined; });
    std::erase_if(results.windows, [](const WindowResult& w) { return w.phase == IslandPhase::refined; });
    ScratchDirectory scratch;
    writePlotSvg(results, scratch / "plot.svg");
    EXPECT_EQ(xpathCount(scratch, "plot.svg", islandBars("first")), 3);
    EXPECT_EQ(xpathCount(scratch, "plot.svg", islandBars("refined")), 0);
    EXPECT_EQ(xpathCount(scratch, "plot.svg", "//*[local-name()='path'][@class='windows refined']"), 0);
    // One step line per first-phase window size (190, 2000, 3000, 4000 bp) in each of the two panels.
    EXPECT_EQ(xpathCount(scratch, "plot.svg", "//*[local-name()='path'][@class='windows first']"), 8);
}

TEST(PlotSvg, SmallRecordsAreListedButTheLongestIsAlwaysDrawn)
{
    GenomeResults results = testing_support::sampleResults();
    EXPECT_EQ(plottedRecords(results), (std::vector<std::size_t>{0, 1}));
    results.records[1].length = 600;  // now 600 of 20,900 bp: under 3 %
    EXPECT_EQ(plottedRecords(results), (std::vector<std::size_t>{0}));
    GenomeResults many;
    for (int i = 0; i < 30; ++i) many.records.push_back({"c" + std::to_string(i), 1000 + i, 0.5, {}});
    const std::vector<std::size_t> drawn = plottedRecords(many);
    ASSERT_EQ(drawn.size(), 24u);  // all 30 are over 3 %, but the panels stop at 24, the longest kept
    EXPECT_EQ(drawn.front(), 6u);
    EXPECT_EQ(drawn.back(), 29u);
}

TEST(PlotSvg, AxisTicksAtNiceStepsInKilobases)
{
    const std::string svg = plotSvgElement(testing_support::sampleResults());
    const std::string chr2 = svg.substr(svg.find("data-record=\"chr2\""),
                                        svg.find("data-record=\"chr10\"") - svg.find("data-record=\"chr2\""));
    const std::regex label(R"re(class="tick"[^>]*>([^<]*)</text>)re");
    std::vector<std::string> labels;
    for (auto it = std::sregex_iterator(chr2.begin(), chr2.end(), label); it != std::sregex_iterator(); ++it)
        labels.push_back((*it)[1]);
    EXPECT_EQ(labels, (std::vector<std::string>{"0", "2 kb", "4 kb", "6 kb", "8 kb", "10 kb", "12 kb",
                                                "14 kb", "16 kb", "18 kb", "20 kb"}));
}

TEST(PlotSvg, TextIsEscapedAndNeverSmallerThanElevenPixels)
{
    const std::string svg = plotSvgElement(testing_support::sampleResults());
    EXPECT_NE(svg.find("Genomic islands in Sample &lt;genome&gt; &amp; &quot;co&quot;"), std::string::npos);
    EXPECT_NE(svg.find("note = a &lt; b &amp; c"), std::string::npos);
    EXPECT_NE(svg.find("seed 4242"), std::string::npos);
    EXPECT_EQ(svg.find("<genome>"), std::string::npos);
    const std::regex size(R"(font-size="(\d+))");
    int texts = 0;
    for (auto it = std::sregex_iterator(svg.begin(), svg.end(), size); it != std::sregex_iterator();
         ++it, ++texts)
        EXPECT_GE(std::stoi((*it)[1]), 11);
    EXPECT_GT(texts, 20);
}


// A draft assembly of thousands of small contigs: at most 60 are listed, those
// with islands first, and one line counts the rest, so the picture keeps its
// usual height.
TEST(PlotSvg, ManySmallRecordsAreCappedWithThoseWithIslandsFirst)
{
    TARNEVO_REQUIRE_TOOL("xmllint");
    GenomeResults results = testing_support::sampleResults();
    for (int i = 0; i < 5000; ++i) results.records.push_back({"c" + std::to_string(i), 100, 0.5, {}});
    results.islands.push_back({"c4321", IslandPhase::first, 10, 90, 1, 0.01, 0.5, "", "", {}});
    numberIslands(results);
    ScratchDirectory scratch;
    writePlotSvg(results, scratch / "plot.svg");
    const std::string svg = scratch.read("plot.svg");
    EXPECT_LT(svg.size(), 40'000u);
    const std::size_t list = svg.find("<g class=\"unplotted\">");
    ASSERT_NE(list, std::string::npos);
    const std::string listed = svg.substr(list);
    // chr10 (now under 3 % of the genome), tiny and c4321 have islands: they
    // come first, then c0 to c56 fill the 60 places.
    EXPECT_LT(listed.find("chr10 ("), listed.find("tiny ("));
    EXPECT_LT(listed.find("tiny ("), listed.find("c4321 ("));
    EXPECT_LT(listed.find("c4321 ("), listed.find("c0 ("));
    EXPECT_NE(listed.find("c56 ("), std::string::npos);
    EXPECT_EQ(listed.find("c57 ("), std::string::npos);
    EXPECT_NE(listed.find("and 4,942 more records (494,200 bp; their islands are in islands.bed)"), std::string::npos);
    const auto lint = testing_support::runTool({"xmllint", "--noout", (scratch / "plot.svg").string()}, scratch.path());
    EXPECT_EQ(lint.status, 0) << lint.err;

    // Below the cap the list is as it always was: every small record, in file order.
    GenomeResults few = testing_support::sampleResults();
    for (int i = 0; i < 50; ++i) few.records.push_back({"c" + std::to_string(i), 100, 0.5, {}});
    const std::string fewSvg = plotSvgElement(few);
    EXPECT_LT(fewSvg.find("tiny ("), fewSvg.find("c0 ("));
    EXPECT_NE(fewSvg.find("c49 ("), std::string::npos);
    EXPECT_EQ(fewSvg.find("more records"), std::string::npos);
}

// Record names of any bytes give well-formed XML.
TEST(PlotSvg, RecordNamesThatAreNotUtf8GiveWellFormedXml)
{
    TARNEVO_REQUIRE_TOOL("xmllint");
    GenomeResults results = testing_support::sampleResults();
    for (IslandResult& island : results.islands)
        if (island.record == "chr10") island.record = "\xff\xfe";
        else if (island.record == "tiny") island.record = "a\xef\xbf\xbe" "b";
    for (WindowResult& window : results.windows)
        if (window.record == "chr10") window.record = "\xff\xfe";
        else if (window.record == "tiny") window.record = "a\xef\xbf\xbe" "b";
    results.records[1].name = "\xff\xfe";
    results.records[2].name = "a\xef\xbf\xbe" "b";
    ScratchDirectory scratch;
    writePlotSvg(results, scratch / "plot.svg");
    const auto lint = testing_support::runTool({"xmllint", "--noout", (scratch / "plot.svg").string()}, scratch.path());
    EXPECT_EQ(lint.status, 0) << lint.err;
}

}  // namespace
}  // namespace tarnevo
