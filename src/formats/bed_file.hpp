// islands.bed: the islands of both phases as BED6 lines (record, start counted
// from 0, end excluded, island id, score, strand "."), after one "#" comment
// line. Lines are sorted by record name compared byte by byte, then start, end
// and phase, which is the order `bedtools sort` gives, so sorting the file
// leaves it unchanged.
//
// The score carries the island's best P-value on BED's 0..1000 scale:
// min(1000, round(100 * -log10 p)). It grows as p falls, reaches 1000 at
// p = 1e-10 and stays there for every smaller p, 0 included; p >= 1 gives 0.
#pragma once

#include <filesystem>
#include <string>

#include "formats/genome_results.hpp"

namespace tarnevo {

// The score column for a best P-value, as described above.
int bedScore(double pValue);

// The name column: the island's id, and with its evidence (tarnevo run)
// "|" and its confidence class, the tRNA/tmRNA gene at its edge (or
// tRNA_not_searched), DR and the length of a meaningful direct repeat, rRNA
// when it overlaps rRNA genes, and its support when several scans were made.
std::string bedName(const GenomeResults& results, const IslandResult& island);

// The whole file as text. A Failure when a record name holds a blank or a
// control character, which BED cannot carry.
std::string islandsBedText(const GenomeResults& results);

// Writes islandsBedText to file with writeFileAtomically.
void writeIslandsBed(const GenomeResults& results, const std::filesystem::path& file);

}  // namespace tarnevo
