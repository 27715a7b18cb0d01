// plot.svg: well-formed XML (xmllint), one bar per island of a drawn record,
// small records without islands listed instead of drawn, nice tick steps,
// -log10 P axes fitted to the data, the cut-off lines, the row marks' shapes, distinct colours per
// window size, GC skew, the known islands, zoomed panels, escaped text and no
// font below 11 px.
#include "reports/plot_svg.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "reports/sample_results.hpp"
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
    GenomeResults results = testing_support::sampleResults();
    results.records.push_back({"bare", 200, 0.5, {}});  // short and without islands: listed
    ScratchDirectory scratch;
    scratch.write("plot.svg", plotSvgText(results));
    const auto lint =
        testing_support::runTool({"xmllint", "--noout", (scratch / "plot.svg").string()}, scratch.path());
    ASSERT_EQ(lint.status, 0) << lint.err;
    // chr2, chr10 and tiny (300 of 28,500 bp, but with first_4) are drawn; bare is listed.
    EXPECT_EQ(xpathCount(scratch, "plot.svg", islandBars("first")), 4);
    EXPECT_EQ(xpathCount(scratch, "plot.svg", islandBars("refined")), 3);
    EXPECT_EQ(xpathCount(scratch, "plot.svg", "//*[local-name()='g'][@class='panel'][@data-record='tiny']//*[local-name()='rect'][@data-id='first_4']"), 1);
    EXPECT_EQ(xpathCount(scratch, "plot.svg", "//*[local-name()='g'][@class='panel']"), 3);
    EXPECT_EQ(
        xpathCount(scratch, "plot.svg", "//*[local-name()='g'][@class='unplotted']//*[contains(., 'bare')]"),
        1);
    EXPECT_EQ(
        xpathCount(scratch, "plot.svg", "//*[local-name()='g'][@class='unplotted']//*[contains(., 'tiny')]"),
        0);
}

TEST(PlotSvg, TheMobilityGenesAreARowOfTicksIntegrasesMarkedAndTheZoomsShowThem)
{
    TARNEVO_REQUIRE_TOOL("xmllint");
    GenomeResults results = testing_support::sampleResults();
    results.evidence = true;
    for (IslandResult& island : results.islands) island.evidence.present = true;
    results.mobilityAsked = true;
    results.mobilitySearch = GeneSearch::searched;
    results.mobilityGenes = {{"chr2", 1300, 2200, '-', false, "Phage_integrase", "PF00589.18", 190.5, true},
                             {"chr2", 9500, 10200, '+', false, "DDE_Tnp_1", "PF01609.17", 80, false},
                             {"chr10", 7100, 8000, '+', true, "Transposase_1", "-", 30, false}};
    ScratchDirectory scratch;
    scratch.write("plot.svg", plotSvgText(results));
    const std::string mobility = "//*[local-name()='rect'][starts-with(@class, 'gene mobility')]";
    EXPECT_EQ(xpathCount(scratch, "plot.svg", mobility), 3);
    EXPECT_EQ(xpathCount(scratch, "plot.svg", "//*[local-name()='rect'][@class='gene mobility integrase']"), 1);
    EXPECT_EQ(xpathCount(scratch, "plot.svg",
                         "//*[local-name()='rect'][@class='gene mobility integrase'][contains(., 'Phage_integrase')]"),
              1);
    EXPECT_EQ(xpathCount(scratch, "plot.svg",
                         "//*[local-name()='g'][@data-record='chr10']" + mobility +
                             "[contains(., 'Transposase_1: 7,101-8,000 +, partial')]"),
              1);
    const std::string svg = scratch.read("plot.svg");
    EXPECT_NE(svg.find(">integrase/recombinase gene</text>"), std::string::npos);
    EXPECT_NE(svg.find(">mobility</text>"), std::string::npos);  // the row's label
    // The zoom of refined_1 (1,500-4,500, with flanks from 0) holds the integrase.
    const auto refined = std::find_if(results.islands.begin(), results.islands.end(),
                                      [](const IslandResult& island) { return island.id == "refined_1"; });
    ASSERT_NE(refined, results.islands.end());
    EXPECT_NE(islandZoomSvg(results, *refined).find("Phage_integrase (PF00589.18): 1,301-2,200 -"),
              std::string::npos);

    // Not searched: no row, no legend.
    results.mobilitySearch = GeneSearch::off;
    results.mobilityGenes.clear();
    const std::string off = plotSvgElement(results, PlotFooter::parameters);
    EXPECT_EQ(off.find("mobility"), std::string::npos);
    EXPECT_EQ(off.find("integrase"), std::string::npos);
}

