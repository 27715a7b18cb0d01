// ScanRecord and ScanResultFile: one significant window per line, window size
// TAB centre TAB P-value. Both phases use the same layout.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace tarnevo {

struct ScanRecord {
    int windowSize = 0;
    double windowCentre = 0;  // a whole number, or a half when the refinement window is odd
    double pValue = 0;
};

// The line of a record, line end included. The centre is written exactly
// (1234567, 700.5), never rounded to six digits; the P-value in the stream's
// default notation (0.0234567, 2e-05, 0).
std::string formatScanRecord(const ScanRecord& record);

// A centre as an exact decimal: whole numbers without a point, others with the
// shortest fraction that gives the value back.
std::string formatCentre(double centre);

// A value as an output stream writes it by default: six significant digits,
// exponent form below 1e-4 or from 1e6 on, trailing zeros dropped.
std::string formatDefault(double value);

// The records of a scan result file's text, as `tarnevo report` reads a
// dialogue session's files: one record per line, window size, centre and
// P-value separated by blanks or tabs and nothing else; blank lines are
// skipped. Throws Failure naming fileName and the line for a line that is not
// a record: a window size that is not a whole number from 1 to 2^31 - 1, a
// centre that is not a number from 0 to 2^31 - 1, a P-value outside 0 to 1,
// a missing or an extra field; and for a UTF-8 byte order mark, CR LF line
// ends and lines over longestTableLine bytes (splitTextLines).
std::vector<ScanRecord> parseScanRecords(std::string_view text, const std::string& fileName);

// Appends the record with its own open, write and close, creating the file
// when it is absent and never writing through a symbolic link. When the record
// cannot be written whole, the file is removed (a result file missing records
// must not look complete) and a Failure "Cannot write <file>: <reason>" is thrown.
void appendScanRecord(const std::filesystem::path& file, const ScanRecord& record);

}  // namespace tarnevo
