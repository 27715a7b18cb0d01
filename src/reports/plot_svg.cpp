/*
 * Builds the SVG picture of one genome's islands and picks the records that get a panel of their
 * own. A Plot takes its record indices from plottedRecords, fits its scales to them, and then
 * writes the parts from top to bottom. The parts share one canvas: they append markup to its body
 * and move its y down, so the order of the calls is the order on the page. For a draft, the
 * records are joined into a single one, and a second Plot draws that overview at the current
 * height. The results are checked before a Plot is made, which then reads them by reference.
 */
#include "reports/plot_svg.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <set>
#include <tuple>

#include "reports/plot_axes.hpp"
#include "reports/plot_canvas.hpp"
#include "reports/plot_legend.hpp"
#include "reports/plot_style.hpp"
#include "reports/plot_tracks.hpp"
#include "reports/result_text.hpp"

namespace tarnevo {

namespace {

using namespace plot;

// A share of the genome's whole length, compared with >=: in a genome of 5,000,000 letters a
// record of exactly 150,000 still counts as large.
constexpr double smallRecordShare = 0.03;
constexpr std::size_t maximumListedRecords = 60;  // records named below the panels; the rest are counted

// The sum is kept in 64 bits, and a genome without records gives 0.
std::int64_t genomeLength(const GenomeResults& results)
{
    std::int64_t total = 0;
    for (const RecordResult& record : results.records) total += record.length;
    return total;
}

// Whether the genome is a draft: a replicon of several records (contigs).
bool isDraft(const GenomeResults& results)
{
    // The keys are views into results.replicons, which outlives the map. Counting stops at the
    // second record of a replicon: names A, B, A give true, A, B give false, and empty names are
    // passed over, so unnamed records do not make a draft.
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
    // Just the fields that the overview's title-free panel needs are copied. The relatives are
    // left out, so its islands track has no rows for them.
    GenomeResults whole;
    whole.name = results.name;
    whole.refined = results.refined;
    whole.evidence = results.evidence;
    whole.knownFile = results.knownFile;
    // The length starts at 0 and grows part by part, so inside the loop it is also the offset of
    // the current part.
    RecordResult record{"genome", 0, 0.0, {}};
    double gcLetters = 0;
    std::map<std::string_view, std::int64_t> offsets;
    for (const RecordResult& part : results.records) {
        offsets[part.name] = record.length;
        // The joined record has one bin length for its track heading, the largest among the parts.
        record.gc.binLength = std::max(record.gc.binLength, part.gc.binLength);
        for (std::size_t i = 0; i < part.gc.starts.size(); ++i) {
            record.gc.starts.push_back(record.length + part.gc.starts[i]);
            // A bin without a fraction becomes NaN, which keeps starts and fractions the same
            // length.
            record.gc.fractions.push_back(i < part.gc.fractions.size() ? part.gc.fractions[i] : std::nan(""));
        }
        // The mean is weighted by length, and a part of unknown G+C adds to neither sum: 100
        // letters at 0.4 and 300 at 0.6 give (40 + 180) / 400 = 0.55.
        if (!std::isnan(part.gcFraction)) {
            record.gcFraction += part.gcFraction * static_cast<double>(part.length);
            gcLetters += static_cast<double>(part.length);
        }
        // This comes last in the loop, for the offset and the bin starts above need the length
        // before this part is added.
        record.length += part.length;
    }
    record.gcFraction = gcLetters > 0 ? record.gcFraction / gcLetters : std::nan("");
    whole.records.push_back(std::move(record));
    // Taken by value, so the copy can be renamed, shifted and moved while the caller's results
    // stay as they were. The offset has to be read before the record is renamed.
    for (IslandResult island : results.islands) {
        const std::int64_t offset = offsets[island.record];
        island.record = "genome";
        island.start += offset;
        island.end += offset;
        whole.islands.push_back(std::move(island));
    }
    for (KnownIsland known : results.known) {
        // A known island may name a record that this genome lacks. It is dropped here, since the
        // lookup with [] below would give it offset 0 and place it on the first record.
        if (!offsets.contains(known.record)) continue;
        const std::int64_t offset = offsets[known.record];
        known.record = "genome";
        known.start += offset;
        known.end += offset;
        whole.known.push_back(std::move(known));
    }
    // Genes are shifted as the islands are: with 1000 letters before its record, a gene at 200 to
    // 275 moves to 1200 to 1275.
    for (RnaGeneResult gene : results.genes) {
        const std::int64_t offset = offsets[gene.record];
        gene.record = "genome";
        gene.start += offset;
        gene.end += offset;
        whole.genes.push_back(std::move(gene));
    }
    return whole;
}

// Islands of one record counted by phase; the zero defaults stand for a record without islands.
struct RecordIslands {
    int first = 0;
    int refined = 0;
};

// The whole picture, from the top down: the title and summary line, the
// legend, a draft's overview, a panel per drawn record, the records not
// drawn, and the parameters.
class Plot {
public:
    explicit Plot(const GenomeResults& results)
        : results_(results), drawn_(plottedRecords(results)), scales_(fittedScales(results, drawn_))
    {
    }

