// Island edges placed on the evidence of integration. A composition scan
// places an island's edges within a window or two of the truth; an island
// that integrated at a tRNA or tmRNA gene is bounded by the two copies of its
// attachment site, a direct repeat whose one copy lies in the gene's 3' end.
// Where such a repeat brackets the island (or several pieces of one island
// that the scan split) near its compositional edges, the edges move onto the
// repeat's copies; where only a gene marks one edge, that edge moves to the
// gene's 3' end.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "evidence/direct_repeats.hpp"
#include "evidence/rna_genes.hpp"

namespace tarnevo {

struct EdgeSettings {
    // Letters searched on each side of an edge, for genes and repeat copies.
    // Refined edges lie a median 1.8 kb and often 7-10 kb from the true ones
    // (a window or two); 10 kb each way reaches those, and an exact repeat of
    // 17 letters between two such 20 kb stretches still comes by chance only
    // 0.02 times at equal letter frequencies (14 letters when one copy must lie
    // in one tRNA gene, see chanceRepeats).
    std::int64_t flank = 10000;
    // A repeat copy counts as in a gene when it overlaps the gene widened by this.
    std::int64_t geneSlack = 50;
    // Pieces of one island: consecutive islands at most this far apart, at most maxPieces of them.
    std::int64_t pieceGap = 20000;
    int maxPieces = 4;
    // A repeat is meaningful when fewer than this many are expected by chance.
    double chanceLimit = 0.05;
    // The copies of an attachment site lie at least this far apart.
    std::int64_t shortestIsland = 1000;
};

struct PlacedIsland {
    Span placed;         // the edges after placement
    Span compositional;  // the edges the scan gave (first piece's start, last piece's end)
    std::vector<std::size_t> pieces;  // the islands given that it is made of
    std::optional<DirectRepeat> repeat;  // the longest repeat found at its edges
    double repeatChance = 0;             // how many repeats this long the search expects by chance
    bool repeatMeaningful = false;       // repeatChance <= chanceLimit
    bool repeatAtGene = false;           // a copy of the repeat lies in a tRNA or tmRNA gene
    std::optional<std::size_t> leftGene;   // the tRNA/tmRNA gene nearest the left edge, within flank
    std::optional<std::size_t> rightGene;  // the same at the right edge
    bool leftPlaced = false;   // the left edge moved onto evidence
    bool rightPlaced = false;  // the right edge moved onto evidence
};

// Places the edges of one record's islands (sorted by start, not overlapping)
// on the tRNA and tmRNA genes given (other genes are ignored) and the direct
// repeats of letters. Islands that end up overlapping merge.
std::vector<PlacedIsland> placeEdges(std::string_view letters, const std::vector<Span>& islands,
                                     const std::vector<RnaGene>& genes, const EdgeSettings& settings);

}  // namespace tarnevo
