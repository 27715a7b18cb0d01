/*
 * Draws the results of a genome as one SVG picture. Plot first scans all windows and drawn records
 * for the shared scales, then lays the parts out from top to bottom: title, legend, a panel for
 * each drawn record, the list of the others, and the parameters. Each part appends markup to body_
 * at the height y_ and moves y_ down, so the order of the calls is the layout, and the height of
 * the picture is known only at the end. Free helpers reduce windows and G+C bins to one value for
 * each pixel column, which keeps the paths bounded however long a record is.
 */
#include "formats/plot_svg.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <optional>
#include <set>

#include "core/atomic_file.hpp"
#include "formats/result_text.hpp"

namespace tarnevo {

namespace {

constexpr int width = 1100;
constexpr int left = 84;  // room for the y-axis labels
constexpr int right = 28;
// 1100 - 84 - 28 = 988, the resolution to which windows and bins are reduced.
constexpr int columns = width - left - right;  // pixel columns of a track
// Share of the whole genome's letters below which a record gets no panel, unless it is the
// longest.
constexpr double smallRecordShare = 0.03;
constexpr std::size_t maximumPanels = 24;
constexpr std::size_t maximumListedRecords = 60;  // records named below the panels; the rest are counted

constexpr int labelFont = 11;
constexpr int textFont = 12;
constexpr int headingFont = 13;
constexpr int titleFont = 18;

// Heights in pixels. The drawing methods add them to y_ as they go, so a changed height moves
// everything below it.
constexpr int gcHeight = 56;
constexpr int firstHeight = 84;
constexpr int refinedHeight = 56;
constexpr int islandRow = 14;
constexpr int trackTitle = 16;  // a track's own title line above it
constexpr int trackGap = 8;

const char* const gcRichColour = "#6f6f6f";
const char* const gcPoorColour = "#b8b8b8";
const char* const refinedWindowColour = "#6a51a3";
const char* const firstIslandColour = "#f5a55c";
const char* const refinedIslandColour = "#c2410c";
const char* const transferGeneColour = "#1b7837";
const char* const ribosomalGeneColour = "#2166ac";

// A conservative width of a text in a sans-serif face, to keep labels apart.
double textWidth(std::string_view text, int fontSize)
{
    // Counts bytes, not letters, so text with multi-byte UTF-8 characters is taken as wider than
    // its letters alone would be. At font size 11 a byte counts as 6.82 pixels.
    return 0.62 * fontSize * static_cast<double>(text.size());
}

// One decimal is enough for pixel positions and keeps long paths short.
std::string number(double value)
{
    return formatFixed(value, 1);
}

// The content is escaped here, but extra goes into the tag as it stands and has to be well-formed
// attributes.
std::string text(double x, double y, std::string_view content, int fontSize, std::string_view extra = {})
{
    std::string element = "<text x=\"" + number(x) + "\" y=\"" + number(y) + "\" font-size=\"" +
                          std::to_string(fontSize) + "\"";
    if (!extra.empty()) element += " " + std::string(extra);
    return element + ">" + escapeXml(content) + "</text>\n";
}

// Adds no line break, so callers append one, and puts the attributes in unescaped.
std::string rect(double x, double y, double w, double h, std::string_view attributes)
{
    return "<rect x=\"" + number(x) + "\" y=\"" + number(y) + "\" width=\"" + number(w) + "\" height=\"" +
           number(h) + "\" " + std::string(attributes) + "/>";
}

// Colour of the i-th of n window sizes, from light to dark blue.
std::string sizeColour(std::size_t i, std::size_t n)
{
    // A single size gets t = 1, the dark end, which also avoids dividing by zero. The middle one
    // of three gets t = 0.5 and becomes #3e75a6.
    const double t = n <= 1 ? 1.0 : static_cast<double>(i) / static_cast<double>(n - 1);
    const auto mix = [t](int light, int dark) {
        return static_cast<int>(std::lround(light + (dark - light) * t));
    };
    // Eight characters hold the hash sign, six hexadecimal digits and the terminating null.
    char buffer[8];
    std::snprintf(buffer, sizeof buffer, "#%02x%02x%02x", mix(0x74, 0x08), mix(0xb9, 0x30), mix(0xe0, 0x6b));
    return buffer;
}

// The smallest of 1, 2, 5 times a power of ten that is at least value.
double niceCeiling(double value)
{
    // Written as a negation so that NaN, like zero and negative values, gives 1.
    if (!(value > 0)) return 1.0;
    const double power = std::pow(10.0, std::floor(std::log10(value)));
    // For 37 the power is 10, and 20 is too small, so the result is 50; 70 needs the factor 10 and
    // gives 100. The small tolerance keeps a value that rounding pushed just above a step on that
    // step.
    for (double factor : {1.0, 2.0, 5.0, 10.0})
        if (factor * power >= value * (1 - 1e-12)) return factor * power;
    return 10.0 * power;
}

// step is the distance between ticks in letters; unit is what a position is divided by for its
// label. The unit divides the step, so labels are whole numbers.
struct TickScale {
    std::int64_t step;
    std::int64_t unit;
    const char* unitName;
};

TickScale tickScale(std::int64_t length)
{
    // Leaves about 90 pixels for a label: 988 / 90 gives 10 steps at most.
    const std::int64_t maximumTicks = columns / 90;
    std::int64_t step = 1;
    for (std::int64_t power = 1;; power *= 10) {
        bool found = false;
        for (std::int64_t factor : {1, 2, 5}) {
            // Steps are tried in the order 1, 2, 5, 10, 20 and so on, and the first that fits
            // wins. For 4,600,000 letters, 200,000 gives 23 steps and 500,000 gives 9, so the step
            // is 500,000 and the unit kb.
            if (length / (factor * power) <= maximumTicks) {
                step = factor * power;
                found = true;
                break;
            }
        }
        if (found) break;
    }
    if (step >= 1'000'000) return {step, 1'000'000, "Mb"};
    if (step >= 1'000) return {step, 1'000, "kb"};
    return {step, 1, "bp"};
}

// The values of one track, one per pixel column; empty columns have none.
using Columns = std::vector<std::optional<double>>;

// Both ends lie within 0 and columns - 1 and first is never above last, so callers index a track
// with them unchecked.
struct ColumnRange {
    int first;
    int last;  // included
};

// The pixel columns that the letters start to end - 1 touch. In a record of 988,000 letters a
// column covers 1,000, so 1500 to 2500 gives columns 1 to 2.
ColumnRange columnsOf(std::int64_t start, std::int64_t end, std::int64_t length)
{
    // Taking the length as at least 1 keeps an empty record from dividing by zero.
    const double scale =
        static_cast<double>(columns) / static_cast<double>(std::max<std::int64_t>(length, 1));
    int first = static_cast<int>(std::floor(static_cast<double>(start) * scale));
    int last = static_cast<int>(std::ceil(static_cast<double>(end) * scale)) - 1;
    first = std::clamp(first, 0, columns - 1);
    // Even a stretch narrower than a pixel keeps one column, so it does not vanish; an end past
    // the record falls into the last column.
    last = std::clamp(std::max(last, first), 0, columns - 1);
    return {first, last};
}

// Where windows overlap in a column the highest -log10 P wins, so a narrow strong signal is not
// averaged away. Without a size, windows of all sizes are pooled.
Columns windowMaxima(const GenomeResults& results, const RecordResult& record, IslandPhase phase,
                     std::optional<int> size)
{
    Columns values(columns);
    for (const WindowResult& window : results.windows) {
        if (window.record != record.name || window.phase != phase) continue;
        if (size && window.size != *size) continue;
        const double value = minusLog10(window.pValue);
        const ColumnRange range = columnsOf(window.start, window.end, record.length);
        for (int c = range.first; c <= range.last; ++c)
            values[c] = values[c] ? std::max(*values[c], value) : value;
    }
    return values;
}

// The plain mean of the bins that touch each column: bins of 0.4 and 0.6 sharing a column give
// 0.5. When bins are wider than a column, neighbouring columns repeat the value.
Columns gcMeans(const RecordResult& record)
{
    std::vector<double> sums(columns, 0.0);
    std::vector<int> counts(columns, 0);
    const GcTrack& track = record.gc;
    for (std::size_t i = 0; i < track.starts.size() && i < track.fractions.size(); ++i) {
        // One NaN would spoil the sum of every column it touches, so such bins are skipped and a
        // column with no other bin stays empty.
        if (std::isnan(track.fractions[i])) continue;
        const std::int64_t start = track.starts[i];
        // A bin ends where the next one starts, and the last one at the end of the record. The
        // call below makes it at least one letter long.
        const std::int64_t end = i + 1 < track.starts.size() ? track.starts[i + 1] : record.length;
        const ColumnRange range = columnsOf(start, std::max(end, start + 1), record.length);
        for (int c = range.first; c <= range.last; ++c) {
            sums[c] += track.fractions[i];
            ++counts[c];
        }
    }
    Columns values(columns);
    for (int c = 0; c < columns; ++c)
        if (counts[c] > 0) values[c] = sums[c] / counts[c];
    return values;
}

// A step line over the columns, at the baseline where a column has no value.
std::string stepPath(const Columns& values, double baseline, double top, double maximum)
{
    const auto yOf = [&](const std::optional<double>& value) {
        if (!value) return baseline;
        // SVG's y grows downwards, so a larger value means a smaller y. With baseline 84, top 2
        // and maximum 10, a value of 5 lands at 43. Values above the maximum are cut at the top;
        // maximum has to be positive.
        return baseline - (baseline - top) * std::min(*value, maximum) / maximum;
    };
    std::string path = "M" + number(left) + " " + number(baseline);
    double current = baseline;
    for (int c = 0; c < columns; ++c) {
        const double y = yOf(values[c]);
        // A segment is written only where the height changes, so a run of equal columns costs
        // nothing. H runs to the column's left edge and V then jumps to the new height.
        if (y != current) {
            path += " H" + number(left + c) + " V" + number(y);
            current = y;
        }
    }
    path += " H" + number(left + columns);
    // Ending on the baseline lets a caller close the path into an area that is flat at the bottom.
    if (current != baseline) path += " V" + number(baseline);
    return path;
}

// Weighted by length: 1,000 letters at 0.4 and 3,000 at 0.6 give 0.55. Records with an unknown
// fraction count in neither sum, and the result is NaN when none is known.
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

std::int64_t genomeLength(const GenomeResults& results)
{
    std::int64_t total = 0;
    for (const RecordResult& record : results.records) total += record.length;
    return total;
}

std::string percent(double fraction, int decimals)
{
    return formatFixed(100.0 * fraction, decimals) + " %";
}

// Lines of at most maximumWidth pixels, breaking between the given pieces.
std::vector<std::string> wrap(const std::vector<std::string>& pieces, std::string_view separator,
                              int fontSize, double maximumWidth)
{
    std::vector<std::string> lines;
    std::string line;
    for (const std::string& piece : pieces) {
        const std::string candidate = line.empty() ? piece : line + std::string(separator) + piece;
        // A piece is never split; one wider than the limit gets a line of its own. The test for an
        // empty line prevents a blank line before it.
        if (!line.empty() && textWidth(candidate, fontSize) > maximumWidth) {
            lines.push_back(line + std::string(separator));
            line = piece;
        } else {
            line = candidate;
        }
    }
    if (!line.empty()) lines.push_back(line);
    return lines;
}

// Holds the scales shared by all panels and the growing picture. The constructor fixes the scales,
// and element() then draws with them unchanged, so that panels can be compared with each other.
class Plot {
public:
    explicit Plot(const GenomeResults& results) : results_(results)
    {
        for (const WindowResult& window : results.windows) {
            if (window.phase == IslandPhase::first) sizes_.insert(window.size);
            // A P value of 0 has no finite logarithm and is left out of the scale. The maximum
            // covers both phases, so the two window tracks read against the same axis.
            if (window.pValue > 0) pMaximum_ = std::max(pMaximum_, minusLog10(window.pValue));
        }
        // At least 1, so the axis has a height and stepPath a positive divisor even without
        // windows.
        pMaximum_ = niceCeiling(std::max(pMaximum_, 1.0));
        // Has to come before the loop, which measures how far each drawn column lies from this
        // mean.
        meanGc_ = genomeGc(results);
        for (std::size_t index : plottedRecords(results)) {
            for (const std::optional<double>& value : gcMeans(results.records[index]))
                if (value && !std::isnan(meanGc_))
                    gcSpread_ = std::max(gcSpread_, std::fabs(*value - meanGc_));
        }
        // A largest deviation of 0.12 gives 0.15. Subtracting 1e-9 keeps 0.10 from being rounded
        // up a step by floating-point error, and the floor of 0.05 keeps gcTrack from dividing by
        // zero.
        gcSpread_ = std::max(0.05, std::ceil(gcSpread_ / 0.05 - 1e-9) * 0.05);  // whole 5 % steps
    }

