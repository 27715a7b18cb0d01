// Known islands for `tarnevo run --known`: a BED file of regions to draw
// beside the called islands (a curated island database, an earlier run, a
// colleague's calls). Each line names a record, a start counted from 0 and an
// end excluded, and optionally a name (the fourth field); further fields are
// ignored. Lines and fields are those of forEachBedLine (formats/bed_reader):
// blank and header lines skipped, fields separated by tabs, or by blanks when
// a line has no tab.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "results/genome_results.hpp"

namespace tarnevo {

// The known islands of text in the file's order. fileName names the file in
// messages, which name the line: "<file>:<line>: ...". Throws Failure for a
// line with fewer than three fields, a start or end that is not a whole
// number, a start below 0 or an end not after the start, and for what
// splitTextLines refuses.
std::vector<KnownIsland> parseKnownIslands(std::string_view text, const std::string& fileName);

// The known islands of one genome of the run, and the record names of the
// file that mean none of its records.
struct GenomeKnownIslands {
    std::vector<KnownIsland> kept;       // their record the name of the record meant
    std::vector<std::string> unmatched;  // each name once, in the file's order
};

// The known islands that lie on records of results, a line's record being the
// record of that name or the one whose title holds it as a word (recordMeant;
// titles[i] is the title of results.records[i], or empty). The other lines may
// belong to another genome of the run. Throws Failure naming the line for one
// whose end lies past its record's length.
GenomeKnownIslands knownIslandsOf(const std::vector<KnownIsland>& known, const GenomeResults& results,
                                  const std::vector<std::string>& titles, const std::string& fileName);

}  // namespace tarnevo
