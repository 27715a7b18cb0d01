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

IslandResult island(IslandPhase phase, std::int64_t start, std::string id, int mobility)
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

TEST(IslandScore, UncalledCandidatesOfTheFinalPhaseAreSetApartWithTheirIds)
{
    GenomeResults results;
    results.refined = true;
    results.islands = {island(IslandPhase::first, 0, "first_1", 0), island(IslandPhase::refined, 0, "refined_1", 0),
                       island(IslandPhase::refined, 50000, "refined_2", 3),
                       island(IslandPhase::refined, 90000, "refined_3", 0)};
    scoreIslands(results);
    setUncalledApart(results);

    std::vector<std::string> called, candidates;
    for (const IslandResult& i : results.islands) called.push_back(i.id);
    for (const IslandResult& i : results.candidates) candidates.push_back(i.id + ":" + i.evidence.confidence);
    // The first phase's islands stay: only the final phase is called by score.
    EXPECT_EQ(called, (std::vector<std::string>{"first_1", "refined_2"}));
    EXPECT_EQ(candidates, (std::vector<std::string>{"refined_1:low", "refined_2:medium", "refined_3:low"}));
    EXPECT_TRUE(results.candidates[1].evidence.scored);
    EXPECT_EQ(results.candidates[1].evidence.score, 4);
}

TEST(IslandScore, WithoutARefinementTheFirstPhaseIsCalledByScore)
{
    GenomeResults results;
    results.refined = false;
    results.islands = {island(IslandPhase::first, 0, "first_1", 0), island(IslandPhase::first, 40000, "first_2", 1)};
    scoreIslands(results);
    setUncalledApart(results);
    ASSERT_EQ(results.islands.size(), 1u);
    EXPECT_EQ(results.islands[0].id, "first_2");
    EXPECT_EQ(results.candidates.size(), 2u);
}

}  // namespace
}  // namespace tarnevo
