/*
 * Turns record positions, window P values and G+C bins into pixel columns, fits the scales to
 * them, and appends the axes as SVG text to a Canvas. fittedScales goes first: the PScale it makes
 * for a phase is what pAxis and thresholdLine need to place their marks. The values of a track
 * pass through View::columnsOf, so a long record is reduced to one value per column. trackHeading
 * and positionAxis move canvas.y down, while the other drawing functions work at the coordinates
 * they are given and leave it alone.
 */
#include "reports/plot_axes.hpp"

#include <cmath>
#include <string>

#include "core/text_lines.hpp"
#include "reports/result_text.hpp"

namespace tarnevo::plot {

namespace {

// The smallest of 1, 2, 2.5, 5 times a power of ten that is at least value.
double niceStep(double value)
{
    // Written as a negation so that NaN is caught along with zero and negative values, whose
    // logarithm would give no usable power.
    if (!(value > 0)) return 1.0;
    // For 0.7 the power is 0.1; the factors up to 5 reach only 0.5, so the factor 10 gives a step
    // of 1.
    const double power = std::pow(10.0, std::floor(std::log10(value)));
    // The small tolerance keeps a value that is already a nice step from being pushed to the next
    // factor by rounding in pow.
    for (double factor : {1.0, 2.0, 2.5, 5.0, 10.0})
        if (factor * power >= value * (1 - 1e-12)) return factor * power;
    return 10.0 * power;
}

// step and unit are both in bases. step has to be a multiple of unit, as positionAxis divides tick
// positions by unit in whole numbers.
struct TickScale {
    std::int64_t step;
    std::int64_t unit;
    const char* unitName;
};

TickScale tickScale(std::int64_t length, int trackColumns)
{
    // About one tick per 90 columns, so 988 columns allow 10; a narrow track still gets 2.
    const std::int64_t maximumTicks = std::max(2, trackColumns / 90);
    std::int64_t step = 1;
    // Tries 1, 2, 5, 10, 20, 50 and so on until the length holds few enough steps. With 4,600,000
    // bases and 10 ticks, 200,000 gives 23 and 500,000 gives 9, so the step is 500,000. The loop
    // ends because the quotient falls towards 0 as power grows.
    for (std::int64_t power = 1;; power *= 10) {
        bool found = false;
        for (std::int64_t factor : {1, 2, 5}) {
            if (length / (factor * power) <= maximumTicks) {
                step = factor * power;
                found = true;
                break;
            }
        }
        // The break above leaves only the loop over the factors; this one ends the search.
        if (found) break;
    }
    // The step, not the record's length, chooses the unit, so each label is a whole number: steps
    // of 500,000 are labelled in kb even past one million bases.
    if (step >= 1'000'000) return {step, 1'000'000, "Mb"};
    if (step >= 1'000) return {step, 1'000, "kb"};
    return {step, 1, "bp"};
}

// Weighted by length: 0.5 over 3,000 bases and 0.4 over 1,000 give 0.475. Records without a G+C
// value add to neither sum, and when no record has one the result is NaN, which fittedScales tests
// for.
double genomeGc(const GenomeResults& results)
{
    double weighted = 0.0;
    double total = 0.0;
    for (const RecordResult& record : results.records) {
        if (std::isnan(record.gcFraction)) continue;
        weighted += record.gcFraction * static_cast<double>(record.length);
        total += static_cast<double>(record.length);
    }
    return total > 0 ? weighted / total : std::nan("");
}

}  // namespace

// Rounds outwards, so a column that the interval only touches is included. At 0.1 columns per base
// from position 0, [25, 31) covers 2.5 to 3.1 and yields columns 2 to 3. The view needs at least
// one column, or the clamps would have crossed bounds.
ColumnRange View::columnsOf(std::int64_t start, std::int64_t end) const
{
    // An empty range, with last before first, makes the callers' loops over the columns run zero
    // times.
    if (end <= from || start >= to) return {1, 0};
    const double s = scale();
    int first = static_cast<int>(std::floor(static_cast<double>(start - from) * s));
    int last = static_cast<int>(std::ceil(static_cast<double>(end - from) * s)) - 1;
    first = std::clamp(first, 0, columns - 1);
    // Taking the larger of last and first gives an interval narrower than a pixel one column
    // instead of none.
    last = std::clamp(std::max(last, first), 0, columns - 1);
    return {first, last};
}

View wholeRecord(const RecordResult& record)
{
    return {0, record.length, left, columns};
}

// Where windows overlap in a column the largest value wins, so a narrow peak survives on a long
// record. A column without a window stays empty, which differs from a value of 0. Each call walks
// through the windows of the whole genome and picks the record's by name.
Columns windowMaxima(const GenomeResults& results, const RecordResult& record, ScanPhase phase,
                     std::optional<int> size, const View& view)
{
    Columns values(static_cast<std::size_t>(view.columns));
    for (const WindowResult& window : results.windows) {
        if (window.record != record.name || window.phase != phase) continue;
        if (size && window.size != *size) continue;
        const double value = minusLog10(window.pValue);
        const ColumnRange range = view.columnsOf(window.start, window.end);
        for (int c = range.first; c <= range.last; ++c)
            values[c] = values[c] ? std::max(*values[c], value) : value;
    }
    return values;
}

// Each bin counts once in every column it touches, however little of the column it covers, so the
// mean is not weighted by overlap.
Columns binMeans(const RecordResult& record, const std::vector<double>& binValues, const View& view)
{
    std::vector<double> sums(static_cast<std::size_t>(view.columns), 0.0);
    std::vector<int> counts(static_cast<std::size_t>(view.columns), 0);
    const GcTrack& track = record.gc;
    // Stopping at the shorter list means that empty binValues, as for a record without skews,
    // simply leave the columns empty.
    for (std::size_t i = 0; i < track.starts.size() && i < binValues.size(); ++i) {
        if (std::isnan(binValues[i])) continue;
        const std::int64_t start = track.starts[i];
        // Bins store only their starts: one ends where the next begins, and the last ends with the
        // record.
        const std::int64_t end = i + 1 < track.starts.size() ? track.starts[i + 1] : record.length;
        const ColumnRange range = view.columnsOf(start, std::max(end, start + 1));
        for (int c = range.first; c <= range.last; ++c) {
            sums[c] += binValues[i];
            ++counts[c];
        }
    }
    Columns values(static_cast<std::size_t>(view.columns));
    for (int c = 0; c < view.columns; ++c)
        if (counts[c] > 0) values[c] = sums[c] / counts[c];
    return values;
}

// Dividing by 5 before rounding up to a nice step limits the axis to five steps. For 7.3 the step
// is 2 and the top 8.
PScale fittedScale(double largest)
{
    largest = std::max(largest, 1.0);
    const double step = niceStep(largest / 5);
    // Without the small subtraction, rounding could add an empty step above a value that is an
    // exact multiple: 10 with step 2 should stay at 10.
    return {std::ceil(largest / step - 1e-9) * step, step};
}

// The P scales and window sizes take in the windows of every record in the results; the cut-offs
// and the two spreads come from the drawn records alone.
PlotScales fittedScales(const GenomeResults& results, const std::vector<std::size_t>& drawn)
{
    PlotScales scales;
    double firstLargest = 0.0;
    double refinedLargest = 0.0;
    for (const WindowResult& window : results.windows) {
        if (window.phase == ScanPhase::first) scales.sizes.insert(window.size);
        // P = 0 has an infinite -log10 and would stretch the axis without end. The test follows
        // the insertion above, so such a window's size is still recorded.
        if (window.pValue <= 0) continue;
        double& largest = window.phase == ScanPhase::first ? firstLargest : refinedLargest;
        largest = std::max(largest, minusLog10(window.pValue));
    }
    // The drawn thresholds' lines are part of the data: the scale reaches them.
    for (const std::size_t r : drawn) {
        if (const auto t = callingThreshold(results, r, ScanPhase::first)) {
            firstLargest = std::max(firstLargest, minusLog10(t->pValue));
            scales.thresholds = true;
        }
        if (const auto t = callingThreshold(results, r, ScanPhase::refinement)) {
            refinedLargest = std::max(refinedLargest, minusLog10(t->pValue));
            scales.thresholds = true;
        }
    }
    scales.first = fittedScale(firstLargest);
    scales.refined = fittedScale(refinedLargest);
    // Has to be set before the loop below, which measures the G+C spread from it. If it is NaN the
    // spread stays at its minimum.
    scales.meanGc = genomeGc(results);
    for (std::size_t index : drawn) {
        const RecordResult& record = results.records[index];
        const View view = wholeRecord(record);
        for (const std::optional<double>& value : binMeans(record, record.gc.fractions, view))
            if (value && !std::isnan(scales.meanGc))
                scales.gcSpread = std::max(scales.gcSpread, std::fabs(*value - scales.meanGc));
        // The skew is measured from 0, not from a mean, and one column with a value is enough to
        // turn the skew on.
        for (const std::optional<double>& value : binMeans(record, record.gc.skews, view)) {
            if (value) scales.skewSpread = std::max(scales.skewSpread, std::fabs(*value));
            if (value) scales.skew = true;
        }
    }
    // Rounded up, so 0.12 becomes 0.15; the lower bound keeps the spread above zero even for a
    // flat track.
    scales.gcSpread = std::max(0.05, std::ceil(scales.gcSpread / 0.05 - 1e-9) * 0.05);  // whole 5 % steps
    scales.skewSpread =
        std::max(0.05, std::ceil(scales.skewSpread / 0.05 - 1e-9) * 0.05);  // whole 0.05 steps
    return scales;
}

void trackHeading(Canvas& canvas, const View& view, std::string_view heading)
{
    canvas.body += text(view.x, canvas.y + 11, heading, labelFont, "fill=\"#333333\"");
    canvas.y += trackTitle;
}

// The 4 pixels added to y lower the baseline so that the text sits roughly centred on y.
void yLabel(Canvas& canvas, const View& view, double y, std::string_view label, std::string_view extra)
{
    canvas.body +=
        text(view.x - 6, y + 4, label, labelFont,
             "text-anchor=\"end\" fill=\"#333333\"" + (extra.empty() ? "" : " " + std::string(extra)));
}

void frame(Canvas& canvas, const View& view, double top, double height)
{
    canvas.body +=
        rect(view.x, top, view.columns, height, "class=\"frame\" fill=\"none\" stroke=\"#d0d0d0\"") + "\n";
}

// Values map to a height that stops 2 pixels below the track's top. thresholdLine repeats this
// formula, so the two have to change together or the cut-off no longer matches the grid.
void pAxis(Canvas& canvas, const View& view, double top, double height, const PScale& scale)
{
    const double baseline = top + height;
    const double inner = height - 2;
    // Rounded rather than cut off, as top / step may come out just below a whole number.
    const int steps = static_cast<int>(std::lround(scale.top / scale.step));
    // At a height of 56, five steps lie 10.8 pixels apart and are thinned, while four lie 13.5
    // apart and keep all their labels.
    const int every = inner / std::max(steps, 1) < labelSpacing ? 2 : 1;
    for (int i = 0; i <= steps; ++i) {
        const double value = i * scale.step;
        const double y = baseline - inner * value / scale.top;
        // The lowest and highest steps get no grid line.
        if (i > 0 && i < steps)
            canvas.body +=
                line(view.x, y, view.x + view.columns, y, std::string("stroke=\"") + gridColour + "\"");
        // Counting down from the top keeps the top label: of five thinned steps 5, 3 and 1 are
        // labelled, and 0 is not.
        if (i == steps || (steps - i) % every == 0)
            yLabel(canvas, view, std::clamp(y, top + 2, baseline - 2), i == 0 ? "0" : formatShortest(value),
                   "class=\"p-tick\" data-value=\"" + formatShortest(value) + "\"");
    }
}

void thresholdLine(Canvas& canvas, const GenomeResults& results, std::size_t record, ScanPhase phase,
                   const View& view, double top, double height, const PScale& scale)
{
    const auto threshold = callingThreshold(results, record, phase);
    if (!threshold) return;
    const double value = minusLog10(threshold->pValue);
    // A cut-off above the scale is held at its top, so the line never leaves the track.
    const double y = top + height - (height - 2) * std::min(value, scale.top) / scale.top;
    const std::string label =
        std::string(threshold->byFdr ? "FDR cut-off" : "cut-off") + " P " + formatShortest(threshold->pValue);
    canvas.body += "<line class=\"threshold " + std::string(phaseName(phase)) + "\" data-p=\"" +
                   formatShortest(threshold->pValue) + "\" x1=\"" + number(view.x) + "\" y1=\"" + number(y) +
                   "\" x2=\"" + number(view.x + view.columns) + "\" y2=\"" + number(y) + "\" stroke=\"" +
                   thresholdColour + "\" stroke-width=\"1.2\" stroke-dasharray=\"6 3\"/>\n";
    // On the track's title line, right-aligned: above the data, never under it.
    canvas.body +=
        text(view.x + view.columns, top - 4, label, labelFont,
             std::string("class=\"threshold-label\" text-anchor=\"end\" fill=\"") + thresholdColour + "\"");
}

void positionAxis(Canvas& canvas, const View& view)
{
    const TickScale ticks = tickScale(view.to - view.from, view.columns);
    const double base = canvas.y;
    const double end = view.x + view.columns;
    canvas.body += line(view.x, base, end, base, "stroke=\"#333333\"");
    // Rounds up to the first multiple of the step inside the view: from 12,300 with step 5,000 the
    // ticks begin at 15,000.
    const std::int64_t firstTick = (view.from + ticks.step - 1) / ticks.step * ticks.step;
    for (std::int64_t position = firstTick; position <= view.to; position += ticks.step) {
        const double x = view.xOf(position);
        canvas.body += line(x, base, x, base + 5, "stroke=\"#333333\"");
        const std::string label =
            position == 0 ? "0" : formatThousands(position / ticks.unit) + " " + ticks.unitName;
        // A centred label that would reach more than 12 pixels past the axis is made to end at its
        // tick instead.
        const bool nearEnd = x + textWidth(label, labelFont) / 2 > end + 12;
        canvas.body += text(x, base + 18, label, labelFont,
                            std::string("class=\"tick\" fill=\"#333333\" text-anchor=\"") +
                                (nearEnd ? "end" : "middle") + "\"");
    }
    canvas.y += 26;
}

}  // namespace tarnevo::plot
