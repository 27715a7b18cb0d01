// The axes and scales of plot.svg and the island zooms: where a stretch of a
// record lies across the pixel columns of a track (a View) and the values
// reduced to one per column; the -log10 P scales, one per phase, which run
// from 0 to a multiple of 1, 2, 2.5 or 5 times a power of ten just above the
// largest value of a window with P > 0 (or the cut-off line, when higher) in
// two to five steps, a window with P = 0 (an underflow) drawn at the top; the
// P-value cut-off each phase called its island cores with (the fixed --cutoff,
// or the false-discovery cut-off of the record's replicon, from the
// parameters); the G+C scales; and the marks that show them: track frames and
// headings, y-axis labels, the -log10 P grid, the cut-off as a dashed line
// (class "threshold first" or "threshold refined") with its label on the
// track's title line, above the data, and the position axis in bp, kb or Mb
// at steps of 1, 2 or 5 times a power of ten.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <string_view>
#include <vector>

#include "reports/settings_text.hpp"
#include "results/genome_results.hpp"
#include "reports/plot_canvas.hpp"
#include "reports/plot_style.hpp"

namespace tarnevo::plot {

struct ColumnRange {
    int first;
    int last;  // included; before first when the interval lies outside the view
};

// A stretch [from, to) of a record drawn over `columns` pixel columns from x.
struct View {
    std::int64_t from = 0;
    std::int64_t to = 0;
    double x = left;
    int columns = plot::columns;

    double scale() const
    {
        return static_cast<double>(columns) / static_cast<double>(std::max<std::int64_t>(to - from, 1));
    }
    double xOf(std::int64_t position) const
    {
        return x + static_cast<double>(std::clamp(position, from, to) - from) * scale();
    }
    ColumnRange columnsOf(std::int64_t start, std::int64_t end) const;
    // Whether any of [start, end) lies in the view.
    bool shows(std::int64_t start, std::int64_t end) const { return end > from && start < to; }
};

// The whole record across the picture's tracks.
View wholeRecord(const RecordResult& record);

// The values of one track, one per pixel column; empty columns have none.
using Columns = std::vector<std::optional<double>>;

// The largest -log10 P per column of the record's windows of one phase (of
// one size, when given).
Columns windowMaxima(const GenomeResults& results, const RecordResult& record, ScanPhase phase,
                     std::optional<int> size, const View& view);

// The mean per column of one value of the G+C bins (their G+C or skew).
Columns binMeans(const RecordResult& record, const std::vector<double>& binValues, const View& view);

// A -log10 P axis from 0 to top in steps of step.
struct PScale {
    double top = 1.0;
    double step = 1.0;
};

// Two to five steps of a nice size, so the top lies within 40 % of the
// largest value (at least 1).
PScale fittedScale(double largest);


// The scales of one picture, fitted to the records it draws and shared by
// every panel and zoom of it.
struct PlotScales {
    std::set<int> sizes;      // the first phase's window sizes
    bool thresholds = false;  // a drawn panel has a cut-off line
    PScale first;
    PScale refined;
    double meanGc = 0.0;      // of the whole genome, by letters
    double gcSpread = 0.0;    // the G+C track's half height, in whole 5 % steps
    double skewSpread = 0.0;  // the skew track's, in whole 0.05 steps
    bool skew = false;        // the bins carry their skew
};
PlotScales fittedScales(const GenomeResults& results, const std::vector<std::size_t>& drawn);

// A track's own title line above it.
void trackHeading(Canvas& canvas, const View& view, std::string_view heading);

// A label right-aligned left of the track at y.
void yLabel(Canvas& canvas, const View& view, double y, std::string_view label, std::string_view extra = {});

// The outline of a track.
void frame(Canvas& canvas, const View& view, double top, double height);

// Grid lines and labels of a -log10 P axis at each step; labels too close
// for the track's height are thinned to every other one, the top kept.
void pAxis(Canvas& canvas, const View& view, double top, double height, const PScale& scale);

// The phase's cut-off on the record as a dashed line over a -log10 P track,
// its label on the track's title line; nothing when there is none.
void thresholdLine(Canvas& canvas, const GenomeResults& results, std::size_t record, ScanPhase phase,
                   const View& view, double top, double height, const PScale& scale);

// The position axis below the tracks, ticked in bp, kb or Mb.
void positionAxis(Canvas& canvas, const View& view);

}  // namespace tarnevo::plot