    // Meant for one call on each Plot, because the parts append to body_. The svg tag is put
    // together last, since its height comes from the final y_, and the white background goes
    // before body_ so that it lies behind the drawing.
    std::string element()
    {
        title();
        legend();
        for (std::size_t index : plottedRecords(results_)) panel(results_.records[index]);
        unplotted();
        footer();
        return "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + std::to_string(width) + "\" height=\"" +
               std::to_string(static_cast<int>(std::ceil(y_ + 12))) + "\" viewBox=\"0 0 " +
               std::to_string(width) + " " + std::to_string(static_cast<int>(std::ceil(y_ + 12))) +
               "\" font-family=\"DejaVu Sans, Liberation Sans, Arial, sans-serif\" role=\"img\">\n" +
               "<title>" + escapeXml("tarnevo islands of " + results_.name) + "</title>\n" +
               rect(0, 0, width, std::ceil(y_ + 12), "fill=\"#ffffff\"") + "\n" + body_ + "</svg>\n";
    }

private:
    void title()
    {
        // Sets the start of the layout; text is placed by its baseline, so 30 leaves room above
        // for the letters.
        y_ = 30;
        body_ += text(left, y_, "Genomic islands in " + results_.name, titleFont, "font-weight=\"bold\"");
        y_ += 20;
        body_ += text(left, y_, summaryLine(), textFont, "fill=\"#333333\"");
        y_ += 12;
    }

