// The islands given to `tarnevo run --islands`: a BED file of regions to
// refine, or an islands file of a genome of one record.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "findings/island_list.hpp"
#include "formats/sequence_file.hpp"

namespace tarnevo {

// The islands given to `tarnevo run --islands`, per record of genome, in base
// indices of the record (what the scan counts), from text in one of two forms:
//   BED: record, start (0-based), end (exclusive), and any further fields;
//     lines in any order, overlapping or touching ones merged; lines and
//     fields as forEachBedLine (formats/bed_reader) reads them;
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
