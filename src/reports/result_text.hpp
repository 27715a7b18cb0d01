// Pieces shared by the result-file writers: number formatting, the -log10 P
// scale, escaping for XML and HTML, the check that a record name fits a
// tab-separated line, and the order of records that sorting tools expect.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "results/genome_results.hpp"

namespace tarnevo {

// The shortest decimal text that reads back as the same double ("1e-05",
// "0.25", "3"); "NA" for NaN, "inf" or "-inf" for infinities.
std::string formatShortest(double value);

// value with a fixed number of decimals ("0.5123"); "NA" for NaN.
std::string formatFixed(double value, int decimals);

// An integer with thousands separators: 1234567 -> "1,234,567".
std::string formatThousands(std::int64_t value);

// -log10 p for a P-value. A P-value of 0 (an underflow) or below is given the
// value of the smallest positive double, about 323.3, so that it stays finite
// and above every representable P-value; P >= 1 (and NaN) gives 0.
double minusLog10(double pValue);

// Escapes &, <, >, " and ' as entities and drops control characters other than
// tab and line ends, which XML 1.0 cannot carry. Bytes that are not well-formed
// UTF-8 (each such byte) and the non-characters (U+FFFE, U+FFFF and the last
// two of every plane, U+FDD0 to U+FDEF) become U+FFFD, so that a record name of
// any bytes gives well-formed XML. Fit for HTML text and attributes as well.
std::string escapeXml(std::string_view text);

// A Failure unless name can be a column of a tab-separated line: not empty, no
// blank, tab, line end or other control character. what names the file.
void checkColumnName(std::string_view name, std::string_view what);

// A Failure unless every island has an id (numberIslands gives them), lies on
// one of results.records and satisfies 0 <= start < end <= record length.
// what names the file being written.
void checkIslands(const GenomeResults& results, std::string_view what);

// The same for windows: on a known record, 0 <= start < end <= record length.
void checkWindows(const GenomeResults& results, std::string_view what);

// Indices of results.records in the order of a byte-wise comparison of their
// names: the order in which `sort -k1,1` and `bedtools sort` put records.
std::vector<std::size_t> recordsByName(const GenomeResults& results);

}  // namespace tarnevo
