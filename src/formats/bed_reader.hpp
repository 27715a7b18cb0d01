// Reading BED: the one header rule and the one line parser of every BED file
// Tarnevo reads (`tarnevo run --islands`, `--known`). Each reader says what
// its fields mean and words its own messages; the lines, their numbers and
// their fields come from here.
//
// htslib's regidx reads region files too, but it opens and reads the file
// itself (no bound on the input, no file already read and checksummed for the
// provenance), logs a line it cannot parse on its own instead of throwing a
// message that names the file, the line and the value, and sorts the regions,
// where known islands keep the order of their file.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace tarnevo {

// What BED readers (bedtools, genome browsers) take for a header and skip: a
// line beginning with "#", "track" or "browser". A record whose name begins
// so could not be read back from a BED line.
bool beginsBedHeader(std::string_view text);

// The fields of a BED line: separated by tabs when the line has one, so that
// a name may hold blanks, otherwise by runs of blanks; blanks at either end
// of the line make no field.
std::vector<std::string_view> bedFields(std::string_view line);

// Calls take(lineNumber, fields) for every line of text that holds a region,
// in order, lines counted from 1: lines of blanks alone and header lines
// (beginsBedHeader) are skipped. Throws Failure naming fileName for what
// splitTextLines refuses (a byte order mark, CR LF line ends, a line over
// longestTableLine bytes); take throws for a line it cannot read.
void forEachBedLine(std::string_view text, const std::string& fileName,
                    const std::function<void(int lineNumber, const std::vector<std::string_view>& fields)>& take);

}  // namespace tarnevo
