#include "evidence/edge_placement.hpp"

#include <algorithm>
#include <cctype>
#include <cstdlib>

namespace tarnevo {
namespace {

bool isTransferRna(const RnaGene& gene) { return gene.kind == RnaKind::tRNA || gene.kind == RnaKind::tmRNA; }

Span around(std::int64_t edge, std::int64_t flank) { return {edge - flank, edge + flank}; }

// The tRNA/tmRNA gene whose 3' end lies nearest edge, within flank.
std::optional<std::size_t> nearestGene(const std::vector<RnaGene>& genes, std::int64_t edge, std::int64_t flank)
{
    std::optional<std::size_t> nearest;
    std::int64_t distance = flank + 1;
    for (std::size_t g = 0; g < genes.size(); ++g) {
        if (!isTransferRna(genes[g])) continue;
        const std::int64_t d = std::llabs(genes[g].threePrime() - edge);
        if (d < distance) {
            distance = d;
            nearest = g;
        }
    }
    return nearest;
}

struct Anchored {
    DirectRepeat repeat;
    double chance = 0;
};

// The longest repeat bracketing left .. right edges with a copy in a tRNA or
// tmRNA gene near either edge, when it is meaningful.
std::optional<Anchored> anchoredRepeat(std::string_view letters, std::int64_t leftEdge, std::int64_t rightEdge,
                                       const std::vector<RnaGene>& genes, const EdgeSettings& settings,
                                       double matchProbability)
{
    const Span left = around(leftEdge, settings.flank), right = around(rightEdge, settings.flank);
    std::vector<Span> anchors;
    double anchorLetters = 0;
    for (const RnaGene& gene : genes) {
        if (!isTransferRna(gene)) continue;
        const Span anchor{gene.start - settings.geneSlack, gene.end + settings.geneSlack};
        if (!anchor.overlaps(left) && !anchor.overlaps(right)) continue;
        anchors.push_back(anchor);
        anchorLetters += static_cast<double>(anchor.length());
    }
    if (anchors.empty()) return std::nullopt;
    // An attachment site has one copy in the gene and one that is not a gene;
    // a repeat with both copies in genes is more often two genes of one kind.
    auto repeat = longestDirectRepeat(letters, left, right, shortestRepeat, settings.shortestIsland, anchors,
                                      AnchorRule::oneCopy);
    if (!repeat)
        repeat = longestDirectRepeat(letters, left, right, shortestRepeat, settings.shortestIsland, anchors);
    if (!repeat) return std::nullopt;
    // One copy starts in an anchor, the other anywhere in the other flank.
    const double chance = chanceRepeats(anchorLetters, static_cast<double>(2 * settings.flank), matchProbability,
                                        repeat->length);
    if (chance > settings.chanceLimit) return std::nullopt;
    return Anchored{*repeat, chance};
}

// The start of the last copy of the repeat in a tRNA/tmRNA gene (widened by
// the slack) between its two copies, if there is one.
std::optional<std::int64_t> innerCopyAtGene(std::string_view letters, const DirectRepeat& repeat,
                                            const std::vector<RnaGene>& genes, const EdgeSettings& settings)
{
    std::optional<std::int64_t> inner;
    const auto upper = [](char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); };
    for (const RnaGene& gene : genes) {
        if (!isTransferRna(gene)) continue;
        const std::int64_t from = std::max(gene.start - settings.geneSlack, repeat.leftStart + repeat.length);
        const std::int64_t to = std::min(gene.end + settings.geneSlack, repeat.rightStart);
        if (to - from < repeat.length) continue;
        const auto begin = letters.begin() + from, end = letters.begin() + to;
        const auto at = std::search(begin, end, repeat.sequence.begin(), repeat.sequence.end(),
                                    [&](char a, char b) { return upper(a) == b; });
        if (at != end) inner = std::max(inner.value_or(0), static_cast<std::int64_t>(at - letters.begin()));
    }
    return inner;
}

PlacedIsland composition(const std::vector<Span>& islands, std::size_t first, std::size_t last)
{
    PlacedIsland island;
    island.compositional = {islands[first].start, islands[last].end};
    island.placed = island.compositional;
    for (std::size_t i = first; i <= last; ++i) island.pieces.push_back(i);
    return island;
}

// An island with no repeat at a gene: its longest repeat, for the record, and
// each edge moved to the 3' end of a gene that points into the island.
void placeOnGenes(std::string_view letters, PlacedIsland& island, const std::vector<RnaGene>& genes,
                  const EdgeSettings& settings, double matchProbability)
{
    const Span left = around(island.compositional.start, settings.flank);
    const Span right = around(island.compositional.end, settings.flank);
    island.repeat = longestDirectRepeat(letters, left, right, shortestRepeat, settings.shortestIsland);
    if (island.repeat) {
        const double starts = static_cast<double>(2 * settings.flank);
        island.repeatChance = chanceRepeats(starts, starts, matchProbability, island.repeat->length);
        island.repeatMeaningful = island.repeatChance <= settings.chanceLimit;
    }
    // A + strand gene's 3' end faces right, into an island that starts there;
    // a - strand gene's faces left, into an island that ends there.
    if (island.leftGene && genes[*island.leftGene].strand == '+') {
        const std::int64_t start = genes[*island.leftGene].threePrime();
        if (start < island.placed.end) {
            island.placed.start = start;
            island.leftPlaced = true;
        }
    }
    if (island.rightGene && genes[*island.rightGene].strand == '-') {
        const std::int64_t end = genes[*island.rightGene].threePrime() + 1;
        if (end > island.placed.start) {
            island.placed.end = end;
            island.rightPlaced = true;
        }
    }
}

void mergeInto(PlacedIsland& kept, PlacedIsland& next)
{
    kept.placed.end = std::max(kept.placed.end, next.placed.end);
    kept.compositional.end = std::max(kept.compositional.end, next.compositional.end);
    kept.pieces.insert(kept.pieces.end(), next.pieces.begin(), next.pieces.end());
    if (!kept.repeatAtGene && next.repeatAtGene) {
        kept.repeat = next.repeat;
        kept.repeatChance = next.repeatChance;
        kept.repeatMeaningful = next.repeatMeaningful;
        kept.repeatAtGene = true;
    }
    kept.rightGene = next.rightGene;
    kept.rightPlaced = next.rightPlaced;
}

}  // namespace

