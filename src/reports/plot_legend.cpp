/*
 * Collects legend entries that match what the results hold and draws them as rows of swatches and
 * labels. The whole picture and an island's zoom share the builders for window and island marks
 * and the row layout, and differ in the entries they add and in how they decide on the cut-off and
 * known islands. Both drawing functions move canvas.y past the rows, so whatever follows starts
 * below them.
 */
#include "reports/plot_legend.hpp"

#include <string>
#include <utility>
#include <vector>

#include "reports/plot_style.hpp"
#include "reports/result_text.hpp"

namespace tarnevo::plot {

namespace {

// A mark of the picture as its legend shows it.
struct LegendItem {
    std::string swatch;  // fill colour, or a stroke colour for lines
    // Chooses the swatch in drawItems: a stroke 16 pixels long when true, a filled box when false.
    // dash has an effect only on a stroke.
    bool line;
    std::string label;
    std::string dash = {};  // a dashed line's stroke-dasharray
};

// The marks of the islands rows: the islands by class (or by phase
// without the evidence), the known islands and the RNA genes.
std::vector<LegendItem> islandItems(const GenomeResults& results, bool anyKnown)
{
    std::vector<LegendItem> items;
    // Colours stand for confidence classes when there is evidence and for scan phases otherwise,
    // so the two sets of entries exclude each other.
    if (results.evidence) {
        for (const ClassColour& colour : classColours) items.push_back({colour.fill, false, colour.label});
    } else {
        items.push_back({firstIslandColour, false, "first-phase island"});
        if (results.refined) items.push_back({refinedIslandColour, false, "refined island"});
    }
    if (anyKnown) items.push_back({knownIslandColour, false, "known island"});
    if (results.evidence) {
        items.push_back({transferGeneColour, false, "tRNA/tmRNA gene"});
        items.push_back({ribosomalGeneColour, false, "rRNA gene"});
    }
    // Listed once the search has been made, whether or not it found a gene.
    if (results.mobilitySearch == GeneSearch::searched) {
        items.push_back({integraseColour, false, "integrase/recombinase gene"});
        items.push_back({mobilityGeneColour, false, "other mobility gene"});
    }
    if (!results.relatives.empty()) items.push_back({relativeColour, false, "aligned in a relative"});
    return items;
}

// The marks of the window tracks.
std::vector<LegendItem> windowItems(const GenomeResults& results, const PlotScales& scales, bool threshold)
{
    std::vector<LegendItem> items;
    std::size_t i = 0;
    // The sizes come from a sorted set, so the smallest takes the first colour. A size's colour
    // depends on its place in that order, and sizeColour starts again after the sixth.
    for (int size : scales.sizes)
        items.push_back({sizeColour(i++), true, "first phase, " + formatThousands(size) + " bp"});
    if (results.refined) items.push_back({refinedWindowColour, false, "refinement windows"});
    // The dash pattern repeats the one thresholdLine draws with; change both together.
    if (threshold) items.push_back({thresholdColour, true, "cut-off of the island cores", "6 3"});
    return items;
}

// The items in rows from x = from, wrapping before x = to; canvas.y ends on the last row.
void drawItems(Canvas& canvas, const std::vector<LegendItem>& items, double from, double to)
{
    canvas.body += "<g class=\"legend\">\n";
    double x = from;
    for (const LegendItem& item : items) {
        // 16 pixels of swatch and a gap of 6 before the label, then 16 before the next item.
        const double itemWidth = 22 + textWidth(item.label, labelFont) + 16;
        // The first item of a row never wraps, so one wider than the whole row is drawn there
        // instead of leaving an empty row and wrapping again.
        if (x > from && x + itemWidth > to) {
            x = from;
            canvas.y += 18;
        }
        if (item.line)
            canvas.body += line(x, canvas.y + 6, x + 16, canvas.y + 6,
                                "stroke=\"" + item.swatch + "\" stroke-width=\"2.5\"" +
                                    (item.dash.empty() ? "" : " stroke-dasharray=\"" + item.dash + "\""));
        else
            canvas.body += rect(x, canvas.y, 16, 12, "fill=\"" + item.swatch + "\"") + "\n";
        canvas.body += text(x + 22, canvas.y + 10.5, item.label, labelFont);
        x += itemWidth;
    }
    canvas.body += "</g>\n";
}

}  // namespace

void drawPlotLegend(Canvas& canvas, const GenomeResults& results, const PlotScales& scales)
{
    std::vector<LegendItem> items = {{gcRichColour, false, "G+C above the genome mean"},
                                     {gcPoorColour, false, "G+C below the mean"}};
    // The skew entries appear only if fittedScales found a skew value on a drawn record.
    if (scales.skew) {
        items.push_back({skewGColour, false, "GC skew > 0 (more G)"});
        items.push_back({skewCColour, false, "GC skew < 0 (more C)"});
    }
    for (LegendItem& item : windowItems(results, scales, scales.thresholds)) items.push_back(std::move(item));
    for (LegendItem& item : islandItems(results, !results.knownFile.empty()))
        items.push_back(std::move(item));
    canvas.y += 14;
    drawItems(canvas, items, left, width - right);
    // drawItems leaves canvas.y at the top of its last row, so this step has to clear that row's
    // height as well as the gap below.
    canvas.y += 22;
}

void drawZoomLegend(Canvas& canvas, const GenomeResults& results, const PlotScales& scales,
                    std::size_t record, const IslandResult& island, const View& view)
{
    // Asked for this record alone, since scales.thresholds may be true because of another drawn
    // record. A refinement cut-off counts only if the refinement was run.
    const bool threshold = callingThreshold(results, record, ScanPhase::first) ||
                           (results.refined && callingThreshold(results, record, ScanPhase::refinement));
    bool anyKnown = false;
    // A known island earns its entry only if it lies on the same record and overlaps the zoomed
    // stretch, whereas the whole picture goes by whether a file of known islands was named.
    for (const KnownIsland& known : results.known)
        anyKnown = anyKnown || (known.record == island.record && view.shows(known.start, known.end));
    std::vector<LegendItem> items = windowItems(results, scales, threshold);
    for (LegendItem& item : islandItems(results, anyKnown)) items.push_back(std::move(item));
    const IslandEvidence& e = island.evidence;
    // The evidence's other fields are consulted only when it is present; a repeat must also be
    // flagged as meaningful to be listed.
    if (e.present && !e.repeat.empty() && e.repeatMeaningful)
        items.push_back({repeatColour, false, "direct repeat copies"});
    // One placed edge, left or right, is enough for this entry.
    if (e.present && (e.leftPlaced || e.rightPlaced))
        items.push_back({edgeColour, true, "edges before placement", "2 2"});
    canvas.y += 4;
    drawItems(canvas, items, 8, zoomWidth - 8);
    canvas.y += 14;
}

}  // namespace tarnevo::plot
