// The model's helpers: G+C over A, C, G and T in either case, the bins of a G+C
// track with their written positions, and the numbering of islands with the
// first-phase island each refined one lies in.
#include "results/genome_results.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "composition/kmer_codes.hpp"
#include "core/failure.hpp"
#include "reports/sample_results.hpp"
#include "support/test_names.hpp"

namespace tarnevo {
namespace {

struct GcCase {
    std::string letters;
    double expected;
};

void PrintTo(const GcCase& c, std::ostream* os)
{
    *os << testing_support::quoted(c.letters) << " -> " << c.expected;
}

class GcFraction : public ::testing::TestWithParam<GcCase> {};

TEST_P(GcFraction, CountsGAndCOverTheFourBasesInEitherCase)
{
    EXPECT_DOUBLE_EQ(gcFraction(GetParam().letters), GetParam().expected) << GetParam().letters;
}

INSTANTIATE_TEST_SUITE_P(Letters, GcFraction,
                         ::testing::Values(GcCase{"GGCC", 1.0}, GcCase{"gcAT", 0.5}, GcCase{"aaat", 0.0},
                                           GcCase{"gNNNNa", 0.5}, GcCase{"cC-\nnnT", 2.0 / 3.0},
                                           GcCase{"G", 1.0}),
                         [](const ::testing::TestParamInfo<GcCase>& info) {
                             return std::to_string(info.index) + "_" + testing_support::testName(info.param.letters);
                         });

TEST(GcFraction, IsNotANumberWithoutABase)
{
    EXPECT_TRUE(std::isnan(gcFraction("")));
    EXPECT_TRUE(std::isnan(gcFraction("NNnn--")));
}

// The count folds case with a bit instead of looking each letter up, so that
// it runs in vector registers; every byte must still count as the base code
// table (composition/kmer_codes) classifies it. A run of the byte long enough
// for the vector loop, then "ac" so that there is always a base.
TEST(GcFraction, ClassifiesEveryByteAsTheBaseCodeTableDoes)
{
    for (int byte = 0; byte < 256; ++byte) {
        const std::string letters = std::string(257, static_cast<char>(byte)) + "ac";
        const std::uint8_t code = baseCode[static_cast<std::size_t>(byte)];
        const double expected = code == noBase              ? 1.0 / 2
                                : code == 1 || code == 2 ? 258.0 / 259
                                                         : 1.0 / 259;
        EXPECT_EQ(gcFraction(letters), expected) << "byte " << byte;
    }
}

TEST(GcTrack, CutsIntoBinsWithAShorterLastOne)
{
    const GcTrack track = gcTrack("GGGGaaaaGCgc", 5);
    EXPECT_EQ(track.binLength, 5);
    EXPECT_EQ(track.starts, (std::vector<std::int64_t>{0, 5, 10}));
    ASSERT_EQ(track.fractions.size(), 3u);
    EXPECT_DOUBLE_EQ(track.fractions[0], 0.8);  // GGGGa
    EXPECT_DOUBLE_EQ(track.fractions[1], 0.4);  // aaaGC
    EXPECT_DOUBLE_EQ(track.fractions[2], 1.0);  // gc
}

TEST(GcTrack, MeasuresTheSkewOfEachBin)
{
    const GcTrack track = gcTrack("GGGGaaaaGCgcCcCNNNNN", 5);
    ASSERT_EQ(track.skews.size(), 4u);
    EXPECT_DOUBLE_EQ(track.skews[0], 1.0);   // GGGGa: G alone
    EXPECT_DOUBLE_EQ(track.skews[1], 0.0);   // aaaGC
    EXPECT_DOUBLE_EQ(track.skews[2], -0.6);  // gcCcC: (1 - 4) / 5, either case
    EXPECT_TRUE(std::isnan(track.skews[3]));  // NNNNN: neither G nor C
}

// The bins start at letter indices (reports/written_positions gives their
// written positions).
TEST(GcTrack, StartsAreTheIndicesOfTheBinsFirstLetters)
{
    const GcTrack track = gcTrack("acgtacgt", 3);
    EXPECT_EQ(track.starts, (std::vector<std::int64_t>{0, 3, 6}));
}

TEST(GcTrack, RefusesABinLengthBelowOne)
{
    EXPECT_THROW(gcTrack("acgt", 0), Failure);
}

TEST(NumberIslands, NamesEachPhaseInRecordOrderThenStart)
{
    const GenomeResults results = testing_support::sampleResults();
    std::vector<std::string> seen;
    for (const IslandResult& island : results.islands)
        seen.push_back(island.id + " " + island.record + ":" + std::to_string(island.start));
    EXPECT_EQ(seen, (std::vector<std::string>{"first_1 chr2:1000", "first_2 chr2:9000", "first_3 chr10:0",
                                              "first_4 tiny:10", "refined_1 chr2:1500",
                                              "refined_2 chr2:15000", "refined_3 chr10:200"}));
}

TEST(NumberIslands, ARefinedIslandNamesTheFirstPhaseIslandItOverlapsMost)
{
    GenomeResults results;
    results.records = {{"a", 1000, 0.5, {}}, {"b", 1000, 0.5, {}}};
    results.islands = {
        {"a", ScanPhase::first, 100, 200, 1, 0.01, 0.5, "", "", {}},
        {"a", ScanPhase::first, 250, 400, 1, 0.01, 0.5, "", "", {}},
        {"b", ScanPhase::first, 100, 400, 1, 0.01, 0.5, "", "", {}},
        {"a", ScanPhase::refinement, 150, 300, 1, 0.01, 0.5, "",
         "", {}},  // 50 in first_1, 50 in first_2: the earlier
        {"a", ScanPhase::refinement, 180, 390, 1, 0.01, 0.5, "", "", {}},  // 20 in first_1, 140 in first_2
        {"a", ScanPhase::refinement, 500, 600, 1, 0.01, 0.5, "",
         "", {}},  // in none; b's island is on another record
        {"a", ScanPhase::refinement, 200, 250, 1, 0.01, 0.5, "", "", {}},  // touches both, overlaps neither
    };
    numberIslands(results);
    std::vector<std::string> parents;
    for (const IslandResult& island : results.islands)
        if (island.phase == ScanPhase::refinement) parents.push_back(island.id + "<" + island.parentFirst);
    EXPECT_EQ(parents, (std::vector<std::string>{"refined_1<first_1", "refined_2<first_2", "refined_3<",
                                                 "refined_4<"}));
}

TEST(NumberIslands, AnIslandOfAnUnknownRecordIsAFailureNamingIt)
{
    GenomeResults results;
    results.records = {{"a", 1000, 0.5, {}}};
    results.islands = {{"zz", ScanPhase::first, 1, 2, 1, 0.01, 0.5, "", "", {}}};
    try {
        numberIslands(results);
        FAIL() << "no Failure";
    } catch (const Failure& failure) {
        EXPECT_NE(std::string(failure.what()).find("\"zz\""), std::string::npos) << failure.what();
    }
}

// An island reaches its record's end when an edge lies within the margin of
// it (the last window of a record ends less than a step before its end), and
// covers the whole record when both do.
TEST(ContigEdge, IsTheEndAnIslandReachesWithinTheMargin)
{
    GenomeResults results;
    results.records = {{"contig_1", 30000, 0.5, {}}};
    results.contigEndMargin = 2500;
    struct Case {
        std::int64_t start, end;
        ContigEdge edge;
    };
    const Case cases[] = {{0, 10000, ContigEdge::end},          {2500, 10000, ContigEdge::end},
                          {2501, 10000, ContigEdge::none},      {10000, 27500, ContigEdge::end},
                          {10000, 27499, ContigEdge::none},     {0, 30000, ContigEdge::whole},
                          {2000, 28000, ContigEdge::whole},     {5000, 25000, ContigEdge::none}};
    for (const Case& c : cases) {
        const IslandResult island{"contig_1", ScanPhase::first, c.start, c.end, 1, 0.01, 0.5, "first_1", "", {}};
        EXPECT_EQ(contigEdgeOf(results, island), c.edge) << c.start << "-" << c.end;
    }
    EXPECT_EQ(contigEdgeWord(ContigEdge::end), "contig_end");
    EXPECT_EQ(contigEdgeWord(ContigEdge::whole), "whole_contig");
    EXPECT_EQ(contigEdgeWord(ContigEdge::none), "");
}

}  // namespace
}  // namespace tarnevo
