// islands.bed: the final calls, the refined islands (or the first-phase ones
// of a run without the refinement), as BED6 lines (record, start counted from
// 0, end excluded, island id, score, strand "."), after "#" comment lines;
// islands-first.bed the same of the first-phase islands of a run that refined
// them. One phase a file, so that `bedtools merge` never joins an island with
// its own refinement. Lines are sorted by record name compared byte by byte,
// then start and end, which is the order `bedtools sort` gives, so sorting the
// file leaves it unchanged.
//
// The score carries the island's best P-value on BED's 0..1000 scale:
// min(1000, round(100 * -log10 p)). It grows as p falls, reaches 1000 at
// p = 1e-10 and stays there for every smaller p, 0 included; p >= 1 gives 0.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "results/genome_results.hpp"

namespace tarnevo {

// The score column for a best P-value, as described above.
int bedScore(double pValue);

// The name column: the island's id, and with its evidence (tarnevo run)
// "|" and its confidence class, the tRNA/tmRNA gene at its edge (or
// tRNA_not_searched), DR and the length of a meaningful direct repeat, rRNA
// when it overlaps rRNA genes (unless the class already says rRNA: no word
// twice), mob and the number of mobility genes in it and its flanks with
// integrase when one lies at an edge (or mobility_not_searched), its support
// when several scans were made, and contig_end or whole_contig when it
// reaches the end of its record or covers all of it (contigEdgeOf).
std::string bedName(const GenomeResults& results, const IslandResult& island);

// The phase whose islands are the final calls: the refinement when it ran.
ScanPhase finalPhase(const GenomeResults& results);

// The file of one phase's islands as text: islands.bed for finalPhase,
// islands-first.bed for the first phase of a refined run. A Failure when a
// record name holds a blank or a control character, which BED cannot carry.
std::string islandsBedText(const GenomeResults& results, ScanPhase phase);

// islands.bed: islandsBedText of the final phase.
std::string islandsBedText(const GenomeResults& results);

// candidates.bed: every candidate of results.candidates, as islands.bed
// writes an island, its name followed by "|score_<score>|called" or
// "|score_<score>|not_called". Composition alone calls them all.
std::string candidatesBedText(const GenomeResults& results);

}  // namespace tarnevo
