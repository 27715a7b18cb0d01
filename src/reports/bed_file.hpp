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
#include "formats/islands_file.hpp"
#include "formats/sequence_file.hpp"

namespace tarnevo {

// The score column for a best P-value, as described above.
int bedScore(double pValue);

// Whether a BED line beginning with this record name would be taken for a
// header and skipped by BED readers (bedtools, genome browsers): names that
// begin with "#", "track" or "browser". tarnevo run refuses such a record
// before its scan rather than write islands that readers would drop, or
// rename the record in one file and not in the others.
bool readAsBedHeader(std::string_view recordName);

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


// The islands given to `tarnevo run --islands`, per record of genome, in base
// indices of the record (what the scan counts), from text in one of two forms:
//   BED: record, start (0-based), end (exclusive), and any further fields;
//     lines in any order, overlapping or touching ones merged; blank, "#",
//     "track" and "browser" lines skipped;
//   for a genome of one record, the islands-file form: start and end per line,
//     ascending and not overlapping, as island calling writes them.
// A line's record is the record of that name, or the one whose title holds
// the name as a word (recordMeant: an accession inside an NCBI title).
// Positions are those of the record as written (N runs and other skipped
// characters included) and must lie from 0 to the record's written length,
// start not after end. fileName names the file in messages, which name the
// line: "<file>:<line>: ...". Throws Failure for a line of neither form, a
// position out of range, a record the genome lacks, the two forms mixed, the
// islands-file form for several records, and what splitTextLines refuses.
// genomeName names the genome in messages.
std::vector<IslandList> parseGivenIslands(std::string_view text, const std::string& fileName,
                                          const SequenceFile& genome, const std::string& genomeName);

// Start and end pairs ordered by start, overlapping or touching ones merged.
std::vector<int> orderedAndMerged(const std::vector<int>& pairs);

}  // namespace tarnevo
