// The reading of aragorn's batch output: real output for pieces of the
// Escherichia coli 536 chromosome (NC_008253.1) and for one file of three
// sequences (tests/evidence/data/aragorn-batch.txt), and lines no aragorn
// writes, each of which costs its own line only.
#include "evidence/aragorn.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <tuple>

namespace tarnevo {
namespace {

// aragorn -t -m -gcbact -w -l on 4,904,001-4,905,000: three tRNA-Leu on the reverse strand.
constexpr const char* aragornReverse =
    ">s0\n"
    "3 genes found\n"
    "1   tRNA-Leu                    c[315,401]\t35  \t(cag)\n"
    "2   tRNA-Leu                    c[436,522]\t35  \t(cag)\n"
    "3   tRNA-Leu                    c[551,637]\t35  \t(cag)\n";

// The same on 2,763,001-2,764,000: the tmRNA gene ssrA.
constexpr const char* aragornTmRna =
    ">s0\n"
    "1 genes found\n"
    "1   tmRNA                        [346,708]\t90,125\tANDENYALAA**\n";

std::string batchOutput()
{
    std::ifstream in(std::filesystem::path(TARNEVO_SOURCE_DIR) / "tests/evidence/data/aragorn-batch.txt");
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

using Gene = std::tuple<std::size_t, RnaKind, std::int64_t, std::int64_t, char, std::string, std::string>;

std::vector<Gene> genesOf(const ToolReport& report)
{
    std::vector<Gene> genes;
    for (const ReportedGene& g : report.genes)
        genes.emplace_back(g.sequence, g.gene.kind, g.gene.start, g.gene.end, g.gene.strand, g.gene.product,
                           g.gene.anticodon);
    return genes;
}

TEST(ParseAragorn, ReadsEachGeneOnItsSequenceWithStrandPositionsAndAnticodon)
{
    struct Case {
        std::string output;
        std::vector<Gene> expected;
    };
    const Case cases[] = {
        {aragornReverse,
         {{0, RnaKind::tRNA, 314, 401, '-', "tRNA-Leu", "cag"},
          {0, RnaKind::tRNA, 435, 522, '-', "tRNA-Leu", "cag"},
          {0, RnaKind::tRNA, 550, 637, '-', "tRNA-Leu", "cag"}}},
        {aragornTmRna, {{0, RnaKind::tmRNA, 345, 708, '+', "tmRNA", ""}}},
        // Three sequences in one file; the tRNA-Tyr of s1 runs off its start (c[-1,82]).
        {batchOutput(),
         {{0, RnaKind::tRNA, 147, 232, '+', "tRNA-Leu", "caa"},
          {1, RnaKind::tRNA, -2, 82, '-', "tRNA-Tyr", "gta"},
          {1, RnaKind::tRNA, 110, 186, '-', "tRNA-Val", "tac"},
          {1, RnaKind::tRNA, 192, 266, '-', "tRNA-Glu", "ttc"}}},
        {">s0\n0 genes found\n>end \t1 sequences\n", {}},
    };
    for (const Case& c : cases) {
        const ToolReport report = parseAragorn(c.output);
        EXPECT_EQ(genesOf(report), c.expected) << c.output;
        EXPECT_TRUE(report.unexpected.empty()) << report.unexpected.front();
    }
}

TEST(ParseAragorn, ThreePrimeEndFollowsTheStrand)
{
    EXPECT_EQ(parseAragorn(aragornReverse).genes[0].gene.threePrime(), 314);
    EXPECT_EQ(parseAragorn(batchOutput()).genes[0].gene.threePrime(), 231);
}

// A line no aragorn writes, between two good genes: one warning quoting it
// by number, and both good genes read.
TEST(ParseAragorn, AnUnexpectedLineIsOneWarningAndTheRestIsRead)
{
    struct Case {
        std::string line;
        std::string quoted;  // how the warning quotes it
    };
    const Case cases[] = {
        {"2   tRNA-Leu   c[315;401]\t35\t(cag)", "2   tRNA-Leu   c[315;401]\\x0935\\x09(cag)"},
        {"2   tRNA-Leu   [4900000,120]\t35\t(cag)", "2   tRNA-Leu   [4900000,120]\\x0935\\x09(cag)"},
        {"2   tRNA-Leu   [315,401]\t35", "2   tRNA-Leu   [315,401]\\x0935"},
        {"2   tRNA-Leu   [nan,401]\t35\t(cag)", "2   tRNA-Leu   [nan,401]\\x0935\\x09(cag)"},
    };
    for (const Case& c : cases) {
        const std::string output = ">s0\n3 genes found\n1   tRNA-Glu   [10,85]\t35\t(ttc)\n" + c.line +
                                   "\n3   tRNA-Asp   [200,276]\t35\t(gtc)\n";
        const ToolReport report = parseAragorn(output);
        ASSERT_EQ(report.unexpected.size(), 1u) << c.line;
        EXPECT_EQ(report.unexpected[0].find("aragorn output line 4: \"" + c.quoted + "\""), 0u) << report.unexpected[0];
        ASSERT_EQ(report.genes.size(), 2u) << c.line;
        EXPECT_EQ(report.genes[0].gene.product, "tRNA-Glu");
        EXPECT_EQ(report.genes[1].gene.product, "tRNA-Asp");
    }
}

// A gene belongs to the sequence whose title precedes it: one before any
// title, or after a title the file did not hold, is unexpected.
TEST(ParseAragorn, AGeneWithoutATitleOfOursIsUnexpected)
{
    const ToolReport report = parseAragorn("1   tRNA-Glu   [10,85]\t35\t(ttc)\n>s0\n1   tRNA-Asp   [200,276]\t35\t(gtc)\n"
                                           ">chromosome\n1   tRNA-Leu   [300,385]\t35\t(caa)\n");
    ASSERT_EQ(report.unexpected.size(), 3u);
    EXPECT_NE(report.unexpected[0].find("line 1"), std::string::npos) << report.unexpected[0];
    EXPECT_NE(report.unexpected[1].find("line 4: \">chromosome\""), std::string::npos) << report.unexpected[1];
    EXPECT_NE(report.unexpected[2].find("line 5"), std::string::npos) << report.unexpected[2];
    ASSERT_EQ(report.genes.size(), 1u);
    EXPECT_EQ(report.genes[0].gene.product, "tRNA-Asp");
}

}  // namespace
}  // namespace tarnevo
