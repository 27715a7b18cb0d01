// The parsers of aragorn's and barrnap's outputs, on excerpts of their real
// output for pieces of the Escherichia coli 536 chromosome (NC_008253.1).
#include "evidence/rna_genes.hpp"

#include <gtest/gtest.h>

#include "core/failure.hpp"

namespace tarnevo {
namespace {

// aragorn -t -m -gcbact -w -l on 4,904,001-4,905,000: three tRNA-Leu on the reverse strand.
constexpr const char* aragornReverse =
    ">piece\n"
    "3 genes found\n"
    "1   tRNA-Leu                    c[315,401]\t35  \t(cag)\n"
    "2   tRNA-Leu                    c[436,522]\t35  \t(cag)\n"
    "3   tRNA-Leu                    c[551,637]\t35  \t(cag)\n";

// The same on 2,763,001-2,764,000: the tmRNA gene ssrA.
constexpr const char* aragornTmRna =
    ">piece\n"
    "1 genes found\n"
    "1   tmRNA                        [346,708]\t90,125\tANDENYALAA**\n";

// On 227,001-233,500: the spacer and distal tRNAs of an rRNA operon.
constexpr const char* aragornForward =
    ">piece\n"
    "2 genes found\n"
    "1   tRNA-Glu                   [2558,2633]\t35  \t(ttc)\n"
    "2   tRNA-Asp                   [5996,6072]\t35  \t(gtc)\n";

// barrnap --quiet on 227,001-233,500.
constexpr const char* barrnapOperon =
    "##gff-version 3\n"
    "piece\tbarrnap:0.9\trRNA\t934\t2471\t0\t+\t.\tName=16S_rRNA;product=16S ribosomal RNA\n"
    "piece\tbarrnap:0.9\trRNA\t5828\t5938\t1.3e-14\t+\t.\tName=5S_rRNA;product=5S ribosomal RNA\n";

// The outputs count from 1 and include the end, while RnaGene counts from 0 with an exclusive end:
// only the start drops by one, so c[315,401] becomes 314 to 401. The leading c means the - strand.
TEST(ParseAragorn, ReadsEachGeneLineWithStrandPositionsAndAnticodon)
{
    struct Case {
        const char* output;
        std::vector<RnaGene> expected;
    };
    const Case cases[] = {
        {aragornReverse,
         {{RnaKind::tRNA, 314, 401, '-', "tRNA-Leu", "cag"},
          {RnaKind::tRNA, 435, 522, '-', "tRNA-Leu", "cag"},
          {RnaKind::tRNA, 550, 637, '-', "tRNA-Leu", "cag"}}},
        {aragornTmRna, {{RnaKind::tmRNA, 345, 708, '+', "tmRNA", ""}}},
        {aragornForward,
         {{RnaKind::tRNA, 2557, 2633, '+', "tRNA-Glu", "ttc"}, {RnaKind::tRNA, 5995, 6072, '+', "tRNA-Asp", "gtc"}}},
        {">empty\n0 genes found\n", {}},
    };
    for (const Case& c : cases) {
        const std::vector<RnaGene> genes = parseAragorn(c.output);
        // This must be an ASSERT: the loop below indexes expected by the size of genes and would
        // run past its end if more genes were parsed.
        ASSERT_EQ(genes.size(), c.expected.size()) << c.output;
        for (std::size_t i = 0; i < genes.size(); ++i) {
            EXPECT_EQ(genes[i].kind, c.expected[i].kind);
            EXPECT_EQ(genes[i].start, c.expected[i].start);
            EXPECT_EQ(genes[i].end, c.expected[i].end);
            EXPECT_EQ(genes[i].strand, c.expected[i].strand);
            EXPECT_EQ(genes[i].product, c.expected[i].product);
            EXPECT_EQ(genes[i].anticodon, c.expected[i].anticodon);
        }
    }
}

// threePrime gives the position of the gene's last transcribed letter, not an exclusive bound. On
// - that is the start, 314; on + it is the end less one, 2633 - 1 = 2632.
TEST(ParseAragorn, ThreePrimeEndFollowsTheStrand)
{
    const auto reverse = parseAragorn(aragornReverse);
    EXPECT_EQ(reverse[0].threePrime(), 314);
    const auto forward = parseAragorn(aragornForward);
    EXPECT_EQ(forward[0].threePrime(), 2632);
}

TEST(ParseAragorn, ABrokenGeneLineIsAFailureNamingTheLine)
{
    for (const char* output : {">p\n1 genes found\n1   tRNA-Leu   c[315;401]\t35\t(cag)\n",
                               ">p\n1 genes found\n1   tRNA-Leu   [4900000,120]\t35\t(cag)\n",
                               ">p\n1 genes found\n1   tRNA-Leu   [315,401]\t35\n"}) {
        try {
            parseAragorn(output);
            // This records a failure without throwing, so the loop goes on to the remaining
            // outputs. An exception of another type than Failure would leave the loop and fail the
            // test.
            ADD_FAILURE() << "no failure for " << output;
        } catch (const Failure& failure) {
            EXPECT_NE(std::string(failure.what()).find("aragorn output line 3"), std::string::npos) << failure.what();
        }
    }
}

// GFF also counts from 1 with an inclusive end, so 934 to 2471 becomes 933 to 2471, a gene of
// 1,538 letters. The product is taken from the Name attribute, 16S_rRNA, and not from the longer
// text of the product attribute. A header without features is a valid, empty result.
TEST(ParseBarrnap, ReadsTheRrnaFeatures)
{
    const std::vector<RnaGene> genes = parseBarrnap(barrnapOperon);
    ASSERT_EQ(genes.size(), 2u);
    EXPECT_EQ(genes[0].kind, RnaKind::rRNA);
    EXPECT_EQ(genes[0].start, 933);
    EXPECT_EQ(genes[0].end, 2471);
    EXPECT_EQ(genes[0].strand, '+');
    EXPECT_EQ(genes[0].product, "16S_rRNA");
    EXPECT_EQ(genes[1].product, "5S_rRNA");
    EXPECT_EQ(genes[1].start, 5827);
    EXPECT_TRUE(parseBarrnap("##gff-version 3\n").empty());
}

TEST(ParseBarrnap, ABrokenFeatureLineIsAFailure)
{
    // In turn: a line that stops after the strand and lacks the last two of GFF's nine columns, a
    // start after the end, and a strand that is neither + nor -. A broken line must stop the
    // parse, since skipping it would silently lose a gene.
    for (const char* output : {"##gff-version 3\npiece\tbarrnap:0.9\trRNA\t934\t2471\t0\t+\n",
                               "##gff-version 3\npiece\tbarrnap:0.9\trRNA\t2471\t934\t0\t+\t.\tName=16S_rRNA\n",
                               "##gff-version 3\npiece\tbarrnap:0.9\trRNA\t934\t2471\t0\t?\t.\tName=16S_rRNA\n"})
        EXPECT_THROW(parseBarrnap(output), Failure) << output;
}

}  // namespace
}  // namespace tarnevo