TEST(PlotSvg, WithoutRefinementOnlyFirstPhaseBarsAndNoRefinementTrack)
{
    TARNEVO_REQUIRE_TOOL("xmllint");
    GenomeResults results = testing_support::sampleResults();
    results.refined = false;
    std::erase_if(results.islands, [](const IslandResult& i) { return i.phase == ScanPhase::refinement; });
    std::erase_if(results.windows, [](const WindowResult& w) { return w.phase == ScanPhase::refinement; });
    ScratchDirectory scratch;
    scratch.write("plot.svg", plotSvgText(results));
    EXPECT_EQ(xpathCount(scratch, "plot.svg", islandBars("first")), 4);
    EXPECT_EQ(xpathCount(scratch, "plot.svg", islandBars("refined")), 0);
    EXPECT_EQ(xpathCount(scratch, "plot.svg", "//*[local-name()='path'][@class='windows refined']"), 0);
    // One step line per first-phase window size (190, 2000, 3000, 4000 bp) in each of the three panels.
    EXPECT_EQ(xpathCount(scratch, "plot.svg", "//*[local-name()='path'][@class='windows first']"), 12);
}

TEST(PlotSvg, SmallRecordsWithoutIslandsAreListedButTheLongestIsAlwaysDrawn)
{
    GenomeResults results = testing_support::sampleResults();
    EXPECT_EQ(plottedRecords(results), (std::vector<std::size_t>{0, 1, 2}));  // tiny holds first_4
    std::erase_if(results.islands, [](const IslandResult& i) { return i.record == "tiny"; });
    EXPECT_EQ(plottedRecords(results), (std::vector<std::size_t>{0, 1}));
    results.records[1].length = 600;  // now 600 of 20,900 bp: under 3 %, but with islands
    EXPECT_EQ(plottedRecords(results), (std::vector<std::size_t>{0, 1}));
    std::erase_if(results.islands, [](const IslandResult& i) { return i.record == "chr10"; });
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
    const std::string svg = plotSvgElement(testing_support::sampleResults(), PlotFooter::parameters);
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
    const std::string svg = plotSvgElement(testing_support::sampleResults(), PlotFooter::parameters);
    EXPECT_NE(svg.find("Genomic islands in Sample &lt;genome&gt; &amp; &quot;co&quot;"), std::string::npos);
    EXPECT_NE(svg.find("islands = a &lt; b &amp; c"), std::string::npos);
    EXPECT_NE(svg.find("seed 4242"), std::string::npos);
    EXPECT_EQ(svg.find("<genome>"), std::string::npos);
    const std::regex size(R"(font-size="(\d+))");
    int texts = 0;
    for (auto it = std::sregex_iterator(svg.begin(), svg.end(), size); it != std::sregex_iterator();
         ++it, ++texts)
        EXPECT_GE(std::stoi((*it)[1]), 11);
    EXPECT_GT(texts, 20);
}


