// plot.svg: a picture of one genome's results, written as SVG by hand.
//
// A title with the genome's name and a summary line, then a legend, then one
// panel per drawn record, each with the record along the x axis (ticks in bp,
// kb or Mb at steps of 1, 2 or 5 times a power of ten) and these tracks:
//   - G+C content in bins, as bars up (richer) or down (poorer) from the mean
//     G+C of the whole genome;
//   - GC skew, (G - C) / (G + C), in the same bins, as bars up or down from 0;
//   - the significant first-phase windows, -log10 P as a step line per window
//     size, one colour of the Okabe-Ito palette per size;
//   - the significant refinement windows, -log10 P as a filled step area (left
//     out when the refinement did not run);
//   - the islands, one rect per island, first phase on the upper row and the
//     refinement's on the lower one, each with class "island first" or
//     "island refined" and a title giving its id, place and best P, coloured
//     by its confidence class when the islands carry their evidence (else by
//     its phase); then the known islands of --known (class "known"), the RNA
//     genes and the mobility genes found near the islands (class "gene
//     mobility", with "integrase" for integrases and recombinases), when given.
// The legend below the title names every mark; each zoom has one of its own.
// Each phase's -log10 P scale runs from 0 to a multiple of 1, 2, 2.5 or 5
// times a power of ten just above the largest value of a window with P > 0 (or
// the cut-off line, when higher), in two to five steps; a window with P = 0 (an
// underflow) is drawn at the top. The P-value cut-off the phase called its
// island cores with (the fixed --cutoff, or the false-discovery cut-off of the
// record's replicon: callingThreshold) is a dashed line, class
// "threshold first" or "threshold refined", its label on the track's title
// line, above the data. Windows and bins are reduced to one
// value per pixel column (the largest -log10 P, the mean G+C and skew), so the
// file's size does not grow with the genome's. The picture has a viewBox and a
// width of 100 %, so it follows the width of the page or window.
// A draft (a replicon of several records: the contigs of an assembly) is drawn
// first as a whole, its records end to end in file order on one axis with
// their boundaries ticked (class "contig-boundary") and its G+C, islands and
// genes on it; then only its records that hold islands get panels.
// A record shorter than 3 % of the genome's length that holds no island is not
// drawn but listed below the panels with its length and island counts; the
// longest record is always drawn, and at most 24 panels are. At most 60 records are listed (those
// with islands first when there are more), and one line counts the others and
// their letters, so a draft assembly of 200,000 contigs gives a picture of the
// usual height. The parameters, seed, version and
// run time close the picture (plot.svg; not the copy in report.html, which
// shows them in its own table). Every text is XML-escaped; no text is smaller
// than 11 px.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "results/genome_results.hpp"

namespace tarnevo {

inline constexpr std::size_t maximumPlotPanels = 24;
inline constexpr std::size_t maximumZoomPanels = 50;

// Indices of the records that get a panel, in record order: the longest, the
// others of at least 3 % of the genome, then shorter ones that hold islands
// (most island letters first), at most maximumPlotPanels in all; of a draft,
// the records that hold islands alone.
std::vector<std::size_t> plottedRecords(const GenomeResults& results);

// Indices of the islands that get a zoomed panel in the report: the
// maximumZoomPanels of smallest best P (the earlier on a tie), in island order.
std::vector<std::size_t> zoomedIslands(const GenomeResults& results);

// A small <svg> element of one island of results and its flanks (half its
// length on each side, at least 2,000 bp): the windows of both phases with the
// cut-off lines, the islands and known islands in view, the RNA genes, the
// island's meaningful direct repeat copies and, when its edges were placed, the edges the
// scan gave, and a position axis.
std::string islandZoomSvg(const GenomeResults& results, const IslandResult& island);

// What closes the picture: the parameters, seed, version and run time (plot.svg,
// a file of its own), or nothing (the page that shows them once beside it).
enum class PlotFooter { parameters, none };

// The <svg> element alone, for inlining into HTML.
std::string plotSvgElement(const GenomeResults& results, PlotFooter closing);

// A standalone SVG document: an XML declaration and the element.
std::string plotSvgText(const GenomeResults& results);


}  // namespace tarnevo
