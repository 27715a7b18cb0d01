/*
 * Draws the tracks of a panel as SVG markup: G+C, GC skew, the windows of both phases, and the
 * rows of islands. Each track writes its heading, takes the canvas's y as its top, appends frame,
 * data and labels to the body, and moves y below itself, so tracks stack in the order they are
 * called. Bins and windows arrive reduced to one optional value per pixel column and become step
 * lines or bars, while islands and genes become marks in rows. The islands track also lays bands
 * over the tracks above it, so it has to be drawn after them.
 */
#include "reports/plot_tracks.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "reports/plot_style.hpp"
#include "reports/result_text.hpp"

namespace tarnevo::plot {

namespace {

// A step line over the columns, at the baseline where a column has no value.
std::string stepPath(const Columns& values, const View& view, double baseline, double top, double maximum)
{
    // SVG's y grows downwards, so larger values give smaller y, and values past the maximum stop
    // at the top. With baseline 100, top 20 and maximum 10, a value of 5 gives 100 - 80 * 5 / 10 =
    // 60, and 25 gives 20. The maximum is a divisor and must be above 0.
    const auto yOf = [&](const std::optional<double>& value) {
        if (!value) return baseline;
        return baseline - (baseline - top) * std::min(*value, maximum) / maximum;
    };
    std::string path = "M" + number(view.x) + " " + number(baseline);
    double current = baseline;
    for (int c = 0; c < view.columns; ++c) {
        const double y = yOf(values[c]);
        // Nothing is written while the height stays the same, so the path grows with the number of
        // steps and not of columns. From x 50, the columns none, 5, 5, none of the example above
        // go along the baseline to 51, up to 60, on to 53, down to 100 and on to 54.
        if (y != current) {
            path += " H" + number(view.x + c) + " V" + number(y);
            current = y;
        }
    }
    path += " H" + number(view.x + view.columns);
    // The line ends on the baseline, so a caller that closes the path gets its closing edge along
    // the baseline.
    if (current != baseline) path += " V" + number(baseline);
    return path;
}

// Bars up and down from a middle line, one per column of a value, as two
// filled paths (above and below); neighbouring columns of the same height
// share one bar, so a bin wider than a column costs one bar, not many.
struct DeviationBars {
    // Also takes a value equal to the centre, as a bar of no height.
    std::string above;
    std::string below;
};

// Values are measured from the centre in units of the spread, which must be above 0; one spread
// fills halfHeight.
DeviationBars deviationBars(const Columns& values, const View& view, double middle, double halfHeight,
                            double centre, double spread)
{
    DeviationBars bars;
    const auto yOf = [&](double value) {
        // Clamped so that an outlier fills its half of the track instead of leaving it. With
        // middle 50, halfHeight 20, centre 0.5 and spread 0.1, the value 0.55 gives y 40, while
        // 0.75 is held at y 30.
        const double deviation = std::clamp((value - centre) / spread, -1.0, 1.0);
        // Rounded to a tenth of a pixel, so that columns whose heights differ by less than the eye
        // can see compare equal below and merge.
        return std::round((middle - deviation * halfHeight) * 10) / 10;
    };
    int c = 0;
    while (c < view.columns) {
        // A column without a value leaves a gap, unlike in a step line, which drops to its
        // baseline.
        if (!values[c]) {
            ++c;
            continue;
        }
        const double y = yOf(*values[c]);
        // One past the last column of the bar: columns 3, 4 and 5 of equal height give one bar
        // from x + 3 to x + 6.
        int end = c + 1;
        while (end < view.columns && values[end] && yOf(*values[end]) == y) ++end;
        (y <= middle ? bars.above : bars.below) += "M" + number(view.x + c) + " " + number(middle) + " V" +
                                                   number(y) + " H" + number(view.x + end) + " V" +
                                                   number(middle) + " Z";
        c = end;
    }
    return bars;
}

// The dashed middle line of a track of bars.
void middleLine(Canvas& canvas, const View& view, double middle)
{
    canvas.body +=
        line(view.x, middle, view.x + view.columns, middle, "stroke=\"#333333\" stroke-dasharray=\"3 3\"");
}

// Positions are held from 0 with the end excluded and shown from 1 with the end included, so just
// the start gets 1 added: 0 to 1000 is shown as 1 to 1000, with a length of 1000.
std::string place(const IslandResult& island)
{
    return island.record + ":" + formatThousands(island.start + 1) + "-" + formatThousands(island.end) +
           " (" + formatThousands(island.end - island.start) + " bp)";
}

// Where a stretch [start, end) of the record lies on a row: from its first
// letter, at least leastWidth pixels wide, so that a short one stays visible.
struct RowSpan {
    // Left edge in pixels, which the least width does not move.
    double x;
    double width;
};

RowSpan rowSpan(const View& view, std::int64_t start, std::int64_t end, double leastWidth)
{
    const double x = view.xOf(start);
    // A short stretch is widened to the right: from 100 to 100.4 with a least width of 2, the mark
    // covers 100 to 102.
    return {x, std::max(leastWidth, view.xOf(end) - x)};
}

// A mark on the row at rowY: a tall one fills the row but for a pixel above
// and below, a short one its middle, so that the kinds of a row stand apart.
std::string rowMark(std::string_view leading, RowSpan span, double rowY, bool tall, std::string_view trailing,
                    std::string_view tip)
{
    // The short mark begins 3 pixels lower and is 6 pixels less high, so it ends 3 pixels above
    // the foot of a tall one and the two share a centre.
    return titledRect(leading, span.x, rowY + (tall ? 0 : 3), span.width,
                      tall ? islandRow - 2 : islandRow - 8, trailing, tip);
}

// The view is made a string first, as a string and a string_view cannot be joined with +.
std::string fill(std::string_view colour)
{
    return "fill=\"" + std::string(colour) + "\"";
}

// The tRNA, tmRNA and rRNA genes of a record as marks in one row, the rRNA
// genes tall.
void geneRow(Canvas& canvas, const GenomeResults& results, const RecordResult& record, const View& view,
             double y)
{
    yLabel(canvas, view, y + islandRow / 2.0, "RNA genes");
    for (const RnaGeneResult& gene : results.genes) {
        // The genes of all records are in one list, so those of other records and those outside
        // the view are passed over here.
        if (gene.record != record.name || !view.shows(gene.start, gene.end)) continue;
        const bool ribosomal = gene.kind == RnaKind::rRNA;
        // A gene without an anticodon, such as an rRNA, gets no brackets. As in place, the start
        // is shown counted from 1.
        const std::string tip = gene.product + (gene.anticodon.empty() ? "" : "(" + gene.anticodon + ")") +
                                ": " + formatThousands(gene.start + 1) + "-" + formatThousands(gene.end) +
                                " " + gene.strand;
        // At least 1.5 pixels wide, for a gene of some 75 letters is far below a pixel in a whole
        // genome.
        canvas.body += rowMark("class=\"gene " + std::string(rnaKindName(gene.kind)) + "\"", rowSpan(view, gene.start, gene.end, 1.5),
                               y, ribosomal, fill(ribosomal ? ribosomalGeneColour : transferGeneColour), tip);
    }
}

// The mobility genes found near the islands as marks in one row:
// integrases and recombinases tall and darker than the rest.
void mobilityRow(Canvas& canvas, const GenomeResults& results, const RecordResult& record, const View& view,
                 double y)
{
    yLabel(canvas, view, y + islandRow / 2.0, "mobility");
    for (const MobilityGeneResult& gene : results.mobilityGenes) {
        if (gene.record != record.name || !view.shows(gene.start, gene.end)) continue;
        // An accession of "-" stands for none and is left out of the tip, together with its
        // brackets.
        const std::string tip = gene.family + (gene.accession == "-" ? "" : " (" + gene.accession + ")") +
                                ": " + formatThousands(gene.start + 1) + "-" + formatThousands(gene.end) +
                                " " + gene.strand + (gene.partial ? ", partial" : "");
        // The integrase class is added to the common ones, so a style or search for mobility marks
        // finds integrases too.
        canvas.body +=
            rowMark(std::string("class=\"gene mobility") + (gene.integrase ? " integrase" : "") + "\"",
                    rowSpan(view, gene.start, gene.end, 1.5), y, gene.integrase,
                    fill(gene.integrase ? integraseColour : mobilityGeneColour), tip);
    }
}

// Known islands of this record as tall marks in one row. One without a name is called "known
// island" in its tip.
void knownRow(Canvas& canvas, const GenomeResults& results, const RecordResult& record, const View& view,
              double y)
{
    yLabel(canvas, view, y + islandRow / 2.0, "known");
    for (const KnownIsland& known : results.known) {
        if (known.record != record.name || !view.shows(known.start, known.end)) continue;
        const std::string tip = (known.name.empty() ? "known island" : known.name) + ": " + known.record +
                                ":" + formatThousands(known.start + 1) + "-" + formatThousands(known.end) +
                                " (" + formatThousands(known.end - known.start) + " bp)";
        canvas.body += rowMark("class=\"known\"", rowSpan(view, known.start, known.end, 2.0), y, true,
                               fill(knownIslandColour) + " fill-opacity=\"0.8\"", tip);
    }
}

// Where one relative covers the record, one row; stretches less than a
// pixel apart are drawn as one, so the row has at most a rect per column.
void relativeRow(Canvas& canvas, const GenomeResults& results, std::size_t index, const RecordResult& record,
                 const View& view, double y)
{
    // The index counts from 0 and the label from 1, so relative 0 is shown as "relative 1".
    const RelativeTrack& relative = results.relatives[index];
    yLabel(canvas, view, y + islandRow / 2.0, "relative " + std::to_string(index + 1));
    const std::size_t r = recordIndex(results, record.name);
    // A relative without an entry for this record keeps its labelled row, just empty, so the rows
    // below do not shift.
    if (r >= relative.covered.size()) return;
    std::vector<std::pair<double, double>> spans;
    for (const auto& [start, end] : relative.covered[r]) {
        if (!view.shows(start, end)) continue;
        // Cut to the view before the conversion to pixels, so a stretch that runs past the edge is
        // not drawn beyond it.
        const double x = view.xOf(std::max(start, view.from));
        const double xEnd = view.xOf(std::min(end, view.to));
        // Compared with the last span alone, so the stretches have to come in order of their
        // starts. After 10 to 20, one from 20.6 to 30 extends the span to 30, and one from 31.5
        // starts a new span. Taking the larger end keeps a span from shrinking when the next
        // stretch lies inside it.
        if (!spans.empty() && x - spans.back().second < 1.0)
            spans.back().second = std::max(spans.back().second, xEnd);
        else
            spans.push_back({x, xEnd});
    }
    for (const auto& [x, xEnd] : spans)
        canvas.body += titledRect("class=\"relative\"", x, y + 2, std::max(1.0, xEnd - x), islandRow - 6,
                                  fill(relativeColour), relative.name);
}

// An island's colour: its confidence class's, or its phase's without the evidence.
std::string islandColour(const IslandResult& island)
{
    // A class that is not in the table falls through to the phase's colour below, so an island is
    // never without one.
    if (island.evidence.present)
        for (const ClassColour& colour : classColours)
            if (island.evidence.confidence == colour.confidence) return colour.fill;
    return island.phase == ScanPhase::first ? firstIslandColour : refinedIslandColour;
}

// The conditions have to match the rows that drawIslandTrack lays out, or the frame and the rows
// come apart. With refinement, evidence and two relatives but no known file or mobility search,
// the sum is 1 + 1 + 1 + 2 = 5.
int islandRows(const GenomeResults& results)
{
    return 1 + (results.refined ? 1 : 0) + (results.knownFile.empty() ? 0 : 1) + (results.evidence ? 1 : 0) +
           (results.mobilitySearch == GeneSearch::searched ? 1 : 0) +
           static_cast<int>(results.relatives.size());
}

}  // namespace

void drawGcTrack(Canvas& canvas, const PlotScales& scales, const RecordResult& record, const View& view)
{
    trackHeading(canvas, view,
                 "G+C content, " + formatThousands(record.gc.binLength) + " bp bins, around the genome mean");
    // Read after the heading is drawn, so that the frame starts where the heading leaves the
    // canvas.
    const double top = canvas.y;
    const double middle = top + gcHeight / 2.0;
    frame(canvas, view, top, gcHeight);
    // With an unknown mean there is nothing to measure the bars from. The frame and middle line
    // are still drawn and y moves on as usual, so the layout does not depend on the data.
    if (!std::isnan(scales.meanGc)) {
        // Half the height less one pixel keeps a clamped bar inside the frame.
        const DeviationBars bars = deviationBars(binMeans(record, record.gc.fractions, view), view, middle,
                                                 gcHeight / 2.0 - 1, scales.meanGc, scales.gcSpread);
        if (!bars.above.empty())
            canvas.body += "<path d=\"" + bars.above + "\" fill=\"" + gcRichColour + "\"/>\n";
        if (!bars.below.empty())
            canvas.body += "<path d=\"" + bars.below + "\" fill=\"" + gcPoorColour + "\"/>\n";
    }
    middleLine(canvas, view, middle);
    if (!std::isnan(scales.meanGc)) {
        // The edges are labelled with the values at which bars are clamped: a mean of 0.50 and a
        // spread of 0.10 give 60, 50 and 40 per cent.
        yLabel(canvas, view, top + 2, percent(scales.meanGc + scales.gcSpread, 0));
        yLabel(canvas, view, middle, percent(scales.meanGc, 1));
        yLabel(canvas, view, top + gcHeight - 2, percent(scales.meanGc - scales.gcSpread, 0));
    }
    canvas.y += gcHeight + trackGap;
}

// Built like the G+C track, but centred on 0 rather than on the genome's mean, so it needs no test
// for an unknown centre.
void drawSkewTrack(Canvas& canvas, const PlotScales& scales, const RecordResult& record, const View& view)
{
    trackHeading(canvas, view,
                 "GC skew (G - C) / (G + C), " + formatThousands(record.gc.binLength) + " bp bins");
    const double top = canvas.y;
    const double middle = top + skewHeight / 2.0;
    frame(canvas, view, top, skewHeight);
    const DeviationBars bars = deviationBars(binMeans(record, record.gc.skews, view), view, middle,
                                             skewHeight / 2.0 - 1, 0, scales.skewSpread);
    if (!bars.above.empty())
        canvas.body += "<path class=\"skew\" d=\"" + bars.above + "\" fill=\"" + skewGColour + "\"/>\n";
    if (!bars.below.empty())
        canvas.body += "<path class=\"skew\" d=\"" + bars.below + "\" fill=\"" + skewCColour + "\"/>\n";
    middleLine(canvas, view, middle);
    // The sign is written by hand, since the spread itself is a positive number used for both
    // edges.
    yLabel(canvas, view, top + 2, "+" + formatFixed(scales.skewSpread, 2));
    yLabel(canvas, view, middle, "0");
    yLabel(canvas, view, top + skewHeight - 2, "-" + formatFixed(scales.skewSpread, 2));
    canvas.y += skewHeight + trackGap;
}

void drawWindowTrack(Canvas& canvas, const GenomeResults& results, const PlotScales& scales,
                     std::size_t record, const View& view, std::string_view heading)
{
    trackHeading(canvas, view, heading);
    const double top = canvas.y;
    frame(canvas, view, top, firstHeight);
    pAxis(canvas, view, top, firstHeight, scales.first);
    // Colours go by the place of a size in scales.sizes, not by the size itself. Panels drawn with
    // the same scales therefore give a size the same colour.
    std::size_t i = 0;
    for (int size : scales.sizes) {
        const Columns values = windowMaxima(results, results.records[record], ScanPhase::first, size, view);
        // Lines without a fill, so that those of several sizes can cross without hiding one
        // another. The top is set 2 pixels below the frame's.
        canvas.body += "<path class=\"windows first\" data-size=\"" + std::to_string(size) + "\" d=\"" +
                       stepPath(values, view, top + firstHeight, top + 2, scales.first.top) +
                       "\" fill=\"none\" stroke=\"" + sizeColour(i++) + "\" stroke-width=\"1.5\"/>\n";
    }
    // Drawn after the lines, so it lies on top of them.
    thresholdLine(canvas, results, record, ScanPhase::first, view, top, firstHeight, scales.first);
    canvas.y += firstHeight + trackGap;
}

void drawRefinedTrack(Canvas& canvas, const GenomeResults& results, const PlotScales& scales,
                      std::size_t record, const View& view, std::string_view heading)
{
    trackHeading(canvas, view, heading);
    const double top = canvas.y;
    frame(canvas, view, top, refinedHeight);
    pAxis(canvas, view, top, refinedHeight, scales.refined);
    // No single window size is asked for, so this phase has one shape instead of a line per size.
    const Columns values =
        windowMaxima(results, results.records[record], ScanPhase::refinement, std::nullopt, view);
    // The Z closes the step line along the baseline, which turns it into an area to fill; the
    // partly clear fill lets the frame's contents show through.
    canvas.body += "<path class=\"windows refined\" d=\"" +
                   stepPath(values, view, top + refinedHeight, top + 2, scales.refined.top) + " Z\" fill=\"" +
                   refinedWindowColour + "\" fill-opacity=\"0.45\" stroke=\"" + refinedWindowColour +
                   "\" stroke-width=\"1\"/>\n";
    thresholdLine(canvas, results, record, ScanPhase::refinement, view, top, refinedHeight, scales.refined);
    canvas.y += refinedHeight + trackGap;
}

// tracksTop is the y at which the panel's first track began. The rows are laid out from the top as
// first, refined, known, RNA genes, mobility and relatives, and the optional ones take no space
// when absent.
void drawIslandTrack(Canvas& canvas, const GenomeResults& results, const RecordResult& record,
                     const View& view, double tracksTop)
{
    trackHeading(canvas, view, "islands");
    const double top = canvas.y;
    const int rows = islandRows(results);
    frame(canvas, view, top, rows * islandRow + 4);
    double rowY = top + 2;
    yLabel(canvas, view, rowY + islandRow / 2.0, "first");
    // The two island rows are remembered because their marks are drawn last, when rowY has already
    // moved past the other rows.
    const double firstY = rowY;
    rowY += islandRow;
    const double refinedY = rowY;
    if (results.refined) {
        yLabel(canvas, view, rowY + islandRow / 2.0, "refined");
        rowY += islandRow;
    }
    if (!results.knownFile.empty()) {
        knownRow(canvas, results, record, view, rowY);
        rowY += islandRow;
    }
    if (results.evidence) {
        geneRow(canvas, results, record, view, rowY);
        rowY += islandRow;
    }
    if (results.mobilitySearch == GeneSearch::searched) {
        mobilityRow(canvas, results, record, view, rowY);
        rowY += islandRow;
    }
    for (std::size_t i = 0; i < results.relatives.size(); ++i, rowY += islandRow)
        relativeRow(canvas, results, i, record, view, rowY);
    // Collected apart and appended after the loop, so the bands follow the marks in the document.
    std::string bands;
    for (const IslandResult& island : results.islands) {
        if (island.record != record.name || !view.shows(island.start, island.end)) continue;
        const bool first = island.phase == ScanPhase::first;
        // Without refinement there is no refined row, and refinedY would be that of whatever row
        // comes next.
        if (!first && !results.refined) continue;
        const RowSpan span = rowSpan(view, island.start, island.end, 2.0);
        const std::string tip = island.id + ": " + place(island) + ", best P " +
                                formatShortest(island.bestPValue) + ", G+C " + percent(island.gcFraction, 1);
        // Left empty without evidence, which drops both the data-confidence attribute and the end
        // of the tip.
        const std::string confidence = island.evidence.present ? island.evidence.confidence : std::string();
        canvas.body +=
            rowMark("class=\"island " + std::string(phaseName(island.phase)) + "\" data-id=\"" +
                        escapeXml(island.id) + "\"" +
                        (confidence.empty() ? "" : " data-confidence=\"" + escapeXml(confidence) + "\""),
                    span, first ? firstY : refinedY, true, fill(islandColour(island)),
                    tip + (confidence.empty() ? "" : ", " + confidence));
        // A refined island's band reuses the span of its mark, so the two line up. It runs from
        // the first track down to the top of this frame, and its faint fill leaves the tracks
        // readable.
        if (!first)
            bands += rect(span.x, tracksTop, span.width, top - tracksTop,
                          "class=\"island-band\" fill=\"" + std::string(refinedIslandColour) +
                              "\" fill-opacity=\"0.08\"") +
                     "\n";
    }
    canvas.body += bands;
    // The same height as the frame's, with no gap added, so what is drawn next, such as the axis,
    // joins it directly.
    canvas.y += rows * islandRow + 4;
}

}  // namespace tarnevo::plot
