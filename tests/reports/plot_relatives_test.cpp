// The relatives' rows of plot.svg: one row per relative in every drawn
// record's island track, a rect per covered stretch (those less than a pixel
// apart joined), none without relatives.
#include "reports/plot_svg.hpp"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "reports/sample_results.hpp"
#include "support/external_tool.hpp"
#include "support/scratch_directory.hpp"

namespace tarnevo {
namespace {

using testing_support::ScratchDirectory;

int xpathCount(const ScratchDirectory& scratch, const std::string& expression)
{
    const auto run = testing_support::runTool({"xmllint", "--xpath", "count(" + expression + ")",
                                               (scratch / "plot.svg").string()},
                                              scratch.path());
    EXPECT_EQ(run.status, 0) << run.err;
    return std::stoi(run.out.empty() ? "-1" : run.out);
}

std::string relativeRects(const std::string& record)
{
    return "//*[local-name()='g'][@data-record='" + record + "']//*[local-name()='rect'][@class='relative']";
}

TEST(PlotRelatives, EachRelativeIsARowOfWhatItCovers)
{
    TARNEVO_REQUIRE_TOOL("xmllint");
    GenomeResults results = testing_support::sampleResults();
    // chr2 (20 kb): the first relative lacks 8,000-12,000, the second covers
    // it in two stretches a few letters apart (under a pixel: one rect).
    results.relatives = {{"lacking.fa", {{{0, 8000}, {12000, 20000}}, {{0, 8000}}, {}}},
                         {"carrying.fa", {{{0, 10000}, {10003, 20000}}, {}, {}}}};
    ScratchDirectory scratch;
    scratch.write("plot.svg", plotSvgText(results));
    EXPECT_EQ(xpathCount(scratch, relativeRects("chr2")), 3);
    EXPECT_EQ(xpathCount(scratch, relativeRects("chr10")), 1);
    EXPECT_EQ(xpathCount(scratch, relativeRects("chr2") + "/*[local-name()='title'][. = 'lacking.fa']"), 2);
    const std::string svg = plotSvgElement(results, PlotFooter::parameters);
    EXPECT_NE(svg.find(">relative 2</text>"), std::string::npos);
    EXPECT_NE(svg.find("aligned in a relative"), std::string::npos);
    // The first relative's two rects of chr2 leave the lacked stretch out:
    // the gap between them is a fifth of the panel.
    const std::regex rect(R"re(<rect class="relative" x="([\d.]+)" y="[\d.]+" width="([\d.]+)")re");
    std::vector<std::pair<double, double>> spans;
    for (std::sregex_iterator it(svg.begin(), svg.end(), rect), end; it != end && spans.size() < 2; ++it)
        spans.push_back({std::stod((*it)[1]), std::stod((*it)[2])});
    ASSERT_EQ(spans.size(), 2U);
    const double panel = spans[1].first + spans[1].second - spans[0].first;
    EXPECT_NEAR((spans[1].first - (spans[0].first + spans[0].second)) / panel, 0.2, 0.01);
    EXPECT_EQ(plotSvgElement(testing_support::sampleResults(), PlotFooter::parameters).find("class=\"relative\""), std::string::npos);
}

// With the mobility genes searched, their row comes first and each relative's
// row below it, none drawn over another.
TEST(PlotRelatives, TheRelativesRowsComeBelowTheMobilityRow)
{
    GenomeResults results = testing_support::sampleResults();
    results.mobilitySearch = GeneSearch::searched;
    results.relatives = {{"lacking.fa", {{{0, 8000}}, {}, {}}}, {"carrying.fa", {{{0, 20000}}, {}, {}}}};
    const std::string svg = plotSvgElement(results, PlotFooter::parameters);
    const auto labelY = [&](const std::string& label) {
        const std::regex text("<text x=\"[\\d.]+\" y=\"([\\d.]+)\"[^>]*>" + label + "</text>");
        std::smatch found;
        return std::regex_search(svg, found, text) ? std::stod(found[1]) : -1.0;
    };
    const double mobility = labelY("mobility");
    const double first = labelY("relative 1");
    const double second = labelY("relative 2");
    ASSERT_GT(mobility, 0.0) << svg;
    EXPECT_GT(first, mobility);
    EXPECT_GT(second, first);
}

}  // namespace
}  // namespace tarnevo