    std::string summaryLine() const
    {
        int first = 0;
        int refined = 0;
        // Any island that is not of the first phase counts as refined.
        for (const IslandResult& island : results_.islands)
            (island.phase == IslandPhase::first ? first : refined)++;
        std::string line = std::to_string(results_.records.size()) +
                           (results_.records.size() == 1 ? " record, " : " records, ") +
                           formatThousands(genomeLength(results_)) + " bp, mean G+C " + percent(meanGc_, 1) +
                           "; first phase: " + std::to_string(first) + (first == 1 ? " island" : " islands");
        if (results_.refined)
            line += "; refinement: " + std::to_string(refined) + (refined == 1 ? " island" : " islands");
        else
            line += "; no refinement";
        return line;
    }

    void legend()
    {
        struct Item {
            std::string swatch;  // fill colour, or a stroke colour for lines
            bool line;
            std::string label;
        };
        std::vector<Item> items = {{gcRichColour, false, "G+C above the genome mean"},
                                   {gcPoorColour, false, "G+C below the mean"}};
        std::size_t i = 0;
        // sizes_ is ordered, and windowTrack walks it in the same way, so the i-th colour means
        // the same size in the legend and in the tracks.
        for (int size : sizes_)
            items.push_back(
                {sizeColour(i++, sizes_.size()), true, "first phase, " + formatThousands(size) + " bp"});
        if (results_.refined) items.push_back({refinedWindowColour, false, "refinement windows"});
        items.push_back({firstIslandColour, false, "first-phase island"});
        if (results_.refined) items.push_back({refinedIslandColour, false, "refined island"});
        if (results_.evidence) {
            items.push_back({transferGeneColour, false, "tRNA/tmRNA gene"});
            items.push_back({ribosomalGeneColour, false, "rRNA gene"});
        }

        y_ += 14;
        double x = left;
        for (const Item& item : items) {
            // The swatch and its gap take 22 pixels, and 16 separate the item from the next.
            const double itemWidth = 22 + textWidth(item.label, labelFont) + 16;
            // An item that would pass the right margin starts a new row; testing x > left keeps an
            // over-wide item from leaving an empty row.
            if (x > left && x + itemWidth > width - right) {
                x = left;
                y_ += 18;
            }
            if (item.line)
                body_ += "<line x1=\"" + number(x) + "\" y1=\"" + number(y_ + 6) + "\" x2=\"" +
                         number(x + 16) + "\" y2=\"" + number(y_ + 6) + "\" stroke=\"" + item.swatch +
                         "\" stroke-width=\"2.5\"/>\n";
            else
                body_ += rect(x, y_, 16, 12, "fill=\"" + item.swatch + "\"") + "\n";
            body_ += text(x + 22, y_ + 10.5, item.label, labelFont);
            x += itemWidth;
        }
        y_ += 22;
    }

