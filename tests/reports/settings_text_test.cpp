// The settings of the results as the report page and the picture name them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "reports/settings_text.hpp"

namespace tarnevo {
namespace {

// Joins each name and value pair to "name = value" in the order settingRows returns them, so one
// vector comparison checks names, values, order and that no row is extra.
std::vector<std::string> rowTexts(const GenomeResults& results)
{
    std::vector<std::string> texts;
    for (const auto& [name, value] : settingRows(results)) texts.push_back(name + " = " + value);
    return texts;
}

TEST(SettingRows, ResultsWithoutSettingsHaveNone)
{
    EXPECT_TRUE(settingRows(GenomeResults{}).empty());
}

// Every setting a run can name, in the order the files give them; each
// replicon's null models come before its cores' cut-off, and how the islands
// were called comes last.
TEST(SettingRows, ARunNamesItsSettingsThenEachRepliconsNullsAndCutOffThenTheCalls)
{
    GenomeResults results;
    // The rows from measure to samples are never set below, so the expected values 4, 4, 5000,
    // 5000, 2500 and 30 pin the defaults of RunSettings.
    RunSettings& s = results.runSettings.emplace();
    // Numbers are cut to six significant digits: the row must read 0.0123457.
    s.cutOffPValue = 0.0123456789;
    s.overlapWindowCount = 4;
    // Without a P-value of its own the refinement gets no refine-cutoff row; its cut-offs come
    // from the callings below.
    s.refinement = RunSettings::Refinement{3000, 500, std::nullopt, 2};
    s.byFdr = true;
    s.falseDiscoveryRate = 0.5;
    s.extendPValue = 0.1;
    s.nullWindows = 1000;
    s.empiricalNull = true;
    s.eachRecordAReplicon = true;
    s.islandsFile = "given.bed";
    s.replicates = 3;
    s.relatives = RunSettings::Relatives{"asm10", 0.5};
    // One entry for each form of null row. The fitted empirical null shows three decimals, 0.01234
    // as 0.012; the unfitted one says so instead of showing its 0 and 1; the one that is not
    // empirical shows its factor 1.25 as a lambda.
    results.inflations = {{ScanPhase::first, 5000, 1.0, 1000, true, true, 0.01234, 1.5, "chr"},
                          {ScanPhase::first, 10000, 1.0, 1000, true, false, 0, 1, "chr"},
                          {ScanPhase::refinement, 3000, 1.25, 500, false, true, 0, 1, "plasmid"}};
    // The first-phase entry, whose flag is false, gets no row. The plasmid has no cut-off and
    // reads "none", and it stays ahead of chr because the given order is kept.
    results.callings = {{ScanPhase::first, "chr", false, std::nullopt},
                        {ScanPhase::refinement, "plasmid", true, std::nullopt},
                        {ScanPhase::refinement, "chr", true, 1e-05}};
    results.scoredCalls = true;
    EXPECT_EQ(rowTexts(results),
              (std::vector<std::string>{
                  "measure = 4", "k = 4", "window = 5000", "increment = 5000", "step = 2500", "samples = 30",
                  "cutoff = 0.0123457", "min-windows = 4", "refine-window = 3000", "refine-step = 500",
                  "refine-min-windows = 2", "fdr = 0.5", "extend = 0.1", "null-windows = 1000",
                  "null-model = empirical", "replicons = each", "islands = given.bed", "replicates = 3",
                  "relatives-preset = asm10", "relatives-absent = 0.5", "null 5000 chr = location 0.012 scale 1.500",
                  "null 10000 chr = not fitted", "refine-lambda 3000 plasmid = 1.250",
                  "refine-fdr-cutoff plasmid = none", "refine-fdr-cutoff chr = 1e-05",
                  "calls = island score: high and medium"}));
}

// A session's settings say which of them the report only assumed.
TEST(SettingRows, ASessionMarksWhatTheReportAssumed)
{
    // The flag after each value says whether it was assumed: 0.05 is marked, 0.001 is not.
    GenomeResults results;
    results.sessionSettings = SessionSettings{1, false, 0.05, true, 0.001, false, "session"};
    EXPECT_EQ(rowTexts(results), (std::vector<std::string>{"measure = 1", "cutoff = 0.05 (assumed)",
                                                           "refine-cutoff = 0.001", "from = dialogue files in session"}));
    // A missing refinement cut-off leaves its row out altogether.
    results.sessionSettings = SessionSettings{4, true, 0.1, false, std::nullopt, false, "."};
    EXPECT_EQ(rowTexts(results), (std::vector<std::string>{"measure = 4 (assumed)", "cutoff = 0.1",
                                                           "from = dialogue files in ."}));
}

}  // namespace
}  // namespace tarnevo
