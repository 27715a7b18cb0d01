// The island score: how strongly what surrounds a candidate island says that
// it was integrated from elsewhere. Composition proposes candidates; this
// decides which of them are called. Three facts enter, each measured on the
// island's final, edge-placed extent:
//   mobility  a mobility gene (integrase, transposase, recombinase,
//             excisionase, phage protein) in the island or within
//             scoreMobilityFlank letters of it;
//   mark      an attachment mark: a tRNA or tmRNA gene at an edge, or an
//             integrase or site-specific recombinase within
//             scoreIntegraseReach letters of an edge;
//   rRNA      the island overlaps an rRNA gene, a marker of native DNA
//             (rRNA operons are atypical in composition but never transferred).
// With relatives (tarnevo run --relatives), one more, from how the island
// stands in them (evidence/relatives.hpp):
//   carried   every relative carries it at the identity of the backbone it
//             shares with the genome: native, whatever its composition. (An
//             island that a relative aligns at markedly lower identity than
//             its backbone is another element at the same site.)
// score = 4 mobility + 1 mark - 2 rRNA - C carried (the weight
// scoreCarriedWeight). The classes:
// high (5 or more: a mobility gene and a mark), medium (2 to 4: a mobility
// gene), low (at most 1: neither, or a mobility gene every relative
// carries). high and medium are called. Without relatives carried is false
// and the score is that of the first three alone. How many relatives lack
// the island between flanks they carry is shown beside the score but does
// not enter it: held out, a bonus for it cost the E. coli genomes more
// precision than it won recall (docs/relatives.md).
//
// The weights are not fitted: the rule was chosen among a few by their
// figures on eleven reference genomes with every genome left out in turn
// (docs/calling.md gives the designs compared and the held-out figures).
// Composition strength, length, G+C deviation and replicate support do not
// enter: scores with them were no better held out. The carried weight, with
// the identity it asks, was chosen among a few on the seven reference genomes
// that have relatives, each left out in turn (docs/relatives.md gives the
// rules compared and the held-out figures).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "formats/sequence_file.hpp"
#include "results/genome_results.hpp"

namespace tarnevo {

// How island calls are made.
enum class CallingRule {
    evidence,     // composition candidates, called by their mobility evidence (the island score)
    composition,  // every island the scan calls, with the classes of its tRNA genes and repeats
};

// Letters beside each edge in which a mobility gene counts for the score:
// the mobility search must cover at least this flank.
inline constexpr std::int64_t scoreMobilityFlank = 10000;
// How near an edge an integrase marks the island's attachment site.
inline constexpr std::int64_t scoreIntegraseReach = 5000;

inline constexpr int scoreCarriedWeight = 3;

struct ScoreFacts {
    bool mobility = false;
    bool mark = false;
    bool rrna = false;
    bool carried = false;  // carried by every relative given, at its backbone's identity
};

// The facts of an island's evidence, with its mobility genes counted in
// flanks of scoreMobilityFlank letters (annotateMobility) and its relatives'
// counts filled in (addRelativeEvidence) when relatives were given.
ScoreFacts scoreFacts(const IslandEvidence& evidence);

int islandScore(const ScoreFacts& facts);

// "high", "medium" or "low" for a score.
std::string scoreClass(int score);

// Whether islands of the class are among the calls.
bool calledClass(std::string_view confidence);

// Scores every island of results and gives it the class of its score. The
// islands must carry their evidence, mobility genes searched in flanks of
// scoreMobilityFlank letters (annotateMobility).
void scoreIslands(GenomeResults& results);

// The islands of a called class reach out to their mobility genes: an edge
// that composition placed (not one placed on a tRNA gene or a repeat) moves
// to the farthest mobility gene within scoreMobilityFlank on its side, for
// the scan's edges tend to stop short of the island and its integrase often
// lies just outside them. Called islands of one phase and record that then
// overlap or touch become one, of the better class. Their G+C and mobility
// evidence are measured again on the new extent. records are the genome's,
// for the letters.
void reachMobilityGenes(GenomeResults& results, const std::vector<SequenceRecord>& records);

// Moves the islands whose class is not called from results.islands to
// results.candidates, which then lists every candidate of both phases,
// called or not, in the order of results.islands. Islands keep their ids, so
// a call and its candidate line share one. Run after numberIslands.
void setUncalledApart(GenomeResults& results);

}  // namespace tarnevo
