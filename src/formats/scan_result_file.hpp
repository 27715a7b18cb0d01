// The scan result file: one significant window per line, window size TAB
// centre TAB P-value. Both phases use the same layout. This module owns the
// line's writer, its two readers (the strict one of `tarnevo report`, the
// lenient stream of island calling in the dialogue); what a window becomes
// once written and read back is findings/read_back's.
#pragma once

#include <filesystem>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

#include "findings/read_back.hpp"
#include "findings/significant_window.hpp"

namespace tarnevo {

// The line of a window, line end included. The centre is written exactly
// (1234567, 700.5), never rounded to six digits; the P-value in the stream's
// default notation (formatDefault: 0.0234567, 2e-05, 0).
std::string formatScanLine(const SignificantWindow& window);

// A centre as an exact decimal: whole numbers without a point, others with the
// shortest fraction that gives the value back.
std::string formatCentre(double centre);

// The windows of a scan result file's text, as `tarnevo report` reads a
// dialogue session's files: one window per line, window size, centre and
// P-value separated by blanks or tabs and nothing else; blank lines are
// skipped. Throws Failure naming fileName and the line for a line that is not
// a window: a window size that is not a whole number from 1 to 2^31 - 1, a
// centre that is not a number from 0 to 2^31 - 1, a P-value outside 0 to 1,
// a missing or an extra field; and for a UTF-8 byte order mark, CR LF line
// ends and lines over longestTableLine bytes (splitTextLines).
std::vector<SignificantWindow> parseScanResult(std::string_view text, const std::string& fileName);

// The next window of a scan result table as island calling reads it: an
// integer, then two floating-point numbers, each after skipping white space;
// line ends mean nothing, so both passes over a file (counting, then
// loading) see the same windows. Returns false, leaving window as it was,
// when the window cannot be read whole: the end of the input, a field that
// does not parse as a number of its kind (a window size outside the int
// range included), or a centre whose truncation does not fit an int. A false
// read ends the table.
bool readScanWindow(std::istream& in, SignificantWindow& window);

// Appends the window's line with its own open, write and close, creating the
// file when it is absent and never writing through a symbolic link. When the
// line cannot be written whole, the file is removed (a result file missing
// windows must not look complete) and a Failure "Cannot write <file>:
// <reason>" is thrown.
void appendScanLine(const std::filesystem::path& file, const SignificantWindow& window);

}  // namespace tarnevo
