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
#include <string_view>

#include "formats/genome_results.hpp"

namespace tarnevo {

// The score column for a best P-value, as described above.
int bedScore(double pValue);

// Whether a BED line beginning with this record name would be taken for a
// header and skipped by BED readers (bedtools, genome browsers): names that
// begin with "#", "track" or "browser". tarnevo run refuses such a record
// before its scan rather than write islands that readers would drop, or
// rename the record in one file and not in the others.
bool readAsBedHeader(std::string_view recordName);

// The whole file as text. A Failure when a record name holds a blank or a
// control character, which BED cannot carry.
std::string islandsBedText(const GenomeResults& results);

// Writes islandsBedText to file with writeFileAtomically.
void writeIslandsBed(const GenomeResults& results, const std::filesystem::path& file);

}  // namespace tarnevo
