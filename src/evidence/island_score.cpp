#include "evidence/island_score.hpp"

#include <utility>
#include <vector>

namespace tarnevo {

ScoreFacts scoreFacts(const IslandEvidence& evidence)
{
    ScoreFacts facts;
    facts.mobility = evidence.mobilityInside + evidence.mobilityFlanks > 0;
    const bool integraseNearEdge =
        evidence.integraseEdgeDistance >= 0 && evidence.integraseEdgeDistance < scoreIntegraseReach;
    facts.mark = !evidence.leftGene.empty() || !evidence.rightGene.empty() || integraseNearEdge;
    facts.rrna = evidence.rrnaLetters > 0;
    return facts;
}

int islandScore(const ScoreFacts& facts)
{
    return 4 * static_cast<int>(facts.mobility) + static_cast<int>(facts.mark) - 2 * static_cast<int>(facts.rrna);
}

std::string scoreClass(int score)
{
    return score >= 5 ? "high" : score >= 2 ? "medium" : "low";
}

bool calledClass(std::string_view confidence)
{
    return confidence == "high" || confidence == "medium";
}

void scoreIslands(GenomeResults& results)
{
    for (IslandResult& island : results.islands) {
        IslandEvidence& evidence = island.evidence;
        evidence.score = islandScore(scoreFacts(evidence));
        evidence.scored = true;
        evidence.confidence = scoreClass(evidence.score);
    }
}

void setUncalledApart(GenomeResults& results)
{
    const IslandPhase final = results.refined ? IslandPhase::refined : IslandPhase::first;
    std::vector<IslandResult> called;
    results.candidates.clear();
    for (IslandResult& island : results.islands) {
        if (island.phase != final) {
            called.push_back(std::move(island));
            continue;
        }
        results.candidates.push_back(island);
        if (calledClass(island.evidence.confidence)) called.push_back(std::move(island));
    }
    results.islands = std::move(called);
}

}  // namespace tarnevo
