// plot.svg: a picture of one genome's results, written as SVG by hand.
//
// A title with the genome's name and a summary line, then a legend, then one
// panel per drawn record, each with the record along the x axis (ticks in bp,
// kb or Mb at steps of 1, 2 or 5 times a power of ten) and four tracks:
//   - G+C content in bins, as bars up (richer) or down (poorer) from the mean
//     G+C of the whole genome;
//   - the significant first-phase windows, -log10 P as a step line per window
//     size, one colour per size (light to dark as the size grows);
//   - the significant refinement windows, -log10 P as a filled step area (left
//     out when the refinement did not run);
//   - the islands, one rect per island, first phase on the upper row and the
//     refinement's on the lower one, each with class "island first" or
//     "island refined" and a title giving its id, place and best P.
// The -log10 P scale ends at 1, 2 or 5 times a power of ten above the largest
// value of a window with P > 0; a window with P = 0 (an underflow) is drawn at
// the top of the scale. Windows and bins are reduced to one value per pixel column (the largest
// -log10 P, the mean G+C), so the file's size does not grow with the genome's.
// A record shorter than 3 % of the genome's length is not drawn but listed
// below the panels with its length and island counts; the longest record is
// always drawn, and at most 24 panels are. At most 60 records are listed (those
// with islands first when there are more), and one line counts the others and
// their letters, so a draft assembly of 200,000 contigs gives a picture of the
// usual height. The parameters, seed, version and
// run time close the picture. Every text is XML-escaped; no text is smaller
// than 11 px.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

#include "formats/genome_results.hpp"

namespace tarnevo {

// Indices of the records that get a panel, in record order.
std::vector<std::size_t> plottedRecords(const GenomeResults& results);

// The <svg> element alone, for inlining into HTML.
std::string plotSvgElement(const GenomeResults& results);

// A standalone SVG document: an XML declaration and the element.
std::string plotSvgText(const GenomeResults& results);

// Writes plotSvgText to file with writeFileAtomically.
void writePlotSvg(const GenomeResults& results, const std::filesystem::path& file);

}  // namespace tarnevo
