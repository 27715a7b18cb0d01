// plot.svg: a picture of one genome's results, written as SVG by hand.
//
// A title with the genome's name and a summary line, then a legend
// (plot_legend.hpp), then one panel per drawn record, each with the record
// along the x axis and its tracks (plot_tracks.hpp: G+C, GC skew, the windows
// of both phases, the islands rows), on the axes and scales of
// plot_axes.hpp. The legend below the title names every mark; each zoom of
// the report (plot_zoom.hpp) has one of its own. Windows and bins are reduced
// to one value per pixel column (the largest -log10 P, the mean G+C and
// skew), so the file's size does not grow with the genome's. The picture has
// a viewBox and a width of 100 %, so it follows the width of the page or
// window.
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
#include "reports/plot_zoom.hpp"

namespace tarnevo {

inline constexpr std::size_t maximumPlotPanels = 24;

// Indices of the records that get a panel, in record order: the longest, the
// others of at least 3 % of the genome, then shorter ones that hold islands
// (most island letters first), at most maximumPlotPanels in all; of a draft,
// the records that hold islands alone.
std::vector<std::size_t> plottedRecords(const GenomeResults& results);

// What closes the picture: the parameters, seed, version and run time (plot.svg,
// a file of its own), or nothing (the page that shows them once beside it).
enum class PlotFooter { parameters, none };

// The <svg> element alone, for inlining into HTML.
std::string plotSvgElement(const GenomeResults& results, PlotFooter closing);

// A standalone SVG document: an XML declaration and the element.
std::string plotSvgText(const GenomeResults& results);

}  // namespace tarnevo
