// The zooms of the report: a small <svg> element per island, of the island
// and its flanks (half its length on each side, at least 2,000 bp), with the
// first phase's and the refinement's windows and their cut-off lines, the
// islands rows of the records' panels in plot.svg (plot_tracks.hpp), the
// island's meaningful direct repeat copies as yellow bands over the tracks
// and, when placement moved its edges, the edges the scan gave as dashed
// lines; then a position axis and a legend of its own. Its scales are those
// of the whole picture, so a zoom reads as a part of it.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "results/genome_results.hpp"

namespace tarnevo {

inline constexpr std::size_t maximumZoomPanels = 50;

// Indices of the islands that get a zoomed panel in the report: the
// maximumZoomPanels of smallest best P (the earlier on a tie), in island order.
std::vector<std::size_t> zoomedIslands(const GenomeResults& results);

// The zoom of one island of results.
std::string islandZoomSvg(const GenomeResults& results, const IslandResult& island);

}  // namespace tarnevo