    void trackHeading(std::string_view heading)
    {
        body_ += text(left, y_ + 11, heading, labelFont, "fill=\"#333333\"");
        y_ += trackTitle;
    }

    void yLabel(double y, std::string_view label)
    {
        body_ += text(left - 6, y + 4, label, labelFont, "text-anchor=\"end\" fill=\"#333333\"");
    }

    void frame(double top, double height)
    {
        body_ += rect(left, top, columns, height, "fill=\"none\" stroke=\"#d0d0d0\"") + "\n";
    }

    void panel(const RecordResult& record)
    {
        y_ += 12;
        body_ += "<g class=\"panel\" data-record=\"" + escapeXml(record.name) + "\">\n";
        body_ += text(left, y_ + 13,
                      record.name + "  (" + formatThousands(record.length) + " bp, G+C " +
                          percent(record.gcFraction, 1) + ")",
                      headingFont, "font-weight=\"bold\"");
        y_ += 20;
        // Remembered before the tracks move y_ on, because islandTrack draws bands from here down
        // through all tracks above it.
        const double tracksTop = y_;
        gcTrack(record);
        windowTrack(record);
        if (results_.refined) refinedTrack(record);
        islandTrack(record, tracksTop);
        axis(record);
        body_ += "</g>\n";
    }

