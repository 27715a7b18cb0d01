// The significant windows as tables.
//
// windows.tsv: for a calibrated run first one comment line, "# genomic
// control lambda: first 5000 2.410 (1000 null windows); ...", one entry per
// phase and window size in scan order, saying by what the P-values below were
// corrected; a run without calibration has no such line. Then a header line
// "record phase size start end centre p_value"
// (tab-separated) and one line per significant window of both phases, start
// counted from 0 and end excluded, in the genome's record order, then phase
// (first, refined), start, end and size.
//
// windows.bedgraph: a track line, then -log10 P of the refinement windows as
// bedGraph lines (record, start, end, value). Refinement windows overlap, and a
// bedGraph may not: the covered stretch is cut at every window start and end,
// each piece takes the largest -log10 P of the windows covering it, and
// neighbouring pieces with the same value are joined. Stretches without a
// significant window have no line. Values have four decimals; P = 0 is written
// as the value of the smallest positive double (see minusLog10). Lines are
// sorted by record name byte by byte, then start, as `bedtools sort` sorts.
// When the refinement did not run, the file holds the track line only.
#pragma once

#include <string>

#include "results/genome_results.hpp"

namespace tarnevo {

std::string windowsTsvText(const GenomeResults& results);
std::string windowsBedGraphText(const GenomeResults& results);


}  // namespace tarnevo
