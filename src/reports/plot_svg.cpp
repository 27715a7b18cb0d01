#include "reports/plot_svg.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <tuple>

#include "core/text_lines.hpp"
#include "reports/result_text.hpp"
#include "reports/settings_text.hpp"

namespace tarnevo {

namespace {

constexpr int width = 1100;
constexpr int left = 84;  // room for the y-axis labels
constexpr int right = 28;
constexpr int columns = width - left - right;  // pixel columns of a track
constexpr double smallRecordShare = 0.03;
constexpr std::size_t maximumListedRecords = 60;  // records named below the panels; the rest are counted

constexpr int zoomWidth = 540;
constexpr int zoomLeft = 76;
constexpr int zoomRight = 16;

constexpr int labelFont = 11;
constexpr int textFont = 12;
constexpr int headingFont = 13;
constexpr int titleFont = 18;

constexpr int gcHeight = 56;
constexpr int skewHeight = 40;
constexpr int firstHeight = 84;
constexpr int refinedHeight = 56;
constexpr int islandRow = 14;
constexpr int trackTitle = 16;  // a track's own title line above it
constexpr int trackGap = 8;
constexpr double labelSpacing = 13;  // the least distance of two y-axis labels

const char* const gcRichColour = "#6f6f6f";
const char* const gcPoorColour = "#b8b8b8";
const char* const skewGColour = "#3b6a94";
const char* const skewCColour = "#a9c4dc";
const char* const refinedWindowColour = "#6a51a3";
const char* const firstIslandColour = "#f5a55c";
const char* const refinedIslandColour = "#c2410c";
const char* const knownIslandColour = "#000000";
const char* const relativeColour = "#999999";
const char* const thresholdColour = "#d55e00";
const char* const transferGeneColour = "#1b7837";
const char* const ribosomalGeneColour = "#2166ac";
const char* const repeatColour = "#f0e442";  // the palette's yellow: no window size has it
const char* const edgeColour = "#555555";
const char* const integraseColour = "#b2182b";
const char* const mobilityGeneColour = "#8c510a";

// The islands' colours by confidence class (tarnevo run's evidence), darker
// as the evidence grows; rRNA, a ribosomal RNA operon rather than an island,
// in grey. Without the evidence an island has its phase's colour.
struct ClassColour {
    const char* confidence;
    const char* fill;
    const char* label;
};
constexpr ClassColour classColours[] = {{"high", "#b2182b", "island, high confidence"},
                                        {"medium", "#ef8a62", "island, medium confidence"},
                                        {"low", "#fbc9a9", "island, low confidence"},
                                        {"rRNA", "#9e9e9e", "rRNA operon, not an island"}};
const char* const gridColour = "#ececec";

// The window sizes' colours, from the Okabe-Ito palette, which stays apart
// for the common forms of colour blindness; the palette's orange and
// vermilion are left to the islands and the threshold.
const char* const sizeColours[] = {"#0072b2", "#009e73", "#cc79a7", "#56b4e9", "#000000", "#e69f00"};

// A conservative width of a text in a sans-serif face, to keep labels apart.
double textWidth(std::string_view text, int fontSize)
{
    return 0.62 * fontSize * static_cast<double>(text.size());
}

std::string number(double value)
{
    return formatFixed(value, 1);
}

std::string text(double x, double y, std::string_view content, int fontSize, std::string_view extra = {})
{
    std::string element = "<text x=\"" + number(x) + "\" y=\"" + number(y) + "\" font-size=\"" +
                          std::to_string(fontSize) + "\"";
    if (!extra.empty()) element += " " + std::string(extra);
    return element + ">" + escapeXml(content) + "</text>\n";
}

std::string rect(double x, double y, double w, double h, std::string_view attributes)
{
    return "<rect x=\"" + number(x) + "\" y=\"" + number(y) + "\" width=\"" + number(w) + "\" height=\"" +
           number(h) + "\" " + std::string(attributes) + "/>";
}

std::string line(double x1, double y1, double x2, double y2, std::string_view attributes)
{
    return "<line x1=\"" + number(x1) + "\" y1=\"" + number(y1) + "\" x2=\"" + number(x2) + "\" y2=\"" +
           number(y2) + "\" " + std::string(attributes) + "/>\n";
}

// Colour of the i-th window size.
std::string sizeColour(std::size_t i)
{
    return sizeColours[i % std::size(sizeColours)];
}

// The smallest of 1, 2, 2.5, 5 times a power of ten that is at least value.
double niceStep(double value)
{
    if (!(value > 0)) return 1.0;
    const double power = std::pow(10.0, std::floor(std::log10(value)));
    for (double factor : {1.0, 2.0, 2.5, 5.0, 10.0})
        if (factor * power >= value * (1 - 1e-12)) return factor * power;
    return 10.0 * power;
}

// A -log10 P axis from 0 to a multiple of a nice step just above the
// largest value: two to five steps, so the top lies within 40 % of the
// largest value.
struct PScale {
    double top = 1.0;
    double step = 1.0;
};

PScale fittedScale(double largest)
{
    largest = std::max(largest, 1.0);
    const double step = niceStep(largest / 5);
    return {std::ceil(largest / step - 1e-9) * step, step};
}

struct TickScale {
    std::int64_t step;
    std::int64_t unit;
    const char* unitName;
};

TickScale tickScale(std::int64_t length, int trackColumns)
{
    const std::int64_t maximumTicks = std::max(2, trackColumns / 90);
    std::int64_t step = 1;
    for (std::int64_t power = 1;; power *= 10) {
        bool found = false;
        for (std::int64_t factor : {1, 2, 5}) {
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

struct ColumnRange {
    int first;
    int last;  // included; before first when the interval lies outside the view
};

// A stretch [from, to) of a record drawn over `columns` pixel columns from x.
struct View {
    std::int64_t from = 0;
    std::int64_t to = 0;
    double x = left;
    int columns = tarnevo::columns;

    double scale() const
    {
        return static_cast<double>(columns) / static_cast<double>(std::max<std::int64_t>(to - from, 1));
    }
    double xOf(std::int64_t position) const
    {
        return x + static_cast<double>(std::clamp(position, from, to) - from) * scale();
    }
    ColumnRange columnsOf(std::int64_t start, std::int64_t end) const
    {
        if (end <= from || start >= to) return {1, 0};
        const double s = scale();
        int first = static_cast<int>(std::floor(static_cast<double>(start - from) * s));
        int last = static_cast<int>(std::ceil(static_cast<double>(end - from) * s)) - 1;
        first = std::clamp(first, 0, columns - 1);
        last = std::clamp(std::max(last, first), 0, columns - 1);
        return {first, last};
    }
};

View wholeRecord(const RecordResult& record)
{
    return {0, record.length, left, columns};
}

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

// The mean per column of one value of the G+C bins (their G+C or skew).
Columns binMeans(const RecordResult& record, const std::vector<double>& binValues, const View& view)
{
    std::vector<double> sums(static_cast<std::size_t>(view.columns), 0.0);
    std::vector<int> counts(static_cast<std::size_t>(view.columns), 0);
    const GcTrack& track = record.gc;
    for (std::size_t i = 0; i < track.starts.size() && i < binValues.size(); ++i) {
        if (std::isnan(binValues[i])) continue;
        const std::int64_t start = track.starts[i];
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

// A step line over the columns, at the baseline where a column has no value.
std::string stepPath(const Columns& values, const View& view, double baseline, double top, double maximum)
{
    const auto yOf = [&](const std::optional<double>& value) {
        if (!value) return baseline;
        return baseline - (baseline - top) * std::min(*value, maximum) / maximum;
    };
    std::string path = "M" + number(view.x) + " " + number(baseline);
    double current = baseline;
    for (int c = 0; c < view.columns; ++c) {
        const double y = yOf(values[c]);
        if (y != current) {
            path += " H" + number(view.x + c) + " V" + number(y);
            current = y;
        }
    }
    path += " H" + number(view.x + view.columns);
    if (current != baseline) path += " V" + number(baseline);
    return path;
}

// Bars up and down from a middle line, one per column of a value, as two
// filled paths (above and below); neighbouring columns of the same height
// share one bar, so a bin wider than a column costs one bar, not many.
struct DeviationBars {
    std::string above;
    std::string below;
};

DeviationBars deviationBars(const Columns& values, const View& view, double middle, double halfHeight,
                            double centre, double spread)
{
    DeviationBars bars;
    const auto yOf = [&](double value) {
        const double deviation = std::clamp((value - centre) / spread, -1.0, 1.0);
        return std::round((middle - deviation * halfHeight) * 10) / 10;
    };
    int c = 0;
    while (c < view.columns) {
        if (!values[c]) {
            ++c;
            continue;
        }
        const double y = yOf(*values[c]);
        int end = c + 1;
        while (end < view.columns && values[end] && yOf(*values[end]) == y) ++end;
        (y <= middle ? bars.above : bars.below) += "M" + number(view.x + c) + " " + number(middle) + " V" +
                                                   number(y) + " H" + number(view.x + end) + " V" +
                                                   number(middle) + " Z";
        c = end;
    }
    return bars;
}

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

std::string place(const IslandResult& island)
{
    return island.record + ":" + formatThousands(island.start + 1) + "-" + formatThousands(island.end) + " (" +
           formatThousands(island.end - island.start) + " bp)";
}

// The text, or as much of its start as fits in maximumWidth pixels followed
// by "...", for a line that must not run out of its picture.
std::string fitted(const std::string& content, int fontSize, double maximumWidth)
{
    if (textWidth(content, fontSize) <= maximumWidth) return content;
    const auto letters = static_cast<std::size_t>(std::max(0.0, maximumWidth / (0.62 * fontSize) - 3));
    return content.substr(0, letters) + "...";
}

// Lines of at most maximumWidth pixels, breaking between the given pieces.
std::vector<std::string> wrap(const std::vector<std::string>& pieces, std::string_view separator,
                              int fontSize, double maximumWidth)
{
    std::vector<std::string> lines;
    std::string line;
    for (const std::string& piece : pieces) {
        const std::string candidate = line.empty() ? piece : line + std::string(separator) + piece;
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

// Whether the genome is a draft: a replicon of several records (contigs).
bool isDraft(const GenomeResults& results)
{
    std::map<std::string_view, int> records;
    for (const std::string& replicon : results.replicons)
        if (!replicon.empty() && ++records[replicon] > 1) return true;
    return false;
}

// The genome as one record, its records end to end in file order: their G+C
// bins, islands, known islands and RNA genes moved by the letters before them;
// no windows, for the -log10 P scales are drawn per record.
GenomeResults asOneRecord(const GenomeResults& results)
{
    GenomeResults whole;
    whole.name = results.name;
    whole.refined = results.refined;
    whole.evidence = results.evidence;
    whole.knownFile = results.knownFile;
    RecordResult record{"genome", 0, 0.0, {}};
    double gcLetters = 0;
    std::map<std::string_view, std::int64_t> offsets;
    for (const RecordResult& part : results.records) {
        offsets[part.name] = record.length;
        record.gc.binLength = std::max(record.gc.binLength, part.gc.binLength);
        for (std::size_t i = 0; i < part.gc.starts.size(); ++i) {
            record.gc.starts.push_back(record.length + part.gc.starts[i]);
            record.gc.fractions.push_back(i < part.gc.fractions.size() ? part.gc.fractions[i] : std::nan(""));
        }
        if (!std::isnan(part.gcFraction)) {
            record.gcFraction += part.gcFraction * static_cast<double>(part.length);
            gcLetters += static_cast<double>(part.length);
        }
        record.length += part.length;
    }
    record.gcFraction = gcLetters > 0 ? record.gcFraction / gcLetters : std::nan("");
    whole.records.push_back(std::move(record));
    for (IslandResult island : results.islands) {
        const std::int64_t offset = offsets[island.record];
        island.record = "genome";
        island.start += offset;
        island.end += offset;
        whole.islands.push_back(std::move(island));
    }
    for (KnownIsland known : results.known) {
        if (!offsets.contains(known.record)) continue;
        const std::int64_t offset = offsets[known.record];
        known.record = "genome";
        known.start += offset;
        known.end += offset;
        whole.known.push_back(std::move(known));
    }
    for (RnaGeneResult gene : results.genes) {
        const std::int64_t offset = offsets[gene.record];
        gene.record = "genome";
        gene.start += offset;
        gene.end += offset;
        whole.genes.push_back(std::move(gene));
    }
    return whole;
}

struct RecordIslands {
    int first = 0;
    int refined = 0;
};

class Plot {
public:
    explicit Plot(const GenomeResults& results) : results_(results)
    {
        double firstLargest = 0.0;
        double refinedLargest = 0.0;
        for (const WindowResult& window : results.windows) {
            if (window.phase == ScanPhase::first) sizes_.insert(window.size);
            if (window.pValue <= 0) continue;
            double& largest = window.phase == ScanPhase::first ? firstLargest : refinedLargest;
            largest = std::max(largest, minusLog10(window.pValue));
        }
        // The drawn thresholds' lines are part of the data: the scale reaches them.
        drawn_ = plottedRecords(results);
        for (const std::size_t r : drawn_) {
            if (const auto t = callingThreshold(results, r, ScanPhase::first)) {
                firstLargest = std::max(firstLargest, minusLog10(t->pValue));
                thresholds_ = true;
            }
            if (const auto t = callingThreshold(results, r, ScanPhase::refinement)) {
                refinedLargest = std::max(refinedLargest, minusLog10(t->pValue));
                thresholds_ = true;
            }
        }
        firstScale_ = fittedScale(firstLargest);
        refinedScale_ = fittedScale(refinedLargest);
        meanGc_ = genomeGc(results);
        for (std::size_t index : drawn_) {
            const RecordResult& record = results.records[index];
            const View view = wholeRecord(record);
            for (const std::optional<double>& value : binMeans(record, record.gc.fractions, view))
                if (value && !std::isnan(meanGc_)) gcSpread_ = std::max(gcSpread_, std::fabs(*value - meanGc_));
            for (const std::optional<double>& value : binMeans(record, record.gc.skews, view)) {
                if (value) skewSpread_ = std::max(skewSpread_, std::fabs(*value));
                if (value) skew_ = true;
            }
        }
        gcSpread_ = std::max(0.05, std::ceil(gcSpread_ / 0.05 - 1e-9) * 0.05);  // whole 5 % steps
        skewSpread_ = std::max(0.05, std::ceil(skewSpread_ / 0.05 - 1e-9) * 0.05);  // whole 0.05 steps
    }

    std::string element(PlotFooter closing)
    {
        title();
        legend();
        if (isDraft(results_)) wholeGenome();
        for (std::size_t index : drawn_) panel(index);
        unplotted();
        if (closing == PlotFooter::parameters) footer();
        return document(width, "tarnevo islands of " + results_.name, "100%");
    }

    // A panel of one island and its flanks: its windows, the islands and
    // known islands in view, its evidence, and an axis.
    std::string zoom(const IslandResult& island)
    {
        const std::size_t index = recordIndex(results_, island.record);
        const RecordResult& record = results_.records[index];
        const std::int64_t length = island.end - island.start;
        const std::int64_t flank = std::max<std::int64_t>(length / 2, 2000);
        const View view{std::max<std::int64_t>(0, island.start - flank),
                        std::min(record.length, island.end + flank), zoomLeft, zoomWidth - zoomLeft - zoomRight};
        y_ = 16;
        body_ += text(view.x, y_,
                      island.id + ", " + formatThousands(island.end - island.start) + " bp, best P " +
                          formatShortest(island.bestPValue),
                      headingFont, "font-weight=\"bold\"");
        y_ += 17;
        const std::string where = island.record + ":" + formatThousands(island.start + 1) + "-" +
                                  formatThousands(island.end) + ", " + std::to_string(island.windows) +
                                  (island.windows == 1 ? " window" : " windows") + ", G+C " +
                                  percent(island.gcFraction, 1);
        body_ += text(view.x, y_, fitted(where, labelFont, zoomWidth - view.x - 4), labelFont,
                      "fill=\"#333333\"");
        y_ += 8;
        const double tracksTop = y_;
        windowTrack(index, view, "first phase: -log10 P");
        if (results_.refined) refinedTrack(index, view, "refinement: -log10 P");
        islandTrack(record, view, tracksTop);
        evidenceTicks(island, view, tracksTop);
        axis(view);
        zoomLegend(index, island, view);
        return document(zoomWidth, island.id + " of " + results_.name + " and its flanks", "");
    }

private:
    // Below a zoom, a legend of every mark it can hold.
    void zoomLegend(std::size_t index, const IslandResult& island, const View& view)
    {
        const bool threshold = callingThreshold(results_, index, ScanPhase::first) ||
                               (results_.refined && callingThreshold(results_, index, ScanPhase::refinement));
        bool anyKnown = false;
        for (const KnownIsland& known : results_.known)
            anyKnown = anyKnown || (known.record == island.record && known.end > view.from && known.start < view.to);
        std::vector<LegendItem> items = windowItems(threshold);
        for (LegendItem& item : islandItems(anyKnown)) items.push_back(std::move(item));
        const IslandEvidence& e = island.evidence;
        if (e.present && !e.repeat.empty() && e.repeatMeaningful)
            items.push_back({repeatColour, false, "direct repeat copies"});
        if (e.present && (e.leftPlaced || e.rightPlaced))
            items.push_back({edgeColour, true, "edges before placement", "2 2"});
        y_ += 4;
        drawLegend(items, 8, zoomWidth - 8);
        y_ += 14;
    }

    std::string document(int documentWidth, const std::string& titleText, std::string_view widthAttribute)
    {
        const int height = static_cast<int>(std::ceil(y_ + 12));
        std::string element = "<svg xmlns=\"http://www.w3.org/2000/svg\"";
        if (!widthAttribute.empty()) element += " width=\"" + std::string(widthAttribute) + "\"";
        else element += " width=\"" + std::to_string(documentWidth) + "\" height=\"" + std::to_string(height) + "\"";
        return element + " viewBox=\"0 0 " + std::to_string(documentWidth) + " " + std::to_string(height) +
               "\" preserveAspectRatio=\"xMinYMin meet\" font-family=\"DejaVu Sans, Liberation Sans, Arial, "
               "sans-serif\" role=\"img\">\n<title>" +
               escapeXml(titleText) + "</title>\n" + rect(0, 0, documentWidth, height, "fill=\"#ffffff\"") + "\n" +
               body_ + "</svg>\n";
    }

    void title()
    {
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
        for (const IslandResult& island : results_.islands)
            (island.phase == ScanPhase::first ? first : refined)++;
        std::string line = std::to_string(results_.records.size()) +
                           (results_.records.size() == 1 ? " record, " : " records, ") +
                           formatThousands(genomeLength(results_)) + " bp, mean G+C " + percent(meanGc_, 1) +
                           "; first phase: " + std::to_string(first) + (first == 1 ? " island" : " islands");
        if (results_.refined)
            line += "; refinement: " + std::to_string(refined) + (refined == 1 ? " island" : " islands");
        else
            line += "; no refinement";
        if (!results_.knownFile.empty())
            line += "; " + std::to_string(results_.known.size()) + " known";
        return line;
    }

    // A mark of the picture as its legend shows it.
    struct LegendItem {
        std::string swatch;  // fill colour, or a stroke colour for lines
        bool line;
        std::string label;
        std::string dash = {};  // a dashed line's stroke-dasharray
    };

    // The marks of the islands rows: the islands by class (or by phase
    // without the evidence), the known islands and the RNA genes.
    std::vector<LegendItem> islandItems(bool anyKnown) const
    {
        std::vector<LegendItem> items;
        if (results_.evidence) {
            for (const ClassColour& colour : classColours) items.push_back({colour.fill, false, colour.label});
        } else {
            items.push_back({firstIslandColour, false, "first-phase island"});
            if (results_.refined) items.push_back({refinedIslandColour, false, "refined island"});
        }
        if (anyKnown) items.push_back({knownIslandColour, false, "known island"});
        if (results_.evidence) {
            items.push_back({transferGeneColour, false, "tRNA/tmRNA gene"});
            items.push_back({ribosomalGeneColour, false, "rRNA gene"});
        }
        if (results_.mobilitySearch == GeneSearch::searched) {
            items.push_back({integraseColour, false, "integrase/recombinase gene"});
            items.push_back({mobilityGeneColour, false, "other mobility gene"});
        }
        if (!results_.relatives.empty()) items.push_back({relativeColour, false, "aligned in a relative"});
        return items;
    }

    // The marks of the window tracks.
    std::vector<LegendItem> windowItems(bool threshold) const
    {
        std::vector<LegendItem> items;
        std::size_t i = 0;
        for (int size : sizes_)
            items.push_back({sizeColour(i++), true, "first phase, " + formatThousands(size) + " bp"});
        if (results_.refined) items.push_back({refinedWindowColour, false, "refinement windows"});
        if (threshold) items.push_back({thresholdColour, true, "cut-off of the island cores", "6 3"});
        return items;
    }

    void legend()
    {
        std::vector<LegendItem> items = {{gcRichColour, false, "G+C above the genome mean"},
                                         {gcPoorColour, false, "G+C below the mean"}};
        if (skew_) {
            items.push_back({skewGColour, false, "GC skew > 0 (more G)"});
            items.push_back({skewCColour, false, "GC skew < 0 (more C)"});
        }
        for (LegendItem& item : windowItems(thresholds_)) items.push_back(std::move(item));
        for (LegendItem& item : islandItems(!results_.knownFile.empty())) items.push_back(std::move(item));
        y_ += 14;
        drawLegend(items, left, width - right);
        y_ += 22;
    }

    // The items in rows from x = from, wrapping before x = to; y_ ends on the last row.
    void drawLegend(const std::vector<LegendItem>& items, double from, double to)
    {
        body_ += "<g class=\"legend\">\n";
        double x = from;
        for (const LegendItem& item : items) {
            const double itemWidth = 22 + textWidth(item.label, labelFont) + 16;
            if (x > from && x + itemWidth > to) {
                x = from;
                y_ += 18;
            }
            if (item.line)
                body_ += line(x, y_ + 6, x + 16, y_ + 6,
                              "stroke=\"" + item.swatch + "\" stroke-width=\"2.5\"" +
                                  (item.dash.empty() ? "" : " stroke-dasharray=\"" + item.dash + "\""));
            else
                body_ += rect(x, y_, 16, 12, "fill=\"" + item.swatch + "\"") + "\n";
            body_ += text(x + 22, y_ + 10.5, item.label, labelFont);
            x += itemWidth;
        }
        body_ += "</g>\n";
    }

    void trackHeading(const View& view, std::string_view heading)
    {
        body_ += text(view.x, y_ + 11, heading, labelFont, "fill=\"#333333\"");
        y_ += trackTitle;
    }

    void yLabel(const View& view, double y, std::string_view label, std::string_view extra = {})
    {
        body_ += text(view.x - 6, y + 4, label, labelFont,
                      "text-anchor=\"end\" fill=\"#333333\"" + (extra.empty() ? "" : " " + std::string(extra)));
    }

    void frame(const View& view, double top, double height)
    {
        body_ += rect(view.x, top, view.columns, height, "class=\"frame\" fill=\"none\" stroke=\"#d0d0d0\"") + "\n";
    }

    void panel(std::size_t index)
    {
        const RecordResult& record = results_.records[index];
        const View view = wholeRecord(record);
        y_ += 12;
        body_ += "<g class=\"panel\" data-record=\"" + escapeXml(record.name) + "\">\n";
        body_ += text(left, y_ + 13,
                      record.name + "  (" + formatThousands(record.length) + " bp, G+C " +
                          percent(record.gcFraction, 1) + ")",
                      headingFont, "font-weight=\"bold\"");
        y_ += 20;
        const double tracksTop = y_;
        gcTrack(record, view);
        if (skew_) skewTrack(record, view);
        windowTrack(index, view, "first phase: -log10 P of the significant windows, by window size");
        if (results_.refined) refinedTrack(index, view, "refinement: -log10 P of the significant windows");
        islandTrack(record, view, tracksTop);
        axis(view);
        body_ += "</g>\n";
    }

    // A draft's records end to end on one axis, in file order, with their
    // boundaries ticked: its G+C, islands and genes, drawn by a plot of the
    // genome as one record.
    void wholeGenome()
    {
        const GenomeResults whole = asOneRecord(results_);
        Plot overview(whole);
        overview.y_ = y_;
        overview.wholePanel(results_);
        body_ += overview.body_;
        y_ = overview.y_;
    }

    void wholePanel(const GenomeResults& draft)
    {
        const RecordResult& record = results_.records.front();
        const View view = wholeRecord(record);
        y_ += 12;
        body_ += "<g class=\"panel whole-genome\">\n";
        body_ += text(left, y_ + 13,
                      "The whole genome: " + std::to_string(draft.records.size()) + " records end to end (" +
                          formatThousands(record.length) + " bp), their boundaries ticked",
                      headingFont, "font-weight=\"bold\"");
        y_ += 20;
        const double tracksTop = y_;
        gcTrack(record, view);
        islandTrack(record, view, tracksTop);
        // One tick per pixel column that holds a boundary, however many records meet there.
        std::set<long> ticked;
        std::int64_t offset = 0;
        for (std::size_t r = 0; r + 1 < draft.records.size(); ++r) {
            offset += draft.records[r].length;
            const double x = view.xOf(offset);
            if (!ticked.insert(std::lround(x)).second) continue;
            body_ += line(x, tracksTop, x, y_ + 4, "class=\"contig-boundary\" stroke=\"#9a9a9a\" stroke-width=\"0.6\"");
        }
        axis(view);
        body_ += "</g>\n";
    }

    void gcTrack(const RecordResult& record, const View& view)
    {
        trackHeading(view, "G+C content, " + formatThousands(record.gc.binLength) +
                               " bp bins, around the genome mean");
        const double top = y_;
        const double middle = top + gcHeight / 2.0;
        frame(view, top, gcHeight);
        if (!std::isnan(meanGc_)) {
            const DeviationBars bars = deviationBars(binMeans(record, record.gc.fractions, view), view, middle,
                                                     gcHeight / 2.0 - 1, meanGc_, gcSpread_);
            if (!bars.above.empty()) body_ += "<path d=\"" + bars.above + "\" fill=\"" + gcRichColour + "\"/>\n";
            if (!bars.below.empty()) body_ += "<path d=\"" + bars.below + "\" fill=\"" + gcPoorColour + "\"/>\n";
        }
        body_ += line(view.x, middle, view.x + view.columns, middle, "stroke=\"#333333\" stroke-dasharray=\"3 3\"");
        if (!std::isnan(meanGc_)) {
            yLabel(view, top + 2, percent(meanGc_ + gcSpread_, 0));
            yLabel(view, middle, percent(meanGc_, 1));
            yLabel(view, top + gcHeight - 2, percent(meanGc_ - gcSpread_, 0));
        }
        y_ += gcHeight + trackGap;
    }

    // (G - C) / (G + C) in the G+C bins, as bars up (more G) or down from 0.
    void skewTrack(const RecordResult& record, const View& view)
    {
        trackHeading(view, "GC skew (G - C) / (G + C), " + formatThousands(record.gc.binLength) + " bp bins");
        const double top = y_;
        const double middle = top + skewHeight / 2.0;
        frame(view, top, skewHeight);
        const DeviationBars bars =
            deviationBars(binMeans(record, record.gc.skews, view), view, middle, skewHeight / 2.0 - 1, 0, skewSpread_);
        if (!bars.above.empty())
            body_ += "<path class=\"skew\" d=\"" + bars.above + "\" fill=\"" + skewGColour + "\"/>\n";
        if (!bars.below.empty())
            body_ += "<path class=\"skew\" d=\"" + bars.below + "\" fill=\"" + skewCColour + "\"/>\n";
        body_ += line(view.x, middle, view.x + view.columns, middle, "stroke=\"#333333\" stroke-dasharray=\"3 3\"");
        yLabel(view, top + 2, "+" + formatFixed(skewSpread_, 2));
        yLabel(view, middle, "0");
        yLabel(view, top + skewHeight - 2, "-" + formatFixed(skewSpread_, 2));
        y_ += skewHeight + trackGap;
    }

    // Grid lines and labels of a -log10 P axis at each step; labels too close
    // for the track's height are thinned to every other one, the top kept.
    void pAxis(const View& view, double top, double height, const PScale& scale)
    {
        const double baseline = top + height;
        const double inner = height - 2;
        const int steps = static_cast<int>(std::lround(scale.top / scale.step));
        const int every = inner / std::max(steps, 1) < labelSpacing ? 2 : 1;
        for (int i = 0; i <= steps; ++i) {
            const double value = i * scale.step;
            const double y = baseline - inner * value / scale.top;
            if (i > 0 && i < steps)
                body_ += line(view.x, y, view.x + view.columns, y, std::string("stroke=\"") + gridColour + "\"");
            if (i == steps || (steps - i) % every == 0)
                yLabel(view, std::clamp(y, top + 2, baseline - 2), i == 0 ? "0" : formatShortest(value),
                       "class=\"p-tick\" data-value=\"" + formatShortest(value) + "\"");
        }
    }

    void thresholdLine(std::size_t record, ScanPhase phase, const View& view, double top, double height,
                       const PScale& scale)
    {
        const auto threshold = callingThreshold(results_, record, phase);
        if (!threshold) return;
        const double value = minusLog10(threshold->pValue);
        const double y = top + height - (height - 2) * std::min(value, scale.top) / scale.top;
        const std::string label = std::string(threshold->byFdr ? "FDR cut-off" : "cut-off") + " P " +
                                  formatShortest(threshold->pValue);
        body_ += "<line class=\"threshold " + std::string(phaseName(phase)) + "\" data-p=\"" +
                 formatShortest(threshold->pValue) + "\" x1=\"" + number(view.x) + "\" y1=\"" + number(y) +
                 "\" x2=\"" + number(view.x + view.columns) + "\" y2=\"" + number(y) + "\" stroke=\"" +
                 thresholdColour + "\" stroke-width=\"1.2\" stroke-dasharray=\"6 3\"/>\n";
        // On the track's title line, right-aligned: above the data, never under it.
        body_ += text(view.x + view.columns, top - 4, label, labelFont,
                      std::string("class=\"threshold-label\" text-anchor=\"end\" fill=\"") + thresholdColour + "\"");
    }

    void windowTrack(std::size_t index, const View& view, std::string_view heading)
    {
        const RecordResult& record = results_.records[index];
        trackHeading(view, heading);
        const double top = y_;
        frame(view, top, firstHeight);
        pAxis(view, top, firstHeight, firstScale_);
        std::size_t i = 0;
        for (int size : sizes_) {
            const Columns values = windowMaxima(results_, record, ScanPhase::first, size, view);
            body_ += "<path class=\"windows first\" data-size=\"" + std::to_string(size) + "\" d=\"" +
                     stepPath(values, view, top + firstHeight, top + 2, firstScale_.top) +
                     "\" fill=\"none\" stroke=\"" + sizeColour(i++) + "\" stroke-width=\"1.5\"/>\n";
        }
        thresholdLine(index, ScanPhase::first, view, top, firstHeight, firstScale_);
        y_ += firstHeight + trackGap;
    }

    void refinedTrack(std::size_t index, const View& view, std::string_view heading)
    {
        const RecordResult& record = results_.records[index];
        trackHeading(view, heading);
        const double top = y_;
        frame(view, top, refinedHeight);
        pAxis(view, top, refinedHeight, refinedScale_);
        const Columns values = windowMaxima(results_, record, ScanPhase::refinement, std::nullopt, view);
        body_ += "<path class=\"windows refined\" d=\"" +
                 stepPath(values, view, top + refinedHeight, top + 2, refinedScale_.top) + " Z\" fill=\"" +
                 refinedWindowColour + "\" fill-opacity=\"0.45\" stroke=\"" + refinedWindowColour +
                 "\" stroke-width=\"1\"/>\n";
        thresholdLine(index, ScanPhase::refinement, view, top, refinedHeight, refinedScale_);
        y_ += refinedHeight + trackGap;
    }

    // The tRNA, tmRNA and rRNA genes of a record as ticks in one row.
    void geneTicks(const RecordResult& record, const View& view, double y)
    {
        yLabel(view, y + islandRow / 2.0, "RNA genes");
        for (const RnaGeneResult& gene : results_.genes) {
            if (gene.record != record.name || gene.end <= view.from || gene.start >= view.to) continue;
            const bool ribosomal = gene.kind == RnaKind::rRNA;
            const double x = view.xOf(gene.start);
            const double w = std::max(1.5, view.xOf(gene.end) - x);
            const std::string tip = gene.product + (gene.anticodon.empty() ? "" : "(" + gene.anticodon + ")") + ": " +
                                    formatThousands(gene.start + 1) + "-" + formatThousands(gene.end) + " " +
                                    gene.strand;
            body_ += "<rect class=\"gene " + std::string(rnaKindName(gene.kind)) + "\" x=\"" + number(x) + "\" y=\"" +
                     number(y + (ribosomal ? 0 : 3)) + "\" width=\"" + number(w) + "\" height=\"" +
                     number(ribosomal ? islandRow - 2 : islandRow - 8) + "\" fill=\"" +
                     (ribosomal ? ribosomalGeneColour : transferGeneColour) + "\"><title>" + escapeXml(tip) +
                     "</title></rect>\n";
        }
    }

    // The mobility genes found near the islands, as ticks in one row:
    // integrases and recombinases taller and darker than the rest.
    void mobilityTicks(const RecordResult& record, const View& view, double y)
    {
        yLabel(view, y + islandRow / 2.0, "mobility");
        for (const MobilityGeneResult& gene : results_.mobilityGenes) {
            if (gene.record != record.name || gene.end <= view.from || gene.start >= view.to) continue;
            const double x = view.xOf(gene.start);
            const double w = std::max(1.5, view.xOf(gene.end) - x);
            const std::string tip = gene.family + (gene.accession == "-" ? "" : " (" + gene.accession + ")") + ": " +
                                    formatThousands(gene.start + 1) + "-" + formatThousands(gene.end) + " " +
                                    gene.strand + (gene.partial ? ", partial" : "");
            body_ += "<rect class=\"gene mobility" + std::string(gene.integrase ? " integrase" : "") + "\" x=\"" +
                     number(x) + "\" y=\"" + number(y + (gene.integrase ? 0 : 3)) + "\" width=\"" + number(w) +
                     "\" height=\"" + number(gene.integrase ? islandRow - 2 : islandRow - 8) + "\" fill=\"" +
                     (gene.integrase ? integraseColour : mobilityGeneColour) + "\"><title>" + escapeXml(tip) +
                     "</title></rect>\n";
        }
    }

    void knownRow(const RecordResult& record, const View& view, double y)
    {
        yLabel(view, y + islandRow / 2.0, "known");
        for (const KnownIsland& known : results_.known) {
            if (known.record != record.name || known.end <= view.from || known.start >= view.to) continue;
            const double x = view.xOf(known.start);
            const double w = std::max(2.0, view.xOf(known.end) - x);
            const std::string tip = (known.name.empty() ? "known island" : known.name) + ": " + known.record +
                                    ":" + formatThousands(known.start + 1) + "-" + formatThousands(known.end) +
                                    " (" + formatThousands(known.end - known.start) + " bp)";
            body_ += "<rect class=\"known\" x=\"" + number(x) + "\" y=\"" + number(y) + "\" width=\"" + number(w) +
                     "\" height=\"" + number(islandRow - 2) + "\" fill=\"" + knownIslandColour +
                     "\" fill-opacity=\"0.8\"><title>" + escapeXml(tip) + "</title></rect>\n";
        }
    }

    // An island's colour: its confidence class's, or its phase's without the evidence.
    static std::string islandColour(const IslandResult& island)
    {
        if (island.evidence.present)
            for (const ClassColour& colour : classColours)
                if (island.evidence.confidence == colour.confidence) return colour.fill;
        return island.phase == ScanPhase::first ? firstIslandColour : refinedIslandColour;
    }

    int islandRows() const
    {
        return 1 + (results_.refined ? 1 : 0) + (results_.knownFile.empty() ? 0 : 1) + (results_.evidence ? 1 : 0) +
               (results_.mobilitySearch == GeneSearch::searched ? 1 : 0) +
                              static_cast<int>(results_.relatives.size());
    }

    // Where one relative covers the record, one row; stretches less than a
    // pixel apart are drawn as one, so the row has at most a rect per column.
    void relativeRow(std::size_t index, const RecordResult& record, const View& view, double y)
    {
        const RelativeTrack& relative = results_.relatives[index];
        yLabel(view, y + islandRow / 2.0, "relative " + std::to_string(index + 1));
        const std::size_t r = recordIndex(results_, record.name);
        if (r >= relative.covered.size()) return;
        std::string tip = relative.name;
        std::vector<std::pair<double, double>> spans;
        for (const auto& [start, end] : relative.covered[r]) {
            if (end <= view.from || start >= view.to) continue;
            const double x = view.xOf(std::max(start, view.from));
            const double xEnd = view.xOf(std::min(end, view.to));
            if (!spans.empty() && x - spans.back().second < 1.0)
                spans.back().second = std::max(spans.back().second, xEnd);
            else
                spans.push_back({x, xEnd});
        }
        for (const auto& [x, xEnd] : spans)
            body_ += "<rect class=\"relative\" x=\"" + number(x) + "\" y=\"" + number(y + 2) + "\" width=\"" +
                     number(std::max(1.0, xEnd - x)) + "\" height=\"" + number(islandRow - 6) + "\" fill=\"" +
                     relativeColour + "\"><title>" + escapeXml(tip) + "</title></rect>\n";
    }

    void islandTrack(const RecordResult& record, const View& view, double tracksTop)
    {
        trackHeading(view, "islands");
        const double top = y_;
        const int rows = islandRows();
        frame(view, top, rows * islandRow + 4);
        double rowY = top + 2;
        yLabel(view, rowY + islandRow / 2.0, "first");
        const double firstY = rowY;
        rowY += islandRow;
        const double refinedY = rowY;
        if (results_.refined) {
            yLabel(view, rowY + islandRow / 2.0, "refined");
            rowY += islandRow;
        }
        if (!results_.knownFile.empty()) {
            knownRow(record, view, rowY);
            rowY += islandRow;
        }
        if (results_.evidence) {
            geneTicks(record, view, rowY);
            rowY += islandRow;
        }
        if (results_.mobilitySearch == GeneSearch::searched) {
            mobilityTicks(record, view, rowY);
            rowY += islandRow;
        }
        for (std::size_t i = 0; i < results_.relatives.size(); ++i, rowY += islandRow) relativeRow(i, record, view, rowY);
        std::string bands;
        for (const IslandResult& island : results_.islands) {
            if (island.record != record.name || island.end <= view.from || island.start >= view.to) continue;
            const bool first = island.phase == ScanPhase::first;
            if (!first && !results_.refined) continue;
            const double x = view.xOf(island.start);
            const double w = std::max(2.0, view.xOf(island.end) - x);
            const std::string tip = island.id + ": " + place(island) + ", best P " +
                                    formatShortest(island.bestPValue) + ", G+C " + percent(island.gcFraction, 1);
            const std::string confidence = island.evidence.present ? island.evidence.confidence : std::string();
            body_ += "<rect class=\"island " + std::string(phaseName(island.phase)) + "\" data-id=\"" +
                     escapeXml(island.id) + "\"" +
                     (confidence.empty() ? "" : " data-confidence=\"" + escapeXml(confidence) + "\"") + " x=\"" +
                     number(x) + "\" y=\"" + number(first ? firstY : refinedY) + "\" width=\"" + number(w) +
                     "\" height=\"" + number(islandRow - 2) + "\" fill=\"" + islandColour(island) + "\"><title>" +
                     escapeXml(tip + (confidence.empty() ? "" : ", " + confidence)) + "</title></rect>\n";
            if (!first)
                bands += rect(x, tracksTop, w, top - tracksTop,
                              "class=\"island-band\" fill=\"" + std::string(refinedIslandColour) +
                                  "\" fill-opacity=\"0.08\"") +
                         "\n";
        }
        body_ += bands;
        y_ += rows * islandRow + 4;
    }

    // An island's own evidence in its zoom: the copies of its direct repeat
    // on the island rows, and its compositional edges as dashed lines over
    // the tracks when placement moved them.
    void evidenceTicks(const IslandResult& island, const View& view, double tracksTop)
    {
        const IslandEvidence& e = island.evidence;
        if (!e.present) return;
        const double bottom = y_ - 2;
        if (!e.repeat.empty() && e.repeatMeaningful) {
            const auto repeatLength = static_cast<std::int64_t>(e.repeat.size());
            for (const std::int64_t start : {e.repeatLeftStart, e.repeatRightStart}) {
                const double x = view.xOf(start);
                body_ += "<rect class=\"repeat\" x=\"" + number(x) + "\" y=\"" + number(tracksTop) + "\" width=\"" +
                         number(std::max(2.0, view.xOf(start + repeatLength) - x)) + "\" height=\"" +
                         number(bottom - tracksTop) + "\" fill=\"" + repeatColour +
                         "\" fill-opacity=\"0.8\" stroke=\"#b3a600\" stroke-width=\"0.5\"><title>" +
                         escapeXml("direct repeat " + e.repeat + " at " + formatThousands(start + 1)) +
                         "</title></rect>\n";
            }
        }
        if (e.leftPlaced || e.rightPlaced)
            for (const std::int64_t edge : {e.compositionalStart, e.compositionalEnd})
                body_ += line(view.xOf(edge), tracksTop, view.xOf(edge), bottom,
                              std::string("class=\"edge\" stroke=\"") + edgeColour + "\" stroke-dasharray=\"2 2\"");
    }

    void axis(const View& view)
    {
        const TickScale ticks = tickScale(view.to - view.from, view.columns);
        const double base = y_;
        const double end = view.x + view.columns;
        body_ += line(view.x, base, end, base, "stroke=\"#333333\"");
        const std::int64_t firstTick = (view.from + ticks.step - 1) / ticks.step * ticks.step;
        for (std::int64_t position = firstTick; position <= view.to; position += ticks.step) {
            const double x = view.xOf(position);
            body_ += line(x, base, x, base + 5, "stroke=\"#333333\"");
            const std::string label =
                position == 0 ? "0" : formatThousands(position / ticks.unit) + " " + ticks.unitName;
            const bool nearEnd = x + textWidth(label, labelFont) / 2 > end + 12;
            body_ += text(x, base + 18, label, labelFont,
                          std::string("class=\"tick\" fill=\"#333333\" text-anchor=\"") +
                              (nearEnd ? "end" : "middle") + "\"");
        }
        y_ += 26;
    }

    void unplotted()
    {
        const std::vector<std::size_t>& drawn = drawn_;
        std::map<std::string_view, RecordIslands> islandCounts;
        for (const IslandResult& island : results_.islands) {
            auto& counts = islandCounts[island.record];
            (island.phase == ScanPhase::first ? counts.first : counts.refined)++;
        }
        struct Listed {
            std::string piece;
            bool withIslands;
            std::int64_t length;
        };
        std::vector<Listed> listed;
        for (std::size_t i = 0; i < results_.records.size(); ++i) {
            if (std::find(drawn.begin(), drawn.end(), i) != drawn.end()) continue;
            const RecordResult& record = results_.records[i];
            const auto found = islandCounts.find(record.name);
            const RecordIslands counts = found == islandCounts.end() ? RecordIslands{} : found->second;
            std::string piece = record.name + " (" + formatThousands(record.length) + " bp, " +
                                std::to_string(counts.first) + " first";
            if (results_.refined) piece += ", " + std::to_string(counts.refined) + " refined";
            listed.push_back({piece + ")", counts.first + counts.refined > 0, record.length});
        }
        // Many small records (a draft assembly of thousands of contigs) would make
        // the list, and the picture, as tall as they are many: past a cap the
        // records with islands come first, and one line counts the rest.
        std::vector<std::string> pieces;
        if (listed.size() > maximumListedRecords) {
            std::stable_partition(listed.begin(), listed.end(), [](const Listed& l) { return l.withIslands; });
            std::int64_t letters = 0;
            for (std::size_t i = maximumListedRecords; i < listed.size(); ++i) letters += listed[i].length;
            const std::size_t rest = listed.size() - maximumListedRecords;
            listed.resize(maximumListedRecords);
            for (Listed& l : listed) pieces.push_back(std::move(l.piece));
            pieces.push_back("and " + formatThousands(static_cast<std::int64_t>(rest)) + " more records (" +
                             formatThousands(letters) + " bp; their islands are in islands.bed)");
        } else {
            for (Listed& l : listed) pieces.push_back(std::move(l.piece));
        }
        if (pieces.empty()) return;
        y_ += 16;
        body_ += "<g class=\"unplotted\">\n";
        body_ += text(left, y_,
                      std::string(isDraft(results_) ? "Records not drawn (without islands, or past the "
                                                    : "Records not drawn (shorter than 3 % of the genome and "
                                                      "without islands, or past the ") +
                          std::to_string(maximumPlotPanels) + " panels), with their islands:",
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
        for (const auto& [name, value] : settingRows(results_)) pieces.push_back(name + " = " + value);
        pieces.push_back("seed " + std::to_string(results_.seed));
        pieces.push_back("tarnevo " + results_.version);
        pieces.push_back("run time " + formatFixed(results_.seconds, 1) + " s");
        y_ += 24;
        body_ += "<g class=\"parameters\">\n";
        body_ += text(left, y_, "Parameters", textFont, "font-weight=\"bold\"");
        for (const std::string& line : wrap(pieces, "; ", labelFont, columns)) {
            y_ += 16;
            body_ += text(left, y_, line, labelFont, "fill=\"#333333\"");
        }
        body_ += "</g>\n";
    }

    const GenomeResults& results_;
    std::vector<std::size_t> drawn_;  // plottedRecords
    bool thresholds_ = false;         // a drawn panel has a cut-off line
    std::set<int> sizes_;
    PScale firstScale_;
    PScale refinedScale_;
    double meanGc_ = 0.0;
    double gcSpread_ = 0.0;
    double skewSpread_ = 0.0;
    bool skew_ = false;  // the bins carry their skew
    double y_ = 0.0;
    std::string body_;
};

}  // namespace

std::vector<std::size_t> plottedRecords(const GenomeResults& results)
{
    const double total = static_cast<double>(genomeLength(results));
    const bool draft = isDraft(results);
    std::size_t longest = 0;
    for (std::size_t i = 0; i < results.records.size(); ++i)
        if (results.records[i].length > results.records[longest].length) longest = i;
    // Letters in islands per record: a small record that holds islands (a
    // plasmid, a contig of a draft) gets a panel of its own after the long ones.
    std::map<std::string_view, std::int64_t> islandLetters;
    for (const IslandResult& island : results.islands) islandLetters[island.record] += island.end - island.start;
    struct Candidate {
        std::size_t index;
        bool large;
        std::int64_t key;  // length of a large record, island letters of a small one
    };
    std::vector<Candidate> candidates;
    for (std::size_t i = 0; i < results.records.size(); ++i) {
        const RecordResult& record = results.records[i];
        // A draft's contigs are drawn where they hold islands; its whole is on one axis above them.
        const bool large = !draft && (i == longest || static_cast<double>(record.length) >= smallRecordShare * total);
        const auto found = islandLetters.find(record.name);
        if (large) candidates.push_back({i, true, record.length});
        else if (found != islandLetters.end()) candidates.push_back({i, false, found->second});
    }
    std::stable_sort(candidates.begin(), candidates.end(), [&](const Candidate& a, const Candidate& b) {
        if (!draft && (a.index == longest || b.index == longest)) return a.index == longest && b.index != longest;
        return std::tie(a.large, a.key) > std::tie(b.large, b.key);
    });
    if (candidates.size() > maximumPlotPanels) candidates.resize(maximumPlotPanels);
    std::vector<std::size_t> drawn;
    for (const Candidate& candidate : candidates) drawn.push_back(candidate.index);
    std::sort(drawn.begin(), drawn.end());
    return drawn;
}

std::vector<std::size_t> zoomedIslands(const GenomeResults& results)
{
    std::vector<std::size_t> order(results.islands.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return results.islands[a].bestPValue < results.islands[b].bestPValue;
    });
    if (order.size() > maximumZoomPanels) order.resize(maximumZoomPanels);
    std::sort(order.begin(), order.end());
    return order;
}

std::string islandZoomSvg(const GenomeResults& results, const IslandResult& island)
{
    return Plot(results).zoom(island);
}

std::string plotSvgElement(const GenomeResults& results, PlotFooter closing)
{
    checkIslands(results, "plot.svg");
    checkWindows(results, "plot.svg");
    return Plot(results).element(closing);
}

std::string plotSvgText(const GenomeResults& results)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + plotSvgElement(results, PlotFooter::parameters);
}

}  // namespace tarnevo