    void gcTrack(const RecordResult& record)
    {
        trackHeading("G+C content, " + formatThousands(record.gc.binLength) +
                     " bp bins, around the genome mean");
        const double top = y_;
        const double middle = top + gcHeight / 2.0;
        frame(top, gcHeight);
        std::string rich;
        std::string poor;
        const Columns values = gcMeans(record);
        for (int c = 0; c < columns; ++c) {
            // Columns without a value, or a genome without a known mean, get no bar.
            if (!values[c] || std::isnan(meanGc_)) continue;
            // With a mean of 0.50 and a spread of 0.10, a column of 0.55 has deviation 0.5 and
            // rises 13.5 of the 27 available pixels. One pixel is held back so that a full bar
            // stays inside the frame.
            const double deviation = std::clamp((*values[c] - meanGc_) / gcSpread_, -1.0, 1.0);
            const double y = middle - deviation * (gcHeight / 2.0 - 1);
            (deviation >= 0 ? rich : poor) +=
                "M" + number(left + c + 0.5) + " " + number(middle) + " V" + number(y);
        }
        // The bars are gathered into one path for each colour, so a panel adds two elements here
        // instead of up to 988.
        if (!rich.empty())
            body_ += "<path d=\"" + rich + "\" stroke=\"" + gcRichColour + "\" stroke-width=\"1\"/>\n";
        if (!poor.empty())
            body_ += "<path d=\"" + poor + "\" stroke=\"" + gcPoorColour + "\" stroke-width=\"1\"/>\n";
        body_ += "<line x1=\"" + number(left) + "\" y1=\"" + number(middle) + "\" x2=\"" +
                 number(left + columns) + "\" y2=\"" + number(middle) +
                 "\" stroke=\"#333333\" stroke-dasharray=\"3 3\"/>\n";
        if (!std::isnan(meanGc_)) {
            yLabel(top + 2, percent(meanGc_ + gcSpread_, 0));
            yLabel(middle, percent(meanGc_, 1));
            yLabel(top + gcHeight - 2, percent(meanGc_ - gcSpread_, 0));
        }
        y_ += gcHeight + trackGap;
    }

    void pAxis(double top, double height)
    {
        // Matches the tracks, which place the maximum 2 pixels below the top of their frame and 0
        // at its bottom.
        yLabel(top + 2, formatShortest(pMaximum_));
        yLabel(top + height / 2, formatShortest(pMaximum_ / 2));
        yLabel(top + height - 2, "0");
    }

    void windowTrack(const RecordResult& record)
    {
        trackHeading("first phase: -log10 P of the significant windows, by window size");
        const double top = y_;
        frame(top, firstHeight);
        std::size_t i = 0;
        // A size without windows in this record still gets its path, flat on the baseline.
        for (int size : sizes_) {
            const Columns values = windowMaxima(results_, record, IslandPhase::first, size);
            body_ += "<path class=\"windows first\" data-size=\"" + std::to_string(size) + "\" d=\"" +
                     stepPath(values, top + firstHeight, top + 2, pMaximum_) + "\" fill=\"none\" stroke=\"" +
                     sizeColour(i++, sizes_.size()) + "\" stroke-width=\"1.5\"/>\n";
        }
        pAxis(top, firstHeight);
        y_ += firstHeight + trackGap;
    }

