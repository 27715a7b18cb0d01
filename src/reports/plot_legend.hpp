// The legends of plot.svg and of the island zooms: one swatch and label for
// every mark the picture can hold, in rows that wrap at the picture's width
// (group class "legend"). The whole picture's legend names the G+C and skew
// bars, each window size's line, the refinement's windows, the cut-off line
// and the marks of the islands rows; a zoom's names what it can show: the
// windows, the islands rows, and its island's repeat copies and edges before
// placement.
#pragma once

#include <cstddef>

#include "results/genome_results.hpp"
#include "reports/plot_axes.hpp"
#include "reports/plot_canvas.hpp"

namespace tarnevo::plot {

// Below the title of the whole picture.
void drawPlotLegend(Canvas& canvas, const GenomeResults& results, const PlotScales& scales);

// Below a zoom of island (on results.records[record]) over view.
void drawZoomLegend(Canvas& canvas, const GenomeResults& results, const PlotScales& scales,
                    std::size_t record, const IslandResult& island, const View& view);

}  // namespace tarnevo::plot
