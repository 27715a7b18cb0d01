#include "evidence/edge_placement.hpp"

#include <gtest/gtest.h>

#include "support/random_letters.hpp"

#include <random>

namespace tarnevo {
namespace {

using testing_support::randomLetters;

// 200 kb of background with an island integrated at a tRNA gene on the +
// strand at 50,000-50,076: the gene's last 20 letters repeat at 110,000.
struct Integrated {
    std::string letters = randomLetters(200000, 11);
    RnaGene gene{RnaKind::tRNA, 50000, 50076, '+', "tRNA-Leu", "caa"};
    // attL is the gene's exclusive end less the site: 50076 - 20 = 50056.
    std::int64_t attL = 50056, attR = 110000;
    int siteLength = 20;
    // The members are initialized before this body runs, so the gene's tail can be copied from
    // letters itself. Replacing 20 letters by 20 keeps the length and every other coordinate.
    Integrated() { letters.replace(static_cast<std::size_t>(attR), 20, letters.substr(50056, 20)); }
};

TEST(PlaceEdges, MovesBothEdgesOntoTheAttachmentSites)
{
    const Integrated genome;
    // The left edge has to move 1,944 letters outwards to reach attL, and the right one 2,520 to
    // reach the end of the second copy at 110,020.
    const auto placed = placeEdges(genome.letters, {{52000, 107500}}, {genome.gene}, EdgeSettings{});
    ASSERT_EQ(placed.size(), 1u);
    const PlacedIsland& island = placed[0];
    ASSERT_TRUE(island.repeat.has_value());
    EXPECT_TRUE(island.repeatAtGene);
    EXPECT_TRUE(island.repeatMeaningful);
    EXPECT_LE(island.placed.start, genome.attL);
    EXPECT_GE(island.placed.start, genome.attL - 2);  // chance letters may lengthen the site
    // Chance matches lengthen both copies alike, so the span is the distance between the copies,
    // 59,944, plus the length of the repeat found. An exact 20 letters would give 59,964.
    EXPECT_EQ(island.placed.end - island.placed.start, genome.attR - genome.attL + island.repeat->length);
    EXPECT_EQ(island.compositional.start, 52000);
    EXPECT_EQ(island.compositional.end, 107500);
    EXPECT_TRUE(island.leftPlaced && island.rightPlaced);
    // The index refers to the gene list passed in, which holds one gene here.
    EXPECT_EQ(island.leftGene, std::optional<std::size_t>(0));
}

TEST(PlaceEdges, PiecesBetweenTheSameEvidenceMerge)
{
    const Integrated genome;
    const auto placed =
        placeEdges(genome.letters, {{52000, 70000}, {75000, 90000}, {95000, 107500}}, {genome.gene}, EdgeSettings{});
    ASSERT_EQ(placed.size(), 1u);
    // The pieces are indices into the input spans, so a merged island can be traced back to what
    // it was made of.
    EXPECT_EQ(placed[0].pieces, (std::vector<std::size_t>{0, 1, 2}));
    EXPECT_EQ(placed[0].compositional.end, 107500);
    EXPECT_GE(placed[0].placed.end, genome.attR + genome.siteLength);
}

TEST(PlaceEdges, AnIslandAtTheNextGeneOfOneKindIsNotMergedWithTheIslandBeforeIt)
{
    // Two tRNA genes sharing their 3' ends, as tandem tRNA-Asn genes do; the
    // island at the second one ends in a copy of that end. The island before
    // it, at the first gene, has no copy of its own.
    const Integrated one;
    std::string letters = one.letters;
    const RnaGene firstGene{RnaKind::tRNA, 30000, 30076, '+', "tRNA-Leu", "caa"};
    // The gene's last 20 letters now stand at 30,056, 50,056 and 110,000. The copy at 110,000 thus
    // matches both genes, and the island must be paired with the nearer one.
    letters.replace(30000, 76, letters.substr(50000, 76));
    const auto placed =
        placeEdges(letters, {{32000, 45000}, {52000, 107500}}, {firstGene, one.gene}, EdgeSettings{});
    ASSERT_EQ(placed.size(), 2u);
    EXPECT_EQ(placed[0].pieces, std::vector<std::size_t>{0});
    EXPECT_EQ(placed[0].placed.start, 30075);  // moved to its gene's 3' end only
    EXPECT_FALSE(placed[0].repeatAtGene);
    EXPECT_EQ(placed[1].pieces, std::vector<std::size_t>{1});
    EXPECT_TRUE(placed[1].repeatAtGene);
    EXPECT_LE(placed[1].placed.start, one.attL);
    EXPECT_GE(placed[1].placed.start, one.attL - 2);
    EXPECT_GE(placed[1].placed.end, one.attR + one.siteLength);
}

TEST(PlaceEdges, EdgesFartherThanTheFlankStay)
{
    const Integrated genome;
    EdgeSettings settings;
    // The gene's end lies 1,924 letters before the island and the second copy starts 2,500 after
    // it, both out of reach of a flank of 1,000.
    settings.flank = 1000;
    const auto placed = placeEdges(genome.letters, {{52000, 107500}}, {genome.gene}, settings);
    ASSERT_EQ(placed.size(), 1u);
    EXPECT_EQ(placed[0].placed.start, 52000);
    EXPECT_EQ(placed[0].placed.end, 107500);
    EXPECT_FALSE(placed[0].leftPlaced || placed[0].rightPlaced);
}

TEST(PlaceEdges, AGeneAloneMovesTheEdgeItsThreePrimeEndFaces)
{
    const std::string letters = randomLetters(200000, 5);
    struct Case {
        const char* what;
        RnaGene gene;
        Span expected;
    };
    // The gene's 3' letter stays inside the island. On + it is the last letter, 48076 - 1 = 48075,
    // which becomes the start; on - it is the first letter, 92000, so the exclusive end is 92001.
    const Case cases[] = {
        {"+ gene at the left edge", {RnaKind::tRNA, 48000, 48076, '+', "tRNA-Phe", "gaa"}, {48075, 90000}},
        {"- gene at the right edge", {RnaKind::tmRNA, 92000, 92363, '-', "tmRNA", ""}, {50000, 92001}},
        {"+ gene at the right edge faces away", {RnaKind::tRNA, 92000, 92076, '+', "tRNA-Phe", "gaa"}, {50000, 90000}},
        {"rRNA genes are no evidence here", {RnaKind::rRNA, 48000, 49500, '+', "16S_rRNA", ""}, {50000, 90000}},
    };
    for (const Case& c : cases) {
        const auto placed = placeEdges(letters, {{50000, 90000}}, {c.gene}, EdgeSettings{});
        ASSERT_EQ(placed.size(), 1u) << c.what;
        EXPECT_EQ(placed[0].placed.start, c.expected.start) << c.what;
        EXPECT_EQ(placed[0].placed.end, c.expected.end) << c.what;
        EXPECT_FALSE(placed[0].repeatAtGene) << c.what;
    }
}

TEST(PlaceEdges, WithoutGenesIslandsKeepTheirEdgesAndTheirLongestRepeat)
{
    std::string letters = randomLetters(200000, 5);
    const std::string site = randomLetters(25, 77);
    // Both copies lie outside the island, each starting 1,000 letters from its edge. Without a
    // gene the repeat is reported, but it does not move the edges.
    letters.replace(49000, 25, site);
    letters.replace(91000, 25, site);
    const auto placed = placeEdges(letters, {{50000, 90000}, {150000, 160000}}, {}, EdgeSettings{});
    ASSERT_EQ(placed.size(), 2u);
    EXPECT_EQ(placed[0].placed.start, 50000);
    EXPECT_EQ(placed[0].placed.end, 90000);
    ASSERT_TRUE(placed[0].repeat.has_value());
    EXPECT_GE(placed[0].repeat->length, 25);
    EXPECT_TRUE(placed[0].repeatMeaningful);
    EXPECT_FALSE(placed[0].repeatAtGene);
    EXPECT_EQ(placed[1].pieces, std::vector<std::size_t>{1});
}

}  // namespace
}  // namespace tarnevo
