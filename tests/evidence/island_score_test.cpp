#include "evidence/island_score.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tarnevo {
namespace {

// One constructed island's evidence: what lies at and around it.
struct Case {
    const char* what;
    int mobilityInside;
    int mobilityFlanks;
    const char* leftGene;
    std::int64_t integraseEdgeDistance;  // -1: no integrase
    std::int64_t rrnaLetters;
    int score;
    const char* confidence;
};

IslandEvidence evidenceOf(const Case& c)
{
    IslandEvidence e;
    e.present = true;
    e.mobilityInside = c.mobilityInside;
    e.mobilityFlanks = c.mobilityFlanks;
    e.leftGene = c.leftGene;
    e.integraseEdgeDistance = c.integraseEdgeDistance;
    e.rrnaLetters = c.rrnaLetters;
    return e;
}

TEST(IslandScore, EachPieceOfEvidenceMovesTheScoreItsWay)
{
    const Case cases[] = {
        {"composition alone", 0, 0, "", -1, 0, 0, "low"},
        {"a tRNA gene at an edge alone", 0, 0, "tRNA-Leu(caa)", -1, 0, 1, "low"},
        {"a transposase inside", 1, 0, "", -1, 0, 4, "medium"},
        {"a mobility gene in a flank only", 0, 1, "", -1, 0, 4, "medium"},
        {"a mobility gene and a tRNA gene at an edge", 2, 0, "tmRNA", -1, 0, 5, "high"},
        {"an integrase at an edge", 1, 0, "", 0, 0, 5, "high"},
        {"an integrase just inside reach of an edge", 1, 0, "", scoreIntegraseReach - 1, 0, 5, "high"},
        {"an integrase out of reach of the edges", 1, 0, "", scoreIntegraseReach, 0, 4, "medium"},
        {"rRNA lowers a marked mobile island", 1, 0, "tRNA-Glu(ttc)", 0, 1500, 3, "medium"},
        {"rRNA lowers a mobile island", 1, 0, "", -1, 1500, 2, "medium"},
        {"rRNA alone", 0, 0, "", -1, 1500, -2, "low"},
        {"rRNA beside a tRNA gene", 0, 0, "tRNA-Ile(gat)", -1, 200, -1, "low"},
    };
    for (const Case& c : cases) {
        const IslandEvidence e = evidenceOf(c);
        const int score = islandScore(scoreFacts(e));
        EXPECT_EQ(score, c.score) << c.what;
        EXPECT_EQ(scoreClass(score), c.confidence) << c.what;
    }
}

TEST(IslandScore, MoreEvidenceNeverLowersTheScore)
{
    for (const bool mobility : {false, true})
        for (const bool mark : {false, true})
            for (const bool rrna : {false, true}) {
                const int score = islandScore({mobility, mark, rrna});
                if (!mobility) {
                    EXPECT_LT(score, islandScore({true, mark, rrna}));
                }
                if (!mark) {
                    EXPECT_LT(score, islandScore({mobility, true, rrna}));
                }
                if (!rrna) {
                    EXPECT_GT(score, islandScore({mobility, mark, true}));
                }
            }
}

// How an island stands in its relatives, on top of the evidence of a Case.
struct RelativesCase {
    const char* what;
    Case base;
    int given;
    int with;
    int atBackbone;  // of with, those carrying it at their backbone's identity
    int without;
    int score;
    const char* confidence;
};

TEST(IslandScore, TheRelativesLowerWhatEveryOneCarriesAtTheBackbonesIdentity)
{
    const Case alone = {"composition alone", 0, 0, "", -1, 0, 0, "low"};
    const Case marked = {"a tRNA gene at an edge", 0, 0, "tRNA-Leu(caa)", -1, 0, 1, "low"};
    const Case mobile = {"a transposase inside", 1, 0, "", -1, 0, 4, "medium"};
    const Case both = {"a mobility gene and a tRNA gene", 1, 0, "tmRNA", -1, 0, 5, "high"};
    const Case ribosomal = {"a mobility gene over an rRNA gene", 1, 0, "", -1, 1500, 2, "medium"};
    const RelativesCase cases[] = {
        // No relatives given: the score without them.
        {"no relatives, composition alone", alone, 0, 0, 0, 0, 0, "low"},
        {"no relatives, mobile", mobile, 0, 0, 0, 0, 4, "medium"},
        {"no relatives, high", both, 0, 0, 0, 0, 5, "high"},
        // Carried by every relative: native, whatever else is there.
        {"carried by all, mobile", mobile, 3, 3, 3, 0, 1, "low"},
        {"carried by all, high", both, 3, 3, 3, 0, 2, "medium"},
        {"carried by the one relative", mobile, 1, 1, 1, 0, 1, "low"},
        {"carried by all, over rRNA", ribosomal, 2, 2, 2, 0, -1, "low"},
        {"carried by all, composition alone", alone, 8, 8, 8, 0, -3, "low"},
        // Lacked, with both flanks carried: shown, but the score is that without relatives.
        {"lacked by all, composition alone", alone, 3, 0, 0, 3, 0, "low"},
        {"lacked by half, composition alone", alone, 8, 4, 4, 4, 0, "low"},
        {"lacked by the one relative, marked", marked, 1, 0, 0, 1, 1, "low"},
        {"lacked by all, mobile", mobile, 2, 0, 0, 2, 4, "medium"},
        {"lacked by all, over rRNA", ribosomal, 2, 0, 0, 2, 2, "medium"},
        // Not carried by all: some lack it, or their flanks are missing.
        {"lacked by fewer than half", alone, 8, 5, 5, 3, 0, "low"},
        {"carried by all but one", mobile, 8, 7, 7, 0, 4, "medium"},
        {"no relative carries its flanks", alone, 3, 0, 0, 0, 0, "low"},
        {"carried by one, lacked by one", mobile, 2, 1, 1, 1, 4, "medium"},
        // Carried by every relative, but by some at markedly lower identity
        // than their backbone: another element at the same site, not native.
        {"carried by all, none at the backbone's identity", mobile, 8, 8, 0, 0, 4, "medium"},
        {"carried by all, one below the backbone's identity", both, 3, 3, 2, 0, 5, "high"},
        {"carried by all below the backbone's identity, over rRNA", ribosomal, 2, 2, 0, 0, 2, "medium"},
    };
    for (const RelativesCase& c : cases) {
        IslandEvidence e = evidenceOf(c.base);
        e.relativesGiven = c.given;
        e.relativesWith = c.with;
        e.relativesWithAtBackbone = c.atBackbone;
        e.relativesWithout = c.without;
        const int score = islandScore(scoreFacts(e));
        EXPECT_EQ(score, c.score) << c.what;
        EXPECT_EQ(scoreClass(score), c.confidence) << c.what;
    }
}

TEST(IslandScore, CarriedByEveryRelativeLowersAnyScoreByItsWeight)
{
    for (const bool mobility : {false, true})
        for (const bool mark : {false, true})
            for (const bool rrna : {false, true}) {
                const int plain = islandScore({mobility, mark, rrna});
                EXPECT_EQ(islandScore({mobility, mark, rrna, true}), plain - scoreCarriedWeight);
            }
}

IslandResult island(ScanPhase phase, std::int64_t start, std::string id, int mobility)
{
    IslandResult result;
    result.record = "chromosome";
    result.phase = phase;
    result.start = start;
    result.end = start + 10000;
    result.id = std::move(id);
    result.evidence.present = true;
    result.evidence.mobilityInside = mobility;
    return result;
}

TEST(IslandScore, UncalledCandidatesAreSetApartWithTheirIds)
{
    GenomeResults results;
    results.refined = true;
    results.islands = {island(ScanPhase::first, 0, "first_1", 0), island(ScanPhase::first, 50000, "first_2", 4),
                       island(ScanPhase::refinement, 0, "refined_1", 0),
                       island(ScanPhase::refinement, 50000, "refined_2", 3),
                       island(ScanPhase::refinement, 90000, "refined_3", 0)};
    scoreIslands(results);
    setUncalledApart(results);

    std::vector<std::string> called, candidates;
    for (const IslandResult& i : results.islands) called.push_back(i.id);
    for (const IslandResult& i : results.candidates) candidates.push_back(i.id + ":" + i.evidence.confidence);
    EXPECT_EQ(called, (std::vector<std::string>{"first_2", "refined_2"}));
    EXPECT_EQ(candidates, (std::vector<std::string>{"first_1:low", "first_2:medium", "refined_1:low",
                                                    "refined_2:medium", "refined_3:low"}));
    EXPECT_TRUE(results.candidates[3].evidence.scored);
    EXPECT_EQ(results.candidates[3].evidence.score, 4);
}

MobilityGeneResult gene(std::int64_t start, std::int64_t end, bool integrase = false)
{
    MobilityGeneResult g;
    g.record = "chromosome";
    g.start = start;
    g.end = end;
    g.family = integrase ? "Phage_integrase" : "Transposase_11";
    g.integrase = integrase;
    return g;
}

// A record of 200 kb of A and T with a G+C-rich stretch at 40-60 kb.
SequenceRecord chromosome()
{
    SequenceRecord record;
    record.name = "chromosome";
    record.letters = std::string(40000, 'A') + std::string(20000, 'G') + std::string(140000, 'T');
    record.writtenLength = record.baseCount();
    return record;
}

GenomeResults resultsOn(const SequenceRecord& record)
{
    GenomeResults results;
    results.refined = true;
    results.records.push_back({record.name, record.writtenLength, gcFraction(record.letters), {}});
    results.mobilitySearch = GeneSearch::searched;
    results.mobilityFlank = scoreMobilityFlank;
    return results;
}

TEST(IslandScore, CalledIslandsReachTheirMobilityGenesOnEdgesCompositionPlaced)
{
    const SequenceRecord record = chromosome();
    GenomeResults results = resultsOn(record);
    // An integrase 6 kb left of a called island and a transposase 9 kb right
    // of it; a gene 5 kb right of an island whose right edge lies on a tRNA
    // gene, and one 21 kb right (beyond the flank); an island without
    // mobility genes.
    results.mobilityGenes = {gene(38000, 39000, true), gene(66000, 67000), gene(104000, 105000), gene(120000, 121000)};
    IslandResult composition = island(ScanPhase::refinement, 45000, "", 0);  // 45-55 kb
    composition.end = 57000;
    composition.evidence.mobilityFlanks = 2;
    IslandResult placed = composition;
    placed.start = 90000;
    placed.end = 99000;
    placed.evidence.mobilityFlanks = 1;
    placed.evidence.rightPlaced = true;
    IslandResult plain = island(ScanPhase::refinement, 150000, "", 0);
    results.islands = {composition, placed, plain};
    scoreIslands(results);
    reachMobilityGenes(results, {record});

    ASSERT_EQ(results.islands.size(), 3u);
    // The left edge reaches the integrase; the right one the transposase.
    EXPECT_EQ(results.islands[0].start, 38000);
    EXPECT_EQ(results.islands[0].end, 67000);
    // G+C measured again: 20 kb of G in 29 kb.
    EXPECT_NEAR(results.islands[0].gcFraction, 20000.0 / 29000.0, 1e-9);
    EXPECT_EQ(results.islands[0].evidence.integraseEdgeDistance, 0);
    // The placed right edge stays; the left one has no gene within the flank,
    // and the gene beyond the flank is not reached.
    EXPECT_EQ(results.islands[1].start, 90000);
    EXPECT_EQ(results.islands[1].end, 99000);
    // An uncalled island keeps its extent.
    EXPECT_EQ(results.islands[2].start, 150000);
    EXPECT_EQ(results.islands[2].end, 160000);
}

TEST(IslandScore, CalledIslandsThatComeToOverlapAreOneOfTheBetterClass)
{
    const SequenceRecord record = chromosome();
    GenomeResults results = resultsOn(record);
    results.mobilityGenes = {gene(58000, 59500), gene(61000, 62000, true)};
    IslandResult left = island(ScanPhase::refinement, 45000, "", 0);   // 45-55 kb, reaches 62 kb
    left.evidence.mobilityFlanks = 2;
    IslandResult right = island(ScanPhase::refinement, 63000, "", 0);  // 63-73 kb, reaches 58 kb
    right.evidence.mobilityFlanks = 2;
    right.evidence.leftGene = "tRNA-Leu(caa)";
    right.windows = 5;
    left.windows = 3;
    results.islands = {left, right};
    scoreIslands(results);
    ASSERT_EQ(results.islands[1].evidence.confidence, "high");
    reachMobilityGenes(results, {record});

    ASSERT_EQ(results.islands.size(), 1u);
    EXPECT_EQ(results.islands[0].start, 45000);
    EXPECT_EQ(results.islands[0].end, 73000);
    EXPECT_EQ(results.islands[0].evidence.confidence, "high");
    EXPECT_EQ(results.islands[0].windows, 8);
    EXPECT_EQ(results.islands[0].evidence.mobilityInside, 2);
}

}  // namespace
}  // namespace tarnevo