std::vector<PlacedIsland> placeEdges(std::string_view letters, const std::vector<Span>& islands,
                                     const std::vector<RnaGene>& genes, const EdgeSettings& settings)
{
    const double matchProbability = letterMatchProbability(letters);
    std::vector<PlacedIsland> placed;
    for (std::size_t i = 0; i < islands.size();) {
        // The widest run of pieces i .. j that one repeat at a gene brackets.
        std::optional<Anchored> best;
        std::size_t bestLast = i;
        for (std::size_t j = i; j < islands.size() && j < i + static_cast<std::size_t>(settings.maxPieces); ++j) {
            if (j > i && islands[j].start - islands[j - 1].end > settings.pieceGap) break;
            if (auto found = anchoredRepeat(letters, islands[i].start, islands[j].end, genes, settings,
                                            matchProbability)) {
                best = std::move(found);
                bestLast = j;
            }
        }
        std::size_t first = i;
        if (best) {
            // Islands integrated one after another at genes of one kind share
            // the site: a copy in a gene between the two copies is this
            // island's left edge, and the pieces before it are not this island.
            if (const auto inner = innerCopyAtGene(letters, best->repeat, genes, settings)) {
                best->repeat.leftStart = *inner;
                while (first < bestLast && islands[first].end <= *inner) {
                    PlacedIsland before = composition(islands, first, first);
                    before.leftGene = nearestGene(genes, before.compositional.start, settings.flank);
                    before.rightGene = nearestGene(genes, before.compositional.end, settings.flank);
                    placeOnGenes(letters, before, genes, settings, matchProbability);
                    placed.push_back(std::move(before));
                    ++first;
                }
            }
        }
        PlacedIsland island = composition(islands, first, bestLast);
        island.leftGene = nearestGene(genes, island.compositional.start, settings.flank);
        island.rightGene = nearestGene(genes, island.compositional.end, settings.flank);
        if (best) {
            island.repeat = best->repeat;
            island.repeatChance = best->chance;
            island.repeatMeaningful = true;
            island.repeatAtGene = true;
            island.placed = {best->repeat.leftStart, best->repeat.rightStart + best->repeat.length};
            island.leftPlaced = island.rightPlaced = true;
            // The genes named are those the repeat's copies lie in, when they do.
            for (std::size_t g = 0; g < genes.size(); ++g) {
                if (!isTransferRna(genes[g])) continue;
                const Span widened{genes[g].start - settings.geneSlack, genes[g].end + settings.geneSlack};
                if (widened.overlaps(best->repeat.leftCopy())) island.leftGene = g;
                if (widened.overlaps(best->repeat.rightCopy())) island.rightGene = g;
            }
        } else {
            placeOnGenes(letters, island, genes, settings, matchProbability);
        }
        placed.push_back(std::move(island));
        i = bestLast + 1;
    }
    // Moved edges may make neighbours overlap: they are then one island.
    std::sort(placed.begin(), placed.end(),
              [](const PlacedIsland& a, const PlacedIsland& b) { return a.placed.start < b.placed.start; });
    std::vector<PlacedIsland> merged;
    for (PlacedIsland& island : placed) {
        if (!merged.empty() && island.placed.start < merged.back().placed.end)
            mergeInto(merged.back(), island);
        else
            merged.push_back(std::move(island));
    }
    return merged;
}

}  // namespace tarnevo
