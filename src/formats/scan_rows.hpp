// One row of a scan result table as island calling reads it back: window size,
// window centre and P-value, three whitespace-separated numbers. Line ends mean
// nothing to the reader; it takes the fields as a stream of values, three at a
// time, so both passes over a file (counting, then loading) see the same rows.
#pragma once

#include <iosfwd>

namespace tarnevo {

struct ScanRow {
    int windowSize = 0;
    int centre = 0;  // the written centre truncated toward zero (1250.5 -> 1250)
    double pValue = 0;
};

// Reads the next row: an integer, then two floating-point numbers, each after
// skipping white space. Returns false, leaving row as it was, when the row
// cannot be read whole: the end of the input, a field that does not parse as a
// number of its kind (a window size outside the int range included), or a
// centre whose truncation does not fit an int. A false row ends the table.
bool readScanRow(std::istream& in, ScanRow& row);

}  // namespace tarnevo