    void refinedTrack(const RecordResult& record)
    {
        trackHeading("refinement: -log10 P of the significant windows");
        const double top = y_;
        frame(top, refinedHeight);
        // No size is given, so all refinement windows merge into one outline; the Z below closes
        // it along the baseline for the fill.
        const Columns values = windowMaxima(results_, record, IslandPhase::refined, std::nullopt);
        body_ += "<path class=\"windows refined\" d=\"" +
                 stepPath(values, top + refinedHeight, top + 2, pMaximum_) + " Z\" fill=\"" +
                 refinedWindowColour + "\" fill-opacity=\"0.45\" stroke=\"" + refinedWindowColour +
                 "\" stroke-width=\"1\"/>\n";
        pAxis(top, refinedHeight);
        y_ += refinedHeight + trackGap;
    }

    // The tRNA, tmRNA and rRNA genes of a record as ticks in one row.
    void geneTicks(const RecordResult& record, double y)
    {
        yLabel(y + islandRow / 2.0, "RNA genes");
        const double scale =
            static_cast<double>(columns) / static_cast<double>(std::max<std::int64_t>(record.length, 1));
        for (const RnaGeneResult& gene : results_.genes) {
            if (gene.record != record.name) continue;
            // Any kind other than rRNA is drawn as a transfer gene. The rRNA ticks are 12 pixels
            // high and the others 6, centred in the same row, so they differ in more than colour.
            const bool ribosomal = gene.kind == "rRNA";
            const double x = left + static_cast<double>(gene.start) * scale;
            // Positions are stored from 0 with the end excluded and shown from 1 with it included,
            // so only the start gets 1 added.
            const std::string tip = gene.product + (gene.anticodon.empty() ? "" : "(" + gene.anticodon + ")") + ": " +
                                    formatThousands(gene.start + 1) + "-" + formatThousands(gene.end) + " " +
                                    gene.strand;
            body_ += "<rect class=\"gene " + gene.kind + "\" x=\"" + number(x) + "\" y=\"" +
                     number(y + (ribosomal ? 0 : 3)) + "\" width=\"1.5\" height=\"" +
                     number(ribosomal ? islandRow - 2 : islandRow - 8) + "\" fill=\"" +
                     (ribosomal ? ribosomalGeneColour : transferGeneColour) + "\"><title>" + escapeXml(tip) +
                     "</title></rect>\n";
        }
    }

    void islandTrack(const RecordResult& record, double tracksTop)
    {
        trackHeading("islands");
        const double top = y_;
        // The gene row follows the island rows, so its position depends on whether there is a
        // refined row. With both, three rows of 14 and a margin of 4 make the frame 46 pixels
        // high.
        const int islandRows = results_.refined ? 2 : 1;
        const int rows = islandRows + (results_.evidence ? 1 : 0);
        frame(top, rows * islandRow + 4);
        yLabel(top + 2 + islandRow / 2.0, "first");
        if (results_.refined) yLabel(top + 2 + islandRow * 1.5, "refined");
        if (results_.evidence) geneTicks(record, top + 2 + islandRows * islandRow);
        std::string bands;
        const double scale =
            static_cast<double>(columns) / static_cast<double>(std::max<std::int64_t>(record.length, 1));
        for (const IslandResult& island : results_.islands) {
            if (island.record != record.name) continue;
            const bool first = island.phase == IslandPhase::first;
            // Without a refinement there is no row to put a refined island in.
            if (!first && !results_.refined) continue;
            const double x = left + static_cast<double>(island.start) * scale;
            // At least 2 pixels wide, so a short island in a long record stays visible.
            const double w = std::max(2.0, static_cast<double>(island.end - island.start) * scale);
            const double y = top + 2 + (first ? 0 : islandRow);
            const std::string tip = island.id + ": " + record.name + ":" + formatThousands(island.start + 1) +
                                    "-" + formatThousands(island.end) + " (" +
                                    formatThousands(island.end - island.start) + " bp), best P " +
                                    formatShortest(island.bestPValue) + ", G+C " +
                                    percent(island.gcFraction, 1);
            body_ += "<rect class=\"island " + std::string(phaseName(island.phase)) + "\" data-id=\"" +
                     escapeXml(island.id) + "\" x=\"" + number(x) + "\" y=\"" + number(y) + "\" width=\"" +
                     number(w) + "\" height=\"" + number(islandRow - 2) + "\" fill=\"" +
                     (first ? firstIslandColour : refinedIslandColour) + "\"><title>" + escapeXml(tip) +
                     "</title></rect>\n";
            // A faint band carries each refined island up over the tracks, from the first one down
            // to this frame, to line it up with the signals.
            if (!first)
                bands += rect(x, tracksTop, w, top - tracksTop,
                              "class=\"island-band\" fill=\"" + std::string(refinedIslandColour) +
                                  "\" fill-opacity=\"0.08\"") +
                         "\n";
        }
        // Added after the tracks, so the translucent bands are painted over them.
        body_ += bands;
        // No gap is added, so the axis line sits on the bottom edge of the frame.
        y_ += rows * islandRow + 4;
    }

