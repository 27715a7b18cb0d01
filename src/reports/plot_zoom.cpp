/*
 * Draws one small SVG for an island and picks which islands get one. The drawing steps of
 * islandZoomSvg share a Canvas and advance its canvas.y, so their order is the layout from top to
 * bottom: heading lines, window tracks, islands track, the island's own evidence, axis, legend.
 * They also share one View, which maps bases to horizontal places. zoomedIslands returns only
 * indices into results.islands, and its caller asks for each drawing.
 */
#include "reports/plot_zoom.hpp"

#include <algorithm>
#include <cstdint>

#include "reports/plot_axes.hpp"
#include "reports/plot_canvas.hpp"
#include "reports/plot_legend.hpp"
#include "reports/plot_style.hpp"
#include "reports/plot_svg.hpp"
#include "reports/plot_tracks.hpp"
#include "reports/result_text.hpp"

namespace tarnevo {

namespace {

using namespace plot;

// An island's own evidence in its zoom: the copies of its direct repeat
// over the tracks, and its compositional edges as dashed lines over the
// tracks when placement moved them.
void evidenceMarks(Canvas& canvas, const IslandResult& island, const View& view, double tracksTop)
{
    const IslandEvidence& e = island.evidence;
    if (!e.present) return;
    // canvas.y is read here as the foot of the tracks, so this must run after they are drawn and
    // before the axis is.
    const double bottom = canvas.y - 2;
    if (!e.repeat.empty() && e.repeatMeaningful) {
        const auto repeatLength = static_cast<std::int64_t>(e.repeat.size());
        for (const std::int64_t start : {e.repeatLeftStart, e.repeatRightStart}) {
            const double x = view.xOf(start);
            // A copy of a few bases would be too thin to see at this scale, so it is drawn at
            // least 2 wide. Starts count from 0, and the tooltip adds 1.
            canvas.body += titledRect("class=\"repeat\"", x, tracksTop,
                                      std::max(2.0, view.xOf(start + repeatLength) - x), bottom - tracksTop,
                                      "fill=\"" + std::string(repeatColour) +
                                          "\" fill-opacity=\"0.8\" stroke=\"#b3a600\" stroke-width=\"0.5\"",
                                      "direct repeat " + e.repeat + " at " + formatThousands(start + 1));
        }
    }
    // One placed edge is enough to draw both lines.
    if (e.leftPlaced || e.rightPlaced)
        for (const std::int64_t edge : {e.compositionalStart, e.compositionalEnd})
            canvas.body +=
                line(view.xOf(edge), tracksTop, view.xOf(edge), bottom,
                     std::string("class=\"edge\" stroke=\"") + edgeColour + "\" stroke-dasharray=\"2 2\"");
}

}  // namespace

std::vector<std::size_t> zoomedIslands(const GenomeResults& results)
{
    std::vector<std::size_t> order(results.islands.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    // The stable sort keeps equal P values in index order, which decides who stays at the cut
    // below.
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return results.islands[a].bestPValue < results.islands[b].bestPValue;
    });
    if (order.size() > maximumZoomPanels) order.resize(maximumZoomPanels);
    // The cut needed the order by P; the caller gets the survivors back in island order.
    std::sort(order.begin(), order.end());
    return order;
}

std::string islandZoomSvg(const GenomeResults& results, const IslandResult& island)
{
    const PlotScales scales = fittedScales(results, plottedRecords(results));
    const std::size_t index = recordIndex(results, island.record);
    const RecordResult& record = results.records[index];
    const std::int64_t length = island.end - island.start;
    // An island of 10,000 bp gets 5,000 on each side; one of 3,000 gets 2,000 instead of 1,500.
    const std::int64_t flank = std::max<std::int64_t>(length / 2, 2000);
    // The flanks stop at the record's ends, so an island near an end sits off centre in its zoom.
    const View view{std::max<std::int64_t>(0, island.start - flank),
                    std::min(record.length, island.end + flank), zoomLeft, zoomWidth - zoomLeft - zoomRight};
    Canvas canvas;
    canvas.y = 16;
    canvas.body += text(view.x, canvas.y,
                        island.id + ", " + formatThousands(island.end - island.start) + " bp, best P " +
                            formatShortest(island.bestPValue),
                        headingFont, "font-weight=\"bold\"");
    canvas.y += 17;
    const std::string where = island.record + ":" + formatThousands(island.start + 1) + "-" +
                              formatThousands(island.end) + ", " + std::to_string(island.windows) +
                              (island.windows == 1 ? " window" : " windows") + ", G+C " +
                              percent(island.gcFraction, 1);
    canvas.body += text(view.x, canvas.y, fitted(where, labelFont, zoomWidth - view.x - 4), labelFont,
                        "fill=\"#333333\"");
    canvas.y += 8;
    // Kept before the tracks move canvas.y, because the bands and evidence marks start from here.
    const double tracksTop = canvas.y;
    drawWindowTrack(canvas, results, scales, index, view, "first phase: -log10 P");
    if (results.refined) drawRefinedTrack(canvas, results, scales, index, view, "refinement: -log10 P");
    drawIslandTrack(canvas, results, record, view, tracksTop);
    evidenceMarks(canvas, island, view, tracksTop);
    positionAxis(canvas, view);
    drawZoomLegend(canvas, results, scales, index, island, view);
    return svgDocument(canvas, zoomWidth, island.id + " of " + results.name + " and its flanks", "");
}

}  // namespace tarnevo