    // To be called once per Plot, as the canvas keeps what was drawn. The document is wrapped last
    // because it needs the finished body and height.
    std::string element(PlotFooter closing)
    {
        title();
        drawPlotLegend(canvas_, results_, scales_);
        if (isDraft(results_)) wholeGenome();
        for (std::size_t index : drawn_) panel(index);
        unplotted();
        if (closing == PlotFooter::parameters) footer();
        return svgDocument(canvas_, width, "tarnevo islands of " + results_.name, "100%");
    }

private:
    void title()
    {
        // The y of a text is its baseline, so the first line starts 30 pixels down rather than at
        // 0.
        canvas_.y = 30;
        canvas_.body +=
            text(left, canvas_.y, "Genomic islands in " + results_.name, titleFont, "font-weight=\"bold\"");
        canvas_.y += 20;
        canvas_.body += text(left, canvas_.y, summaryLine(), textFont, "fill=\"#333333\"");
        canvas_.y += 12;
    }

    std::string summaryLine() const
    {
        // Any phase other than the first is counted as refinement, so the two counts add up to the
        // number of islands.
        int first = 0;
        int refined = 0;
        for (const IslandResult& island : results_.islands)
            (island.phase == ScanPhase::first ? first : refined)++;
        std::string line = std::to_string(results_.records.size()) +
                           (results_.records.size() == 1 ? " record, " : " records, ") +
                           formatThousands(genomeLength(results_)) + " bp, mean G+C " +
                           percent(scales_.meanGc, 1) + "; first phase: " + std::to_string(first) +
                           (first == 1 ? " island" : " islands");
        if (results_.refined)
            line += "; refinement: " + std::to_string(refined) + (refined == 1 ? " island" : " islands");
        else
            line += "; no refinement";
        // The test is on the file's name and not on the list, so a file that gave no known islands
        // is still reported as 0 known.
        if (!results_.knownFile.empty()) line += "; " + std::to_string(results_.known.size()) + " known";
        return line;
    }

    // Draws the record at this position in results_.records, not at this position in drawn_. The
    // tracks stack downwards because they move canvas_.y, and the axis comes last so that it lies
    // under the lowest one.
    void panel(std::size_t index)
    {
        const RecordResult& record = results_.records[index];
        const View view = wholeRecord(record);
        canvas_.y += 12;
        canvas_.body += "<g class=\"panel\" data-record=\"" + escapeXml(record.name) + "\">\n";
        canvas_.body += text(left, canvas_.y + 13,
                             record.name + "  (" + formatThousands(record.length) + " bp, G+C " +
                                 percent(record.gcFraction, 1) + ")",
                             headingFont, "font-weight=\"bold\"");
        canvas_.y += 20;
        // Kept before the tracks move y on: the islands track needs it to run its bands up through
        // the tracks above.
        const double tracksTop = canvas_.y;
        drawGcTrack(canvas_, scales_, record, view);
        if (scales_.skew) drawSkewTrack(canvas_, scales_, record, view);
        drawWindowTrack(canvas_, results_, scales_, index, view,
                        "first phase: -log10 P of the significant windows, by window size");
        if (results_.refined)
            drawRefinedTrack(canvas_, results_, scales_, index, view,
                             "refinement: -log10 P of the significant windows");
        drawIslandTrack(canvas_, results_, record, view, tracksTop);
        positionAxis(canvas_, view);
        canvas_.body += "</g>\n";
    }