// A draft assembly of thousands of small contigs: the ones with most island
// letters get the panels left, at most 60 others are listed (those with
// islands first), and one line counts the rest, so the picture keeps its size.
TEST(PlotSvg, ManySmallRecordsAreCappedWithThoseWithIslandsFirst)
{
    TARNEVO_REQUIRE_TOOL("xmllint");
    GenomeResults results = testing_support::sampleResults();
    for (int i = 0; i < 5000; ++i) results.records.push_back({"c" + std::to_string(i), 100, 0.5, {}});
    for (int i = 0; i < 30; ++i)
        results.islands.push_back({"c" + std::to_string(4000 + i), ScanPhase::first, 10, 90, 1, 0.01, 0.5, "", "", {}});
    numberIslands(results);
    const std::vector<std::size_t> drawn = plottedRecords(results);
    ASSERT_EQ(drawn.size(), 24u);
    // chr2 (the longest), then chr10 (5,300 island letters) and tiny (190), then 21 contigs of 80 each.
    EXPECT_EQ(drawn[0], 0u);
    EXPECT_EQ(drawn[1], 1u);
    EXPECT_EQ(drawn[2], 2u);
    EXPECT_EQ(results.records[drawn[23]].name, "c4020");
    ScratchDirectory scratch;
    scratch.write("plot.svg", plotSvgText(results));
    const std::string svg = scratch.read("plot.svg");
    EXPECT_LT(svg.size(), 200'000u);  // 24 panels of some 6 kB, whatever the number of records
    const std::size_t list = svg.find("<g class=\"unplotted\">");
    ASSERT_NE(list, std::string::npos);
    const std::string listed = svg.substr(list);
    // c4021 to c4029 have islands: they come first, then c0 to c50 fill the 60 places.
    EXPECT_EQ(listed.find("c4020 ("), std::string::npos);
    EXPECT_LT(listed.find("c4021 ("), listed.find("c4029 ("));
    EXPECT_LT(listed.find("c4029 ("), listed.find("c0 ("));
    EXPECT_NE(listed.find("c50 ("), std::string::npos);
    EXPECT_EQ(listed.find("c51 ("), std::string::npos);
    EXPECT_NE(listed.find("and 4,919 more records (491,900 bp; their islands are in islands.bed)"), std::string::npos);
    const auto lint = testing_support::runTool({"xmllint", "--noout", (scratch / "plot.svg").string()}, scratch.path());
    EXPECT_EQ(lint.status, 0) << lint.err;

    // Below the cap the list is as it always was: every small record, in file order.
    GenomeResults few = testing_support::sampleResults();
    few.records.push_back({"bare", 100, 0.5, {}});
    for (int i = 0; i < 50; ++i) few.records.push_back({"c" + std::to_string(i), 100, 0.5, {}});
    const std::string fewSvg = plotSvgElement(few, PlotFooter::parameters);
    EXPECT_LT(fewSvg.find("bare ("), fewSvg.find("c0 ("));
    EXPECT_NE(fewSvg.find("c49 ("), std::string::npos);
    EXPECT_EQ(fewSvg.find("more records"), std::string::npos);
}

// The values of the -log10 P axis labels of one phase's track in a panel.
std::vector<double> pTicks(const std::string& svg, const std::string& record, const std::string& phase)
{
    const std::size_t panel = svg.find("data-record=\"" + record + "\"");
    const std::size_t track = svg.find(phase == "first" ? "first phase: -log10 P" : "refinement: -log10 P", panel);
    const std::size_t next = svg.find("font-size", svg.find(phase == "first" ? "class=\"windows first\"" : "class=\"windows refined\"", track));
    const std::string part = svg.substr(track, next - track);
    const std::regex tick(R"re(class="p-tick" data-value="([^"]*)")re");
    std::vector<double> values;
    for (auto it = std::sregex_iterator(part.begin(), part.end(), tick); it != std::sregex_iterator(); ++it)
        values.push_back(std::stod((*it)[1]));
    return values;
}

struct AxisCase {
    std::string name;
    double largestMinusLog10;  // of the first-phase windows
    double top;                // the axis's top tick
};

void PrintTo(const AxisCase& c, std::ostream* out)
{
    *out << c.name;
}

class PlotAxis : public testing::TestWithParam<AxisCase> {};

// The top tick lies at or just above the largest value (within 40 %), not at
// the next power-of-ten step: 20.3 ends at 25, not 50.
TEST_P(PlotAxis, TheTopTickIsFittedToTheLargestValue)
{
    GenomeResults results = testing_support::sampleResults();
    for (WindowResult& window : results.windows)
        if (window.phase == ScanPhase::first && window.pValue > 0) window.pValue = 0.5;
    results.windows[0].pValue = std::pow(10.0, -GetParam().largestMinusLog10);
    const std::vector<double> ticks = pTicks(plotSvgElement(results, PlotFooter::parameters), "chr2", "first");
    ASSERT_GE(ticks.size(), 3u);
    EXPECT_DOUBLE_EQ(ticks.back(), GetParam().top);
    EXPECT_GE(ticks.back(), GetParam().largestMinusLog10 - 1e-9);
    EXPECT_LE(ticks.back(), 1.4 * std::max(1.0, GetParam().largestMinusLog10));
    EXPECT_DOUBLE_EQ(ticks.front(), 0.0);
}

INSTANTIATE_TEST_SUITE_P(
    Largest, PlotAxis,
    testing::Values(AxisCase{"twentyPointThree", 20.3, 25}, AxisCase{"twenty", 20, 20}, AxisCase{"four", 4, 4},
                    AxisCase{"twelve", 12, 12.5}, AxisCase{"sevenPointTwo", 7.2, 8},
                    AxisCase{"belowOne", 0.4, 1}, AxisCase{"oneHundredThree", 103, 125}),
    [](const testing::TestParamInfo<AxisCase>& info) { return info.param.name; });

TEST(PlotSvg, EachPhaseHasItsOwnFittedAxis)
{
    const std::string svg = plotSvgElement(testing_support::sampleResults(), PlotFooter::parameters);
    // First phase: the largest finite -log10 P is 4 (1e-4; the P = 0 window is drawn at the top).
    EXPECT_DOUBLE_EQ(pTicks(svg, "chr2", "first").back(), 4);
    // Refinement: 12 (1e-12), in steps of 2.5.
    EXPECT_DOUBLE_EQ(pTicks(svg, "chr2", "refined").back(), 12.5);
}

struct ThresholdCase {
    std::string name;
    std::optional<double> cutoff;        // the run's fixed cut-offs
    std::optional<double> refineCutoff;
    std::vector<RepliconCalling> callings;
    std::optional<SessionSettings> session;  // a session's settings instead of the run's
    std::vector<std::string> lines;  // the threshold lines, as "record phase P", in panel order
};

void PrintTo(const ThresholdCase& c, std::ostream* out)
{
    *out << c.name;
}

class PlotThreshold : public testing::TestWithParam<ThresholdCase> {};

std::vector<std::string> thresholdLines(const std::string& svg)
{
    const std::regex panel(R"re(<g class="panel" data-record="([^"]*)")re");
    const std::regex line(R"re(<line class="threshold (first|refined)" data-p="([^"]*)")re");
    std::vector<std::string> found;
    std::string record;
    const std::regex either(R"re(<g class="panel" data-record="([^"]*)"|<line class="threshold (first|refined)" data-p="([^"]*)")re");
    for (auto it = std::sregex_iterator(svg.begin(), svg.end(), either); it != std::sregex_iterator(); ++it) {
        if ((*it)[1].matched) record = (*it)[1];
        else found.push_back(record + " " + std::string((*it)[2]) + " " + std::string((*it)[3]));
    }
    return found;
}

// The cut-off of the island cores of each phase is a line: the fixed one when
// given, else the false-discovery cut-off of the genome or of the record's replicon.
TEST_P(PlotThreshold, TheCoresCutOffIsDrawnAsALine)
{
    GenomeResults results = testing_support::sampleResults();
    const ThresholdCase& c = GetParam();
    results.runSettings->cutOffPValue = c.cutoff;
    if (c.refineCutoff) results.runSettings->refinement = RunSettings::Refinement{5000, 1000, c.refineCutoff, 1};
    results.callings = c.callings;
    if (c.session) {
        results.runSettings.reset();
        results.sessionSettings = c.session;
    }
    results.replicons = {"chr2", "chr10", "chr10"};
    EXPECT_EQ(thresholdLines(plotSvgElement(results, PlotFooter::parameters)), GetParam().lines);
}

INSTANTIATE_TEST_SUITE_P(
    Parameters, PlotThreshold,
    testing::Values(
        ThresholdCase{"none", {}, {}, {}, {}, {}},
        ThresholdCase{"fixedBoth", 0.01, 1e-06, {}, {},
                      {"chr2 first 0.01", "chr2 refined 1e-06", "chr10 first 0.01", "chr10 refined 1e-06",
                       "tiny first 0.01", "tiny refined 1e-06"}},
        // A fixed cut-off is drawn as its setting writes it, to six digits.
        ThresholdCase{"fixedAsWritten", 0.0123456789, {}, {}, {},
                      {"chr2 first 0.0123457", "chr10 first 0.0123457", "tiny first 0.0123457"}},
        ThresholdCase{"fixedZeroIsNotDrawn", 0.0, {}, {}, {}, {}},
        ThresholdCase{"fdrOfTheGenome", {}, {}, {{ScanPhase::first, "", true, 0.00123}}, {},
                      {"chr2 first 0.00123", "chr10 first 0.00123", "tiny first 0.00123"}},
        ThresholdCase{"fdrPerReplicon", {}, {},
                      {{ScanPhase::first, "chr2", true, 0.001},
                       {ScanPhase::first, "chr10", true, std::nullopt},
                       {ScanPhase::refinement, "chr2", true, 1e-05},
                       {ScanPhase::refinement, "chr10", true, 2e-07}},
                      {},
                      {"chr2 first 0.001", "chr2 refined 1e-05", "chr10 refined 2e-07", "tiny refined 2e-07"}},
        // A phase called by its fixed cut-off in a replicon draws no FDR line there.
        ThresholdCase{"fixedInAReplicon", {}, {}, {{ScanPhase::first, "chr2", false, 0.001}}, {}, {}},
        // A session's cut-off is drawn when the report was given it, not when it assumed it.
        ThresholdCase{"sessionGiven", {}, {}, {}, SessionSettings{4, true, 0.01, false, 0.001, true, "."},
                      {"chr2 first 0.01", "chr10 first 0.01", "tiny first 0.01"}},
        ThresholdCase{"sessionAssumed", {}, {}, {}, SessionSettings{4, false, 0.01, true, 0.001, false, "."},
                      {"chr2 refined 0.001", "chr10 refined 0.001", "tiny refined 0.001"}}),
    [](const testing::TestParamInfo<ThresholdCase>& info) { return info.param.name; });

TEST(PlotSvg, TheThresholdLineLiesAtItsMinusLog10POnTheAxis)
{
    GenomeResults results = testing_support::sampleResults();
    results.runSettings->cutOffPValue = 0.01;  // -log10 = 2 on an axis of 0 to 4
    const std::string svg = plotSvgElement(results, PlotFooter::parameters);
    const std::size_t panel = svg.find("data-record=\"chr2\"");
    const std::regex frame(R"re(<rect x="84.0" y="([0-9.]+)" width="988.0" height="84.0")re");
    std::smatch top;
    const std::string part = svg.substr(panel);
    ASSERT_TRUE(std::regex_search(part, top, frame));
    const std::regex line(R"re(<line class="threshold first" data-p="0.01" x1="[0-9.]+" y1="([0-9.]+)")re");
    std::smatch at;
    ASSERT_TRUE(std::regex_search(part, at, line));
    const double y0 = std::stod(top[1]);
    // Halfway up the 82 px the scale spans above the baseline at y0 + 84.
    EXPECT_NEAR(std::stod(at[1]), y0 + 84 - 41, 0.11);
}

// The sample results with their evidence: a confidence class per island,
// genes at the edges of first_1, a meaningful repeat and placed edges.
GenomeResults withEvidence()
{
    GenomeResults results = testing_support::sampleResults();
    results.evidence = true;
    results.transferRnaSearch = GeneSearch::searched;
    results.ribosomalRnaSearch = GeneSearch::searched;
    results.callings = {{ScanPhase::first, "", true, 0.001}, {ScanPhase::refinement, "", true, 1e-05}};
    const char* classes[] = {"high", "medium", "low", "rRNA"};
    for (std::size_t i = 0; i < results.islands.size(); ++i) {
        IslandEvidence& e = results.islands[i].evidence;
        e.present = true;
        e.confidence = classes[i % 4];
        e.compositionalStart = results.islands[i].start;
        e.compositionalEnd = results.islands[i].end;
    }
    IslandEvidence& first = results.islands[0].evidence;  // first_1, chr2 1,000-5,000
    first.repeat = "ACGTACGTACGTACGTAC";
    first.repeatMeaningful = true;
    first.repeatLeftStart = 1000;
    first.repeatRightStart = 4982;
    first.leftPlaced = true;
    first.compositionalStart = 1200;
    results.genes = {{"chr2", RnaKind::tRNA, 990, 1080, '+', "tRNA-Leu", "caa"}};
    return results;
}

// The top of the row a y-axis label names in the svg: the label's baseline lies
// 11 pixels below it (the row's middle, 7 below, plus 4).
double rowTop(const std::string& svg, const std::string& label)
{
    const std::size_t at = svg.find(">" + label + "</text>");
    EXPECT_NE(at, std::string::npos) << label;
    const std::size_t y = svg.rfind(" y=\"", at);
    return std::stod(svg.substr(y + 4)) - 11;
}

// The marks of the islands rows: a tall one (an rRNA gene, an integrase, a
// known island, an island) fills its row but for a pixel above and below, a
// short one (a tRNA gene, another mobility gene) keeps to the row's middle.
TEST(PlotSvg, TallMarksFillTheirRowAndShortOnesItsMiddle)
{
    GenomeResults results = withEvidence();
    results.genes.push_back({"chr2", RnaKind::rRNA, 6000, 7500, '-', "16S ribosomal RNA", ""});
    results.mobilitySearch = GeneSearch::searched;
    results.mobilityGenes = {{"chr2", 1300, 2200, '-', false, "Phage_integrase", "PF00589.18", 190.5, true},
                             {"chr2", 9500, 10200, '+', false, "DDE_Tnp_1", "PF01609.17", 80, false}};
    results.knownFile = "known.bed";
    results.known = {{"chr2", 2000, 3000, "PAI", 1}};
    const std::string svg = plotSvgElement(results, PlotFooter::none);
    const std::size_t from = svg.find("<g class=\"panel\" data-record=\"chr2\">");
    ASSERT_NE(from, std::string::npos);
    const std::string panel = svg.substr(from, svg.find("</g>", from) - from);
    struct Mark {
        const char* leading;  // the rect's class and data attributes
        const char* row;      // the row's label
        bool tall;
    };
    const Mark marks[] = {{"class=\"gene rRNA\"", "RNA genes", true},
                          {"class=\"gene tRNA\"", "RNA genes", false},
                          {"class=\"gene mobility integrase\"", "mobility", true},
                          {"class=\"gene mobility\"", "mobility", false},
                          {"class=\"known\"", "known", true},
                          {"class=\"island first\" data-id=\"first_1\" data-confidence=\"high\"", "first", true}};
    for (const Mark& mark : marks) {
        const std::regex shape("<rect " + std::string(mark.leading) +
                               R"re( x="[0-9.]+" y="([0-9.]+)" width="[0-9.]+" height="([0-9.]+)" )re");
        std::smatch found;
        ASSERT_TRUE(std::regex_search(panel, found, shape)) << mark.leading;
        const double top = rowTop(panel, mark.row);
        EXPECT_EQ(std::stod(found[1]), top + (mark.tall ? 0 : 3)) << mark.leading;
        EXPECT_EQ(std::stod(found[2]), mark.tall ? 12.0 : 6.0) << mark.leading;
    }
}

// Islands take their confidence class's colour, and the legend names each class.
TEST(PlotSvg, IslandsAreColouredByConfidenceClassWithALegend)
{
    const std::string svg = plotSvgElement(withEvidence(), PlotFooter::parameters);
    const std::pair<const char*, const char*> classes[] = {
        {"high", "#b2182b"}, {"medium", "#ef8a62"}, {"low", "#fbc9a9"}, {"rRNA", "#9e9e9e"}};
    const std::regex bar(R"re(<rect class="island [a-z]+" data-id="[^"]*" data-confidence="([^"]*)"[^>]* fill="(#[0-9a-f]{6})")re");
    int bars = 0;
    for (auto it = std::sregex_iterator(svg.begin(), svg.end(), bar); it != std::sregex_iterator(); ++it, ++bars) {
        const auto colour = std::ranges::find_if(classes, [&](const auto& c) { return (*it)[1] == c.first; });
        ASSERT_NE(colour, std::end(classes)) << (*it)[1];
        EXPECT_EQ((*it)[2], colour->second) << (*it)[1];
    }
    EXPECT_EQ(bars, 7);
    const std::string legend = svg.substr(svg.find("<g class=\"legend\">"), svg.find("</g>", svg.find("<g class=\"legend\">")) - svg.find("<g class=\"legend\">"));
    for (const auto& [name, colour] : classes) EXPECT_NE(legend.find(std::string("fill=\"") + colour + "\""), std::string::npos) << name;
    EXPECT_NE(legend.find(">island, high confidence</text>"), std::string::npos);
    EXPECT_NE(legend.find(">rRNA operon, not an island</text>"), std::string::npos);
    // Without the evidence the phases keep their colours.
    EXPECT_NE(plotSvgElement(testing_support::sampleResults(), PlotFooter::parameters).find(">first-phase island</text>"),
              std::string::npos);
}

// Every kind of mark a zoom draws has an entry in the legend below it.
TEST(PlotSvg, AZoomHasALegendForEveryMarkItDraws)
{
    GenomeResults results = withEvidence();
    results.knownFile = "known.bed";
    results.known = {{"chr2", 2000, 3000, "PAI", 1}};
    const std::string zoom = islandZoomSvg(results, results.islands[0]);
    const std::size_t at = zoom.rfind("<g class=\"legend\">");
    ASSERT_NE(at, std::string::npos);
    const std::string legend = zoom.substr(at);
    const std::pair<const char*, const char*> marks[] = {
        {"class=\"windows first\" data-size=\"2000\"", ">first phase, 2,000 bp</text>"},
        {"class=\"windows refined\"", ">refinement windows</text>"},
        {"class=\"threshold first\"", ">cut-off of the island cores</text>"},
        {"data-confidence=\"high\"", ">island, high confidence</text>"},
        {"class=\"known\"", ">known island</text>"},
        {"class=\"gene tRNA\"", ">tRNA/tmRNA gene</text>"},
        {"class=\"repeat\"", ">direct repeat copies</text>"},
        {"class=\"edge\"", ">edges before placement</text>"}};
    for (const auto& [mark, label] : marks) {
        EXPECT_NE(zoom.substr(0, at).find(mark), std::string::npos) << mark;
        EXPECT_NE(legend.find(label), std::string::npos) << label;
    }
}

// A cut-off's label stands on its track's title line, outside every frame
// the data are drawn in, in the picture and in the zooms.
TEST(PlotSvg, CutOffLabelsLieOutsideTheDataFrames)
{
    const GenomeResults results = withEvidence();
    std::vector<std::string> pictures = {plotSvgElement(results, PlotFooter::parameters)};
    for (const IslandResult& island : results.islands) pictures.push_back(islandZoomSvg(results, island));
    const std::regex frame(R"re(<rect x="([0-9.]+)" y="([0-9.]+)" width="([0-9.]+)" height="([0-9.]+)" class="frame")re");
    const std::regex label(R"re(<text x="([0-9.]+)" y="([0-9.]+)" font-size="([0-9]+)" class="threshold-label")re");
    int labels = 0;
    for (const std::string& svg : pictures) {
        std::vector<std::array<double, 4>> frames;
        for (auto it = std::sregex_iterator(svg.begin(), svg.end(), frame); it != std::sregex_iterator(); ++it)
            frames.push_back({std::stod((*it)[1]), std::stod((*it)[2]), std::stod((*it)[3]), std::stod((*it)[4])});
        for (auto it = std::sregex_iterator(svg.begin(), svg.end(), label); it != std::sregex_iterator(); ++it, ++labels) {
            const double right = std::stod((*it)[1]), baseline = std::stod((*it)[2]), size = std::stod((*it)[3]);
            for (const auto& [x, y, w, h] : frames) {
                const bool acrossX = right - 150 < x + w && right > x;
                const bool acrossY = baseline - size < y + h && baseline + 3 > y;
                EXPECT_FALSE(acrossX && acrossY) << "a label at " << right << "," << baseline << " in the frame at "
                                                 << x << "," << y;
            }
        }
    }
    EXPECT_GE(labels, 6);
}

// A draft of three contigs in one replicon, islands on the second alone: the
// whole genome on one axis with two boundaries ticked, then a panel for the
// second contig only.
TEST(PlotSvg, ADraftIsDrawnWholeThenOnlyItsContigsWithIslands)
{
    GenomeResults results;
    results.name = "draft";
    results.refined = true;
    for (const std::string name : {"contig_1", "contig_2", "contig_3"}) {
        RecordResult record{name, 10000, 0.5, {}};
        record.gc.binLength = 5000;
        record.gc.starts = {0, 5000};
        record.gc.fractions = {0.5, 0.52};
        results.records.push_back(record);
        results.replicons.push_back("contig_1");
    }
    results.islands = {{"contig_2", ScanPhase::first, 0, 4000, 2, 1e-5, 0.6, "", "", {}},
                       {"contig_2", ScanPhase::refinement, 500, 3500, 2, 1e-7, 0.6, "", "", {}}};
    numberIslands(results);
    const std::string svg = plotSvgElement(results, PlotFooter::parameters);
    const std::regex panel(R"re(<g class="panel" data-record="([^"]*)")re");
    std::vector<std::string> panels;
    for (auto it = std::sregex_iterator(svg.begin(), svg.end(), panel); it != std::sregex_iterator(); ++it)
        panels.push_back((*it)[1]);
    EXPECT_EQ(panels, std::vector<std::string>{"contig_2"});
    const std::size_t whole = svg.find("<g class=\"panel whole-genome\">");
    ASSERT_NE(whole, std::string::npos);
    EXPECT_LT(whole, svg.find("data-record=\"contig_2\""));
    const std::string overview = svg.substr(whole, svg.find("</g>", whole) - whole);
    const std::regex boundary(R"re(<line x1="([0-9.]+)"[^>]*class="contig-boundary")re");
    std::vector<double> ticks;
    for (auto it = std::sregex_iterator(overview.begin(), overview.end(), boundary); it != std::sregex_iterator(); ++it)
        ticks.push_back(std::stod((*it)[1]));
    // The columns run from x = 84 over 988 pixels for 30,000 letters.
    ASSERT_EQ(ticks.size(), 2u);
    EXPECT_NEAR(ticks[0], 84 + 988.0 / 3, 0.1);
    EXPECT_NEAR(ticks[1], 84 + 2 * 988.0 / 3, 0.1);
    // first_1 of contig_2 starts where contig_2 does on the whole axis.
    const std::regex island(R"re(<rect class="island first" data-id="first_1" x="([0-9.]+)")re");
    std::smatch at;
    ASSERT_TRUE(std::regex_search(overview, at, island));
    EXPECT_NEAR(std::stod(at[1]), ticks[0], 0.1);
    // A finished genome of one chromosome and a plasmid is no draft.
    EXPECT_EQ(plotSvgElement(testing_support::sampleResults(), PlotFooter::parameters).find("whole-genome"),
              std::string::npos);
}

TEST(PlotSvg, WindowSizesHaveDistinctColoursOfTheOkabeItoPalette)
{
    const std::string svg = plotSvgElement(testing_support::sampleResults(), PlotFooter::parameters);
    const std::string panel = svg.substr(svg.find("data-record=\"chr2\""), svg.find("data-record=\"chr10\"") - svg.find("data-record=\"chr2\""));
    const std::regex path(R"re(class="windows first" data-size="(\d+)"[^>]*stroke="(#[0-9a-f]{6})")re");
    std::set<std::string> colours;
    int sizes = 0;
    for (auto it = std::sregex_iterator(panel.begin(), panel.end(), path); it != std::sregex_iterator(); ++it, ++sizes)
        colours.insert((*it)[2]);
    EXPECT_EQ(sizes, 4);
    EXPECT_EQ(colours.size(), 4u);
    for (const std::string& colour : colours)
        EXPECT_NE(std::string("#0072b2 #009e73 #cc79a7 #56b4e9 #000000 #e69f00").find(colour), std::string::npos) << colour;
}

TEST(PlotSvg, TheWidthFollowsThePage)
{
    const std::string svg = plotSvgElement(testing_support::sampleResults(), PlotFooter::parameters);
    const std::string root = svg.substr(0, svg.find('>'));
    EXPECT_NE(root.find(" width=\"100%\""), std::string::npos) << root;
    EXPECT_NE(root.find(" viewBox=\"0 0 1100 "), std::string::npos) << root;
    EXPECT_EQ(root.find(" height="), std::string::npos) << root;
}

TEST(PlotSvg, GcSkewIsATrackWhenTheBinsCarryIt)
{
    GenomeResults results = testing_support::sampleResults();
    std::string svg = plotSvgElement(results, PlotFooter::parameters);
    EXPECT_NE(svg.find("GC skew (G - C) / (G + C), 1,000 bp bins"), std::string::npos);
    const std::regex skew(R"re(<path class="skew" d="M)re");
    EXPECT_EQ(std::distance(std::sregex_iterator(svg.begin(), svg.end(), skew), std::sregex_iterator()), 5);  // up and down in chr2 and chr10; tiny has one bin, of G
    // The scale is whole steps of 0.05 around 0: +0.05 for skews of 0.04 and -0.03.
    EXPECT_NE(svg.find(">+0.05</text>"), std::string::npos);
    EXPECT_NE(svg.find(">-0.05</text>"), std::string::npos);
    for (RecordResult& record : results.records) record.gc.skews.clear();
    svg = plotSvgElement(results, PlotFooter::parameters);
    EXPECT_EQ(svg.find("GC skew"), std::string::npos);
}

TEST(PlotSvg, KnownIslandsAreARowOfTheirOwn)
{
    TARNEVO_REQUIRE_TOOL("xmllint");
    GenomeResults results = testing_support::sampleResults();
    results.knownFile = "known.bed";
    results.known = {{"chr2", 2000, 6000, "PAI <1>", 1}, {"chr10", 100, 900, "", 2}};
    ScratchDirectory scratch;
    scratch.write("plot.svg", plotSvgText(results));
    EXPECT_EQ(xpathCount(scratch, "plot.svg", "//*[local-name()='g'][@data-record='chr2']//*[local-name()='rect'][@class='known']"), 1);
    EXPECT_EQ(xpathCount(scratch, "plot.svg", "//*[local-name()='g'][@data-record='chr10']//*[local-name()='rect'][@class='known']"), 1);
    EXPECT_EQ(xpathCount(scratch, "plot.svg", "//*[local-name()='rect'][@class='known']/*[local-name()='title'][starts-with(., 'PAI <1>: chr2:2,001-6,000')]"), 1);
    // Without --known there is no such row.
    EXPECT_EQ(plotSvgElement(testing_support::sampleResults(), PlotFooter::parameters).find("class=\"known\""), std::string::npos);
}

TEST(PlotSvg, ZoomedIslandsAreTheFiftyOfSmallestBestP)
{
    GenomeResults results = testing_support::sampleResults();
    EXPECT_EQ(zoomedIslands(results).size(), results.islands.size());
    for (int i = 0; i < 60; ++i)
        results.islands.push_back({"chr2", ScanPhase::first, 100 * i, 100 * i + 50, 1, 0.5 + i / 1000.0, 0.5, "", "", {}});
    numberIslands(results);
    const std::vector<std::size_t> zoomed = zoomedIslands(results);
    ASSERT_EQ(zoomed.size(), 50u);
    EXPECT_TRUE(std::is_sorted(zoomed.begin(), zoomed.end()));
    double worstZoomed = 0;
    for (std::size_t i : zoomed) worstZoomed = std::max(worstZoomed, results.islands[i].bestPValue);
    int better = 0;
    for (const IslandResult& island : results.islands) better += island.bestPValue < worstZoomed;
    EXPECT_LT(better, 50);
    EXPECT_DOUBLE_EQ(worstZoomed, 0.5 + 42 / 1000.0);  // 7 of the sample, then 43 of 0.500 to 0.542
}

TEST(PlotSvg, AZoomShowsTheIslandItsFlanksAndItsEvidence)
{
    TARNEVO_REQUIRE_TOOL("xmllint");
    GenomeResults results = testing_support::sampleResults();
    results.evidence = true;
    IslandResult& island = results.islands[0];  // first_1, chr2 [1000, 5000)
    ASSERT_EQ(island.id, "first_1");
    island.evidence.present = true;
    island.evidence.repeat = "ACGTACGTACGTAC";
    island.evidence.repeatMeaningful = true;
    island.evidence.repeatLeftStart = 990;
    island.evidence.repeatRightStart = 4990;
    island.evidence.leftPlaced = true;
    island.evidence.compositionalStart = 1200;
    island.evidence.compositionalEnd = 4800;
    ScratchDirectory scratch;
    scratch.write("zoom.svg", islandZoomSvg(results, island));
    const auto lint = testing_support::runTool({"xmllint", "--noout", (scratch / "zoom.svg").string()}, scratch.path());
    ASSERT_EQ(lint.status, 0) << lint.err;
    // The view is [0, 7000): the island, refined_1 inside it, and no island of chr10.
    EXPECT_EQ(xpathCount(scratch, "zoom.svg", islandBars("first")), 1);
    EXPECT_EQ(xpathCount(scratch, "zoom.svg", islandBars("refined")), 1);
    EXPECT_EQ(xpathCount(scratch, "zoom.svg", "//*[local-name()='rect'][@class='repeat']"), 2);
    EXPECT_EQ(xpathCount(scratch, "zoom.svg", "//*[local-name()='line'][@class='edge']"), 2);
    EXPECT_EQ(xpathCount(scratch, "zoom.svg", "//*[local-name()='text'][. = 'first_1, 4,000 bp, best P 1e-04']"), 1);
    EXPECT_EQ(xpathCount(scratch, "zoom.svg", "//*[local-name()='text'][starts-with(., 'chr2:1,001-5,000, 3 windows')]"), 1);
    // A record name too long for the panel is cut, not run out of the picture.
    results.records[0].name = std::string(200, 'r');
    for (IslandResult& i : results.islands) if (i.record == "chr2") i.record = results.records[0].name;
    for (WindowResult& w : results.windows) if (w.record == "chr2") w.record = results.records[0].name;
    const std::string cut = islandZoomSvg(results, results.islands[0]);
    EXPECT_NE(cut.find(std::string(60, 'r') + "...</text>"), std::string::npos);
    const std::regex shown("<text[^>]*>([^<]*)</text>");
    for (auto it = std::sregex_iterator(cut.begin(), cut.end(), shown); it != std::sregex_iterator(); ++it)
        EXPECT_EQ(std::string((*it)[1]).find(std::string(100, 'r')), std::string::npos);
    EXPECT_EQ(xpathCount(scratch, "zoom.svg", "//*[local-name()='text'][@class='tick'][. = '6 kb']"), 1);
    EXPECT_EQ(xpathCount(scratch, "zoom.svg", "//*[local-name()='text'][@class='tick'][. = '8 kb']"), 0);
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
    scratch.write("plot.svg", plotSvgText(results));
    const auto lint = testing_support::runTool({"xmllint", "--noout", (scratch / "plot.svg").string()}, scratch.path());
    EXPECT_EQ(lint.status, 0) << lint.err;
}

}  // namespace
}  // namespace tarnevo