    void axis(const RecordResult& record)
    {
        const TickScale ticks = tickScale(record.length);
        const double scale =
            static_cast<double>(columns) / static_cast<double>(std::max<std::int64_t>(record.length, 1));
        const double base = y_;
        body_ += "<line x1=\"" + number(left) + "\" y1=\"" + number(base) + "\" x2=\"" +
                 number(left + columns) + "\" y2=\"" + number(base) + "\" stroke=\"#333333\"/>\n";
        // Ticks start at 0, and the last is the highest multiple of the step within the record, so
        // the end itself often has none.
        for (std::int64_t position = 0; position <= record.length; position += ticks.step) {
            const double x = left + static_cast<double>(position) * scale;
            body_ += "<line x1=\"" + number(x) + "\" y1=\"" + number(base) + "\" x2=\"" + number(x) +
                     "\" y2=\"" + number(base + 5) + "\" stroke=\"#333333\"/>\n";
            const std::string label =
                position == 0 ? "0" : formatThousands(position / ticks.unit) + " " + ticks.unitName;
            // A centred label that would come within 4 pixels of the picture's edge is made to end
            // at its tick instead.
            const bool nearEnd = x + textWidth(label, labelFont) / 2 > width - 4;
            body_ += text(x, base + 18, label, labelFont,
                          std::string("class=\"tick\" fill=\"#333333\" text-anchor=\"") +
                              (nearEnd ? "end" : "middle") + "\"");
        }
        y_ += 26;
    }

    void unplotted()
    {
        const std::vector<std::size_t> drawn = plottedRecords(results_);
        // The keys are views of the record names in results_, which outlive this map. Counting
        // once here avoids a scan of all islands for every record.
        std::map<std::string_view, std::pair<int, int>> islandCounts;  // first, refined, by record
        for (const IslandResult& island : results_.islands) {
            auto& counts = islandCounts[island.record];
            (island.phase == IslandPhase::first ? counts.first : counts.second)++;
        }
        struct Listed {
            std::string piece;
            bool withIslands;
            std::int64_t length;
        };
        std::vector<Listed> listed;
        for (std::size_t i = 0; i < results_.records.size(); ++i) {
            // drawn holds at most 24 indices, so a linear search is cheap.
            if (std::find(drawn.begin(), drawn.end(), i) != drawn.end()) continue;
            const RecordResult& record = results_.records[i];
            const auto found = islandCounts.find(record.name);
            const auto [first, refined] = found == islandCounts.end() ? std::pair{0, 0} : found->second;
            std::string piece = record.name + " (" + formatThousands(record.length) + " bp, " +
                                std::to_string(first) + " first";
            if (results_.refined) piece += ", " + std::to_string(refined) + " refined";
            listed.push_back({piece + ")", first + refined > 0, record.length});
        }
        // Many small records (a draft assembly of thousands of contigs) would make
        // the list, and the picture, as tall as they are many: past a cap the
        // records with islands come first, and one line counts the rest.
        std::vector<std::string> pieces;
        if (listed.size() > maximumListedRecords) {
            // Stable, so records keep their input order within both groups. With more than 60
            // records that have islands, some of those too end up only in the count.
            std::stable_partition(listed.begin(), listed.end(), [](const Listed& l) { return l.withIslands; });
            std::int64_t letters = 0;
            // The letters of the rest are summed before resize drops them. Of 100 listed records,
            // 60 are named and the last piece counts 40.
            for (std::size_t i = maximumListedRecords; i < listed.size(); ++i) letters += listed[i].length;
            const std::size_t rest = listed.size() - maximumListedRecords;
            listed.resize(maximumListedRecords);
            for (Listed& l : listed) pieces.push_back(std::move(l.piece));
            pieces.push_back("and " + formatThousands(static_cast<std::int64_t>(rest)) + " more records (" +
                             formatThousands(letters) + " bp; their islands are in islands.bed)");
        } else {
            for (Listed& l : listed) pieces.push_back(std::move(l.piece));
        }
        // Every record has a panel, so neither heading nor space is added.
        if (pieces.empty()) return;
        y_ += 16;
        body_ += "<g class=\"unplotted\">\n";
        body_ += text(left, y_,
                      "Records not drawn (shorter than 3 % of the genome, or past the " +
                          std::to_string(maximumPanels) + " panels), with their islands:",
                      textFont, "font-weight=\"bold\"");
        for (const std::string& line : wrap(pieces, ", ", labelFont, columns)) {
            y_ += 16;
            body_ += text(left, y_, line, labelFont);
        }
        body_ += "</g>\n";
    }

