// ScanRecord and ScanResultFile: one significant window per line, window size
// TAB centre TAB P-value. Both phases use the same layout.
#pragma once

#include <filesystem>
#include <string>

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

// Appends the record with its own open, write and close, creating the file
// when it is absent and never writing through a symbolic link. When the record
// cannot be written whole, the file is removed (a result file missing records
// must not look complete) and a Failure "Cannot write <file>: <reason>" is thrown.
void appendScanRecord(const std::filesystem::path& file, const ScanRecord& record);

}  // namespace tarnevo