    // A draft's records end to end on one axis, in file order, with their
    // boundaries ticked: its G+C, islands and genes, drawn by a plot of the
    // genome as one record.
    void wholeGenome()
    {
        // The inner Plot holds a reference to this local, so it has to be declared first and live
        // as long. Calling wholePanel instead of element leaves out a second title and legend.
        const GenomeResults whole = asOneRecord(results_);
        Plot overview(whole);
        // The height goes in here and comes back below, so the overview sits in the flow of this
        // canvas although it is drawn on its own.
        overview.canvas_.y = canvas_.y;
        overview.wholePanel(results_);
        canvas_.body += overview.canvas_.body;
        canvas_.y = overview.canvas_.y;
    }

    // Here results_ is the joined genome and draft the original one, which still knows the
    // separate records and thus their number and boundaries.
    void wholePanel(const GenomeResults& draft)
    {
        const RecordResult& record = results_.records.front();
        const View view = wholeRecord(record);
        canvas_.y += 12;
        canvas_.body += "<g class=\"panel whole-genome\">\n";
        canvas_.body +=
            text(left, canvas_.y + 13,
                 "The whole genome: " + std::to_string(draft.records.size()) + " records end to end (" +
                     formatThousands(record.length) + " bp), their boundaries ticked",
                 headingFont, "font-weight=\"bold\"");
        canvas_.y += 20;
        const double tracksTop = canvas_.y;
        drawGcTrack(canvas_, scales_, record, view);
        drawIslandTrack(canvas_, results_, record, view, tracksTop);
        // One tick per pixel column that holds a boundary, however many records meet there.
        std::set<long> ticked;
        // The end of record r after the addition below. The last record is left out, since its end
        // is the end of the axis: lengths 100, 200 and 300 give ticks at 100 and 300. Writing r +
        // 1 < size also avoids an unsigned wrap for an empty list.
        std::int64_t offset = 0;
        for (std::size_t r = 0; r + 1 < draft.records.size(); ++r) {
            offset += draft.records[r].length;
            const double x = view.xOf(offset);
            if (!ticked.insert(std::lround(x)).second) continue;
            canvas_.body += line(x, tracksTop, x, canvas_.y + 4,
                                 "class=\"contig-boundary\" stroke=\"#9a9a9a\" stroke-width=\"0.6\"");
        }
        positionAxis(canvas_, view);
        canvas_.body += "</g>\n";
    }

    void unplotted()
    {
        const std::vector<std::size_t>& drawn = drawn_;
        // Counted once for all records, so the loop below needs one lookup per record instead of a
        // pass over the islands.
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
            // The flag covers both phases, even when the text names the first phase alone.
            listed.push_back({piece + ")", counts.first + counts.refined > 0, record.length});
        }
        // Many small records (a draft assembly of thousands of contigs) would make
        // the list, and the picture, as tall as they are many: past a cap the
        // records with islands come first, and one line counts the rest.
        std::vector<std::string> pieces;
        if (listed.size() > maximumListedRecords) {
            // A stable partition keeps the record order within both groups, so the list still
            // reads in file order.
            std::stable_partition(listed.begin(), listed.end(),
                                  [](const Listed& l) { return l.withIslands; });
            // The letters and the number of the rest have to be taken before the resize discards
            // those entries. With 200 listed records, 60 are named and 140 are summed up in the
            // closing line.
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
        // With all records drawn there is no heading and no group, and y stays where it was.
        if (pieces.empty()) return;
        canvas_.y += 16;
        canvas_.body += "<g class=\"unplotted\">\n";
        canvas_.body +=
            text(left, canvas_.y,
                 std::string(isDraft(results_) ? "Records not drawn (without islands, or past the "
                                               : "Records not drawn (shorter than 3 % of the genome and "
                                                 "without islands, or past the ") +
                     std::to_string(maximumPlotPanels) + " panels), with their islands:",
                 textFont, "font-weight=\"bold\"");
        // The height grows by 16 pixels per wrapped line, so the cap on the pieces also bounds the
        // height of this part.
        for (const std::string& line : wrap(pieces, ", ", labelFont, columns)) {
            canvas_.y += 16;
            canvas_.body += text(left, canvas_.y, line, labelFont);
        }
        canvas_.body += "</g>\n";
    }

