// The names of the folders tarnevo run writes: genome names that could leave
// the output folder or take a result file's place are refused with their
// reason; record folders are made safe by rule, and records that cannot be
// written are named before the scan.
#include "reports/output_names.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tarnevo {
namespace {

struct NameCase {
    std::string name;
    std::string problem;  // the start of the reason, or empty for a good name
};

TEST(GenomeFolderName, EachBadNameIsRefusedWithItsReason)
{
    const std::vector<NameCase> cases = {
        {"E_coli", ""},
        {"sample genome", ""},
        {"a..b", ""},
        {"...x", "begins with '.'"},  // not only dots, but hidden
        {"", "is empty"},
        {".", "is made only of dots"},
        {"..", "is made only of dots"},
        {"....", "is made only of dots"},
        {"a/b", "holds a '/'"},
        {"a\tb", "holds a tab"},
        {"a\nb", "holds a tab, a line end"},
        {std::string("a\x7f"), "holds a tab, a line end or another control"},
        {std::string(255, 'g'), ""},
        {std::string(256, 'g'), "is 256 bytes long"},
        {".hidden", "begins with '.'"},
        {"summary.tsv", "is taken by one of tarnevo's result files"},
        {"index.html", "is taken by one"},
        {"Report.HTML", "is taken by one"},
        {"islands.bed", "is taken by one"},
        {"windows.bedgraph", "is taken by one"},
        {"plot.svg", "is taken by one"},
    };
    for (const NameCase& c : cases) {
        const auto problem = genomeFolderNameProblem(c.name);
        if (c.problem.empty()) {
            EXPECT_FALSE(problem) << c.name << ": " << problem.value_or("");
        } else {
            ASSERT_TRUE(problem) << c.name;
            EXPECT_EQ(problem->rfind(c.problem, 0), 0u) << c.name << ": " << *problem;
        }
    }
}

TEST(RecordFolderName, IsSafeAndNeverAResultFilesName)
{
    EXPECT_EQ(recordFolderName("chromosome"), "chromosome");
    EXPECT_EQ(recordFolderName("NC_000913.3|ecoli"), "NC_000913.3_ecoli");
    EXPECT_EQ(recordFolderName(".."), "_..");
    EXPECT_EQ(recordFolderName("summary.tsv"), "_summary.tsv");
    EXPECT_EQ(recordFolderName("report.html"), "_report.html");
    EXPECT_EQ(recordFolderName("Plot.svg"), "_Plot.svg");
    EXPECT_EQ(recordFolderName("summary.tsv2"), "summary.tsv2");
}

TEST(RecordNameProblem, TooLongFolderNamesAndBedHeaderLookalikesAreNamed)
{
    EXPECT_FALSE(recordNameProblem("contig_1"));
    EXPECT_FALSE(recordNameProblem(std::string(255, 'a')));
    const auto tooLong = recordNameProblem(std::string(300, 'a'));
    ASSERT_TRUE(tooLong);
    EXPECT_EQ(*tooLong, "its folder name would be 300 bytes long; a folder name can have at most 255");
    for (const std::string name : {"#1", "track", "track_7", "browser1"}) {
        const auto problem = recordNameProblem(name);
        ASSERT_TRUE(problem) << name;
        EXPECT_NE(problem->find("BED readers"), std::string::npos) << *problem;
    }
    EXPECT_FALSE(recordNameProblem("xtrack"));
    EXPECT_FALSE(recordNameProblem("Track1"));  // the readers compare case by case
}

TEST(ShortenedForMessages, KeepsSixtyBytes)
{
    EXPECT_EQ(shortenedForMessages("short"), "short");
    EXPECT_EQ(shortenedForMessages(std::string(61, 'x')), std::string(60, 'x') + "...");
}

}  // namespace
}  // namespace tarnevo
