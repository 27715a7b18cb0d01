// The tracks of a record's panel in plot.svg (and of an island's zoom), each
// under its own title line, each a pixel column wide per value:
//   - G+C content in bins, as bars up (richer) or down (poorer) from the mean
//     G+C of the whole genome;
//   - GC skew, (G - C) / (G + C), in the same bins, as bars up or down from 0;
//   - the significant first-phase windows, -log10 P as a step line per window
//     size, one colour of the Okabe-Ito palette per size;
//   - the significant refinement windows, -log10 P as a filled step area;
//   - the islands track: its rows of marks, first-phase islands on the upper
//     row and the refinement's on the lower one (class "island first" or
//     "island refined", with a title giving id, place and best P, coloured by
//     confidence class with the evidence, else by phase), then the known
//     islands (class "known"), the RNA genes, the mobility genes (class "gene
//     mobility", with "integrase" for integrases and recombinases) and one row
//     per relative, each row only when the results hold it.
// Each draws from canvas.y down and leaves canvas.y below itself.
#pragma once

#include <cstddef>
#include <string_view>

#include "results/genome_results.hpp"
#include "reports/plot_axes.hpp"
#include "reports/plot_canvas.hpp"

namespace tarnevo::plot {

void drawGcTrack(Canvas& canvas, const PlotScales& scales, const RecordResult& record, const View& view);

// Drawn only when the bins carry their skew (PlotScales::skew).
void drawSkewTrack(Canvas& canvas, const PlotScales& scales, const RecordResult& record, const View& view);

// The first phase's windows of results.records[record], with their cut-off.
void drawWindowTrack(Canvas& canvas, const GenomeResults& results, const PlotScales& scales,
                     std::size_t record, const View& view, std::string_view heading);

// The refinement's windows of results.records[record], with their cut-off.
void drawRefinedTrack(Canvas& canvas, const GenomeResults& results, const PlotScales& scales,
                      std::size_t record, const View& view, std::string_view heading);

// The islands track; a refined island also gets a faint band over the tracks
// from tracksTop down to it.
void drawIslandTrack(Canvas& canvas, const GenomeResults& results, const RecordResult& record,
                     const View& view, double tracksTop);

}  // namespace tarnevo::plot