    // Pieces are wrapped like the list above, but joined by semicolons.
    void footer()
    {
        std::vector<std::string> pieces;
        for (const auto& [name, value] : settingRows(results_)) pieces.push_back(name + " = " + value);
        pieces.push_back("seed " + std::to_string(results_.seed));
        pieces.push_back("tarnevo " + results_.version);
        pieces.push_back("run time " + formatFixed(results_.seconds, 1) + " s");
        canvas_.y += 24;
        canvas_.body += "<g class=\"parameters\">\n";
        canvas_.body += text(left, canvas_.y, "Parameters", textFont, "font-weight=\"bold\"");
        for (const std::string& line : wrap(pieces, "; ", labelFont, columns)) {
            canvas_.y += 16;
            canvas_.body += text(left, canvas_.y, line, labelFont, "fill=\"#333333\"");
        }
        canvas_.body += "</g>\n";
    }

    // Not a copy: the results must outlive the Plot.
    const GenomeResults& results_;
    std::vector<std::size_t> drawn_;  // plottedRecords
    // Has to stay declared after drawn_, because members are initialised in this order and the
    // scales are fitted to the drawn records.
    PlotScales scales_;
    Canvas canvas_;
};

}  // namespace

std::vector<std::size_t> plottedRecords(const GenomeResults& results)
{
    const double total = static_cast<double>(genomeLength(results));
    const bool draft = isDraft(results);
    // The strict comparison keeps the first of several equally long records. With no records the
    // loop does not run, and the index is not used.
    std::size_t longest = 0;
    for (std::size_t i = 0; i < results.records.size(); ++i)
        if (results.records[i].length > results.records[longest].length) longest = i;
    // Letters in islands per record: a small record that holds islands (a
    // plasmid, a contig of a draft) gets a panel of its own after the long ones.
    std::map<std::string_view, std::int64_t> islandLetters;
    // Islands of both phases are added up, so a stretch found in both counts twice: 0 to 1000 and
    // 200 to 900 give 1700.
    for (const IslandResult& island : results.islands)
        islandLetters[island.record] += island.end - island.start;
    // The key means different things for the two kinds, which works because large is compared
    // before it.
    struct Candidate {
        std::size_t index;
        bool large;
        std::int64_t key;  // length of a large record, island letters of a small one
    };
    std::vector<Candidate> candidates;
    for (std::size_t i = 0; i < results.records.size(); ++i) {
        const RecordResult& record = results.records[i];
        // A draft's contigs are drawn where they hold islands; its whole is on one axis above them.
        const bool large =
            !draft && (i == longest || static_cast<double>(record.length) >= smallRecordShare * total);
        // A small record without islands has no entry here and does not become a candidate, which
        // leaves it to the list below the panels.
        const auto found = islandLetters.find(record.name);
        if (large)
            candidates.push_back({i, true, record.length});
        else if (found != islandLetters.end())
            candidates.push_back({i, false, found->second});
    }
    // Outside a draft the longest record goes to the front, so the cut below cannot drop it.
    // Comparing it with itself gives false, as a sort order requires.
    std::stable_sort(candidates.begin(), candidates.end(), [&](const Candidate& a, const Candidate& b) {
        if (!draft && (a.index == longest || b.index == longest))
            return a.index == longest && b.index != longest;
        // Swapped to sort downwards: large records by length, then small ones by island letters.
        // Small records with 9,000 and 30,000 letters come out as 30,000, then 9,000; equal ones
        // keep their record order.
        return std::tie(a.large, a.key) > std::tie(b.large, b.key);
    });
    // The cut relies on the ranking, so it has to happen before the indices are sorted back into
    // record order.
    if (candidates.size() > maximumPlotPanels) candidates.resize(maximumPlotPanels);
    std::vector<std::size_t> drawn;
    for (const Candidate& candidate : candidates) drawn.push_back(candidate.index);
    std::sort(drawn.begin(), drawn.end());
    return drawn;
}

// The checks come before any drawing. The temporary Plot lives until the end of the return
// expression, and the string it gives is independent of it.
std::string plotSvgElement(const GenomeResults& results, PlotFooter closing)
{
    checkIslands(results, "plot.svg");
    checkWindows(results, "plot.svg");
    return Plot(results).element(closing);
}

// The XML declaration has to be the very first text of a document, so it is put before the element
// and not left to the callers that inline it.
std::string plotSvgText(const GenomeResults& results)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + plotSvgElement(results, PlotFooter::parameters);
}

}  // namespace tarnevo
