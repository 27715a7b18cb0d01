/*
 * Turns the evidence gathered on each island into a score and a class, then reshapes the island
 * list by that class. All three steps work in place on one GenomeResults and pass their decision
 * on through evidence.confidence, which scoreIslands writes and the other two read, so scoring
 * comes first. reachMobilityGenes widens and merges the called islands and has annotateMobility
 * count their genes afresh. setUncalledApart then reduces results.islands to the called ones,
 * after copying the whole list to results.candidates.
 */
#include "evidence/island_score.hpp"

#include <algorithm>
#include <tuple>
#include <utility>
#include <vector>

#include "core/failure.hpp"
#include "evidence/mobility_genes.hpp"

namespace tarnevo {
namespace {

const SequenceRecord& recordNamed(const std::vector<SequenceRecord>& records, const std::string& name)
{
    // The reference returned points into records, so it holds only while that vector is unchanged.
    // An unknown name throws, since there would be no letters to measure.
    const auto found = std::ranges::find(records, name, &SequenceRecord::name);
    if (found == records.end()) throw Failure("island on record " + name + ", which is not among the records read");
    return *found;
}

bool nearIsland(const MobilityGeneResult& gene, const IslandResult& island)
{
    // Both comparisons are strict because ends are exclusive: for an island starting at 50000, a
    // gene ending at 40000 is out and one ending at 40001 is in.
    return gene.record == island.record && gene.end > island.start - scoreMobilityFlank &&
           gene.start < island.end + scoreMobilityFlank;
}

// The island's G+C and its deviation from the record's, on its extent.
void measureGc(IslandResult& island, const SequenceRecord& record, double recordGc)
{
    const std::int64_t first = record.letterIndex(island.start);
    // Never below first: a negative length cast to size_t would become a huge count and take the
    // rest of the record.
    const std::int64_t last = std::max(first, record.letterIndex(island.end));
    island.gcFraction = gcFraction(std::string_view(record.letters)
                                       .substr(static_cast<std::size_t>(first), static_cast<std::size_t>(last - first)));
    island.evidence.gcDeviation = island.gcFraction - recordGc;
}

// One island of a and b, which overlap or touch: b's evidence where b has the
// better class, the bounds, windows and best P of both.
IslandResult joined(IslandResult a, const IslandResult& b)
{
    // Everything that depends on both islands is worked out before a.evidence may be replaced,
    // which would overwrite a's placed flags and pieces. Each placed flag comes from the island
    // that supplies the outer edge on its side.
    const std::int64_t start = std::min(a.start, b.start), end = std::max(a.end, b.end);
    const int windows = a.windows + b.windows;
    const double bestP = std::min(a.bestPValue, b.bestPValue);
    const bool leftPlaced = a.start <= b.start ? a.evidence.leftPlaced : b.evidence.leftPlaced;
    const bool rightPlaced = a.end >= b.end ? a.evidence.rightPlaced : b.evidence.rightPlaced;
    const int pieces = a.evidence.pieces + b.evidence.pieces;
    // On equal scores a's evidence stays.
    if (b.evidence.score > a.evidence.score) a.evidence = b.evidence;
    a.start = start;
    a.end = end;
    a.windows = windows;
    a.bestPValue = bestP;
    a.evidence.leftPlaced = leftPlaced;
    a.evidence.rightPlaced = rightPlaced;
    a.evidence.pieces = pieces;
    return a;
}

}  // namespace

ScoreFacts scoreFacts(const IslandEvidence& evidence)
{
    ScoreFacts facts;
    facts.mobility = evidence.mobilityInside + evidence.mobilityFlanks > 0;
    // A negative distance means no integrase was found, so it must not pass as a near one.
    const bool integraseNearEdge =
        evidence.integraseEdgeDistance >= 0 && evidence.integraseEdgeDistance < scoreIntegraseReach;
    facts.mark = !evidence.leftGene.empty() || !evidence.rightGene.empty() || integraseNearEdge;
    facts.rrna = evidence.rrnaLetters > 0;
    // Without the first test, no relatives at all (0 of 0) would count as carried by every one.
    facts.carried = evidence.relativesGiven > 0 && evidence.relativesWithAtBackbone == evidence.relativesGiven;
    return facts;
}

int islandScore(const ScoreFacts& facts)
{
    // A mobility gene with a mark gives 5, high; with rRNA as well 3, medium. A mobility gene
    // alone gives 4, but 4 - 3 = 1, low, when carried. A mark alone gives 1, low.
    return 4 * static_cast<int>(facts.mobility) + static_cast<int>(facts.mark) - 2 * static_cast<int>(facts.rrna) -
           scoreCarriedWeight * static_cast<int>(facts.carried);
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

void reachMobilityGenes(GenomeResults& results, const std::vector<SequenceRecord>& records)
{
    std::vector<IslandResult> called, others;
    for (IslandResult& island : results.islands)
        (calledClass(island.evidence.confidence) ? called : others).push_back(std::move(island));
    for (IslandResult& island : called) {
        // The new bounds are gathered apart from the island so that nearIsland keeps testing the
        // original extent. Otherwise each gene reached would bring further ones into range, and
        // the result would depend on the genes' order.
        std::int64_t start = island.start, end = island.end;
        for (const MobilityGeneResult& gene : results.mobilityGenes) {
            if (!nearIsland(gene, island)) continue;
            if (!island.evidence.leftPlaced) start = std::min(start, gene.start);
            if (!island.evidence.rightPlaced) end = std::max(end, gene.end);
        }
        const std::int64_t length = results.records[recordIndex(results, island.record)].length;
        island.start = std::max<std::int64_t>(0, start);
        island.end = std::min(length, end);
    }
    // Sorted by the widened starts, islands that can merge stand next to each other, so comparing
    // each with the last merged one is enough.
    std::ranges::sort(called, [&](const IslandResult& a, const IslandResult& b) {
        return std::tuple(a.phase, recordIndex(results, a.record), a.start) <
               std::tuple(b.phase, recordIndex(results, b.record), b.start);
    });
    std::vector<IslandResult> merged;
    for (IslandResult& island : called) {
        IslandResult* last = merged.empty() ? nullptr : &merged.back();
        // Equality counts as touching: 100..200 and 200..300 become 100..300.
        if (last && last->phase == island.phase && last->record == island.record && island.start <= last->end)
            *last = joined(std::move(*last), island);
        else
            merged.push_back(std::move(island));
    }
    // The new extents' G+C and mobility genes.
    for (IslandResult& island : merged) {
        measureGc(island, recordNamed(records, island.record),
                  results.records[recordIndex(results, island.record)].gcFraction);
        // annotateMobility adds to these fields and keeps the smaller distance, so old values left
        // here would be counted twice.
        island.evidence.mobilityInside = island.evidence.mobilityFlanks = 0;
        island.evidence.mobilityFamilies.clear();
        island.evidence.integraseEdgeDistance = -1;
        island.evidence.integraseAtEdge = false;
    }
    results.islands = std::move(merged);
    // Only the merged islands are in results at this point. The uncalled ones are added back
    // afterwards, with their evidence as it was, so their genes are not counted a second time.
    annotateMobility(results, {results.mobilitySearch, results.mobilityGenes, {}, results.contigJoins},
                     results.mobilityFlank);
    for (IslandResult& island : others) results.islands.push_back(std::move(island));
}

void setUncalledApart(GenomeResults& results)
{
    std::vector<IslandResult> called;
    // The copy has to come before the loop, which moves islands out of results.islands.
    results.candidates = results.islands;
    for (IslandResult& island : results.islands)
        if (calledClass(island.evidence.confidence)) called.push_back(std::move(island));
    results.islands = std::move(called);
}

}  // namespace tarnevo