    void footer()
    {
        std::vector<std::string> pieces;
        for (const auto& [name, value] : results_.parameters) pieces.push_back(name + " = " + value);
        pieces.push_back("seed " + std::to_string(results_.seed));
        pieces.push_back("tarnevo " + results_.version);
        pieces.push_back("run time " + formatFixed(results_.seconds, 1) + " s");
        // y_ is left on the baseline of the last line; element() adds 12 pixels below it as the
        // bottom margin.
        y_ += 24;
        body_ += "<g class=\"parameters\">\n";
        body_ += text(left, y_, "Parameters", textFont, "font-weight=\"bold\"");
        for (const std::string& line : wrap(pieces, "; ", labelFont, columns)) {
            y_ += 16;
            body_ += text(left, y_, line, labelFont, "fill=\"#333333\"");
        }
        body_ += "</g>\n";
    }

    // A reference, not a copy: the results have to outlive the Plot.
    const GenomeResults& results_;
    std::set<int> sizes_;
    double pMaximum_ = 0.0;
    double meanGc_ = 0.0;
    double gcSpread_ = 0.0;
    // Where the next part starts, in pixels from the top; each part leaves it below what it drew.
    double y_ = 0.0;
    std::string body_;
};

}  // namespace

// Chooses the records that get a panel and returns their indices in input order; the result is
// empty only when there are no records.
std::vector<std::size_t> plottedRecords(const GenomeResults& results)
{
    const double total = static_cast<double>(genomeLength(results));
    std::size_t longest = 0;
    // The strict comparison keeps the first of equally long records. The longest always gets a
    // panel: of 100 contigs of 1,000 letters each holds only 1 %, so just the first is drawn.
    for (std::size_t i = 0; i < results.records.size(); ++i)
        if (results.records[i].length > results.records[longest].length) longest = i;
    std::vector<std::size_t> byLength;
    for (std::size_t i = 0; i < results.records.size(); ++i)
        if (i == longest || static_cast<double>(results.records[i].length) >= smallRecordShare * total)
            byLength.push_back(i);
    // Sorted by length only to decide which records the cap drops. Thirty equal contigs each hold
    // over 3 %, and the stable sort then keeps the first 24.
    std::stable_sort(byLength.begin(), byLength.end(), [&](std::size_t a, std::size_t b) {
        return results.records[a].length > results.records[b].length;
    });
    if (byLength.size() > maximumPanels) byLength.resize(maximumPanels);
    // Back to input order, so the panels follow the order of the records.
    std::sort(byLength.begin(), byLength.end());
    return byLength;
}

std::string plotSvgElement(const GenomeResults& results)
{
    // Both checks come before the Plot is built, which uses the islands and windows without
    // checking them itself.
    checkIslands(results, "plot.svg");
    checkWindows(results, "plot.svg");
    return Plot(results).element();
}

std::string plotSvgText(const GenomeResults& results)
{
    // Only a file of its own needs the XML declaration; plotSvgElement leaves it out so that the
    // element can stand inside another document.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + plotSvgElement(results);
}

void writePlotSvg(const GenomeResults& results, const std::filesystem::path& file)
{
    writeFileAtomically(file, plotSvgText(results));
}

}  // namespace tarnevo
