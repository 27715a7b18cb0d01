/*
 * Builds one self-contained HTML page from a genome's results, with the CSS, the script and the
 * SVG picture inline, and writes it to a file. Small helpers each return a finished HTML fragment,
 * and reportHtmlText joins them in page order. Values are XML-escaped where a helper wraps them in
 * markup, so the joining step must not escape a fragment again. The island table ties the C++ to
 * the script: a cell carries both a display text and a data-value, and the browser sorts by the
 * data-value. Header and cell builders must therefore keep the same column order.
 */
#include "formats/report_html.hpp"

#include <algorithm>
#include <cmath>
#include <tuple>
#include <vector>

#include "core/atomic_file.hpp"
#include "formats/plot_svg.hpp"
#include "formats/result_text.hpp"

namespace tarnevo {

namespace {

// Goes into the style element unescaped. The #islands rules depend on the table id that
// islandTable writes, and the two ::after rules draw the sort arrow from the aria-sort attribute
// the script sets, so a rename has to be made in all of these places. The raw string lets the
// backslash escapes reach the browser unchanged.
const char* const style = R"(
body { font-family: "DejaVu Sans", "Liberation Sans", Arial, sans-serif; font-size: 14px; color: #222;
       margin: 24px auto; max-width: 1100px; padding: 0 12px; }
h1 { font-size: 22px; } h2 { font-size: 17px; margin-top: 28px; }
table { border-collapse: collapse; }
td, th { padding: 3px 10px; border-bottom: 1px solid #e2e2e2; text-align: left; }
td.number, th.number { text-align: right; font-variant-numeric: tabular-nums; }
table.summary th { font-weight: normal; color: #555; }
#islands th { cursor: pointer; user-select: none; background: #f3f3f3; white-space: nowrap; }
#islands th[aria-sort="ascending"]::after { content: " \25B2"; }
#islands th[aria-sort="descending"]::after { content: " \25BC"; }
#islands tbody tr:hover { background: #fff4e8; }
.note { color: #555; }
svg { max-width: 100%; height: auto; }
)";

// Clicking a header sorts ascending unless it is already ascending, so a second click reverses it.
// Ties keep their current row order in both directions, so clicking one column and then another
// sorts by the second, then by the first. A numeric key that does not parse counts as Infinity:
// last when ascending, first when descending. A URL fragment such as #click=3,3 replays clicks by
// zero-based column, here leaving the start column descending; an index past the last column is
// ignored.
const char* const script = R"(
(function () {
  var table = document.getElementById("islands");
  var headers = table.tHead.rows[0].cells;
  function key(cell, numeric) {
    var value = cell.getAttribute("data-value");
    if (!numeric) return value;
    var number = parseFloat(value);
    return isNaN(number) ? Infinity : number;
  }
  function sortBy(column) {
    var header = headers[column];
    var ascending = header.getAttribute("aria-sort") !== "ascending";
    var numeric = header.getAttribute("data-type") === "number";
    var body = table.tBodies[0];
    var rows = Array.prototype.slice.call(body.rows);
    var keyed = rows.map(function (row, i) { return { row: row, order: i, key: key(row.cells[column], numeric) }; });
    keyed.sort(function (a, b) {
      var c = a.key < b.key ? -1 : a.key > b.key ? 1 : 0;
      if (!ascending) c = -c;
      return c !== 0 ? c : a.order - b.order;
    });
    for (var i = 0; i < headers.length; i++) headers[i].removeAttribute("aria-sort");
    header.setAttribute("aria-sort", ascending ? "ascending" : "descending");
    keyed.forEach(function (k) { body.appendChild(k.row); });
  }
  for (var i = 0; i < headers.length; i++) headers[i].addEventListener("click", sortBy.bind(null, i));
  var clicks = /^#click=([0-9]+(,[0-9]+)*)$/.exec(window.location.hash);
  if (clicks) clicks[1].split(",").forEach(function (n) { if (headers[+n]) headers[+n].click(); });
})();
)";

// The sort key is separate from the shown text because parseFloat stops at the first character
// that cannot belong to a number, which would spoil grouped digits or a leading word. The number
// flag only sets the alignment; whether a column sorts numerically is decided by data-type in its
// header.
std::string cell(std::string_view shown, std::string_view value, bool number)
{
    return std::string("<td") + (number ? " class=\"number\"" : "") + " data-value=\"" + escapeXml(value) +
           "\">" + escapeXml(shown) + "</td>";
}

// Takes a fraction, so 0.25 gives "25.0 %". NaN stands for no value and becomes NA.
std::string percent(double fraction)
{
    return std::isnan(fraction) ? "NA" : formatFixed(100.0 * fraction, 1) + " %";
}

// Bases covered by the islands of one phase, overlaps counted once.
std::int64_t coveredBases(const GenomeResults& results, IslandPhase phase)
{
    std::vector<const IslandResult*> islands;
    for (const IslandResult& island : results.islands)
        if (island.phase == phase) islands.push_back(&island);
    // The sweep below needs the islands of a record side by side and ordered by start; only then
    // is one running end enough to detect overlaps.
    std::sort(islands.begin(), islands.end(), [](const IslandResult* a, const IslandResult* b) {
        return std::tie(a->record, a->start) < std::tie(b->record, b->start);
    });
    std::int64_t covered = 0;
    const IslandResult* previous = nullptr;
    std::int64_t reach = 0;
    for (const IslandResult* island : islands) {
        const bool sameRecord = previous != nullptr && previous->record == island->record;
        // Counting starts where the earlier islands of the record stopped. Islands 100-200 and
        // 150-300 add 100 and then 300 - 200 = 100, giving 200. One lying inside an earlier island
        // has its end at or before from and adds nothing.
        const std::int64_t from = sameRecord ? std::max(reach, island->start) : island->start;
        if (island->end > from) covered += island->end - from;
        // Taking the maximum keeps a short nested island from pulling the reach back, which would
        // count later bases twice. A new record starts afresh, since its positions are unrelated
        // to the previous one's.
        reach = sameRecord ? std::max(reach, island->end) : island->end;
        previous = island;
    }
    return covered;
}

// Both arguments are plain text and get escaped here, so markup passed in would show up literally.
std::string summaryRow(std::string_view name, std::string_view value)
{
    return "<tr><th>" + escapeXml(name) + "</th><td>" + escapeXml(value) + "</td></tr>\n";
}

std::string summary(const GenomeResults& results)
{
    std::int64_t length = 0;
    double gcWeighted = 0.0;
    double gcLength = 0.0;
    for (const RecordResult& record : results.records) {
        length += record.length;
        // A record without a G+C value is left out of both the sum and its divisor, so it does not
        // drag the mean towards zero, yet its length still counts in the total. Records of 1000 bp
        // at 0.4 and 3000 bp at 0.6 give 2200 / 4000, shown as 55.0 %.
        if (std::isnan(record.gcFraction)) continue;
        gcWeighted += record.gcFraction * static_cast<double>(record.length);
        gcLength += static_cast<double>(record.length);
    }
    std::string rows = summaryRow("records", std::to_string(results.records.size())) +
                       summaryRow("length", formatThousands(length) + " bp") +
                       summaryRow("G+C", percent(gcLength > 0 ? gcWeighted / gcLength : std::nan("")));
    for (IslandPhase phase : {IslandPhase::first, IslandPhase::refined}) {
        // Saying that the refinement did not run keeps it distinct from a refinement that ran and
        // found 0 islands.
        if (phase == IslandPhase::refined && !results.refined) {
            rows += summaryRow("refinement", "not run");
            continue;
        }
        const auto count =
            std::count_if(results.islands.begin(), results.islands.end(),
                          [phase](const IslandResult& island) { return island.phase == phase; });
        const std::int64_t covered = coveredBases(results, phase);
        // The share is dropped when the total length is 0, which avoids a division by zero.
        const std::string share =
            length > 0 ? " (" + percent(static_cast<double>(covered) / length) + ")" : "";
        const std::string label = phase == IslandPhase::first ? "first phase" : "refinement";
        rows += summaryRow(label + ": islands", std::to_string(count));
        rows += summaryRow(label + ": bases in islands", formatThousands(covered) + " bp" + share);
    }
    rows += summaryRow("seed", std::to_string(results.seed)) +
            summaryRow("tarnevo version", results.version) +
            summaryRow("run time", formatFixed(results.seconds, 1) + " s");
    return "<table class=\"summary\">\n" + rows + "</table>\n";
}

std::string parameters(const GenomeResults& results)
{
    if (results.parameters.empty()) return "<p class=\"note\">No parameters recorded.</p>\n";
    std::string rows;
    for (const auto& [name, value] : results.parameters) rows += summaryRow(name, value);
    return "<table class=\"summary\" id=\"parameters\">\n" + rows + "</table>\n";
}

std::string evidenceHeader()
{
    std::string header;
    // These names must stay in the order in which evidenceCells emits its cells, because the
    // script pairs header and cell by position.
    for (const char* name : {"confidence", "tRNA/tmRNA gene", "direct repeat", "rRNA genes", "G+C deviation",
                             "support", "edges placed", "compositional edges"}) {
        const std::string_view text(name);
        // Alignment and sorting are set apart: only these two columns are right-aligned, while all
        // but the gene column sort as numbers, including those that show words.
        const bool number = text == "G+C deviation" || text == "support";
        header += std::string("<th data-type=\"") + (text == "tRNA/tmRNA gene" ? "text" : "number") + "\"" +
                  (number ? " class=\"number\"" : "") + ">" + escapeXml(name) + "</th>";
    }
    return header;
}

// The evidence columns of an island; each sorts by its data-value.
std::string evidenceCells(const GenomeResults& results, const IslandResult& island)
{
    const IslandEvidence& e = island.evidence;
    // Ranks the words so that they sort by strength rather than alphabetically; any other text
    // gets 0 and comes first when ascending.
    const std::string rank = e.confidence == "high" ? "3" : e.confidence == "medium" ? "2" : e.confidence == "low" ? "1" : "0";
    std::string genes;
    if (results.transferRnaSearch == GeneSearch::off) {
        genes = "not searched";
    } else {
        // With genes on both sides the text reads "left X, right Y"; the comma appears only when a
        // left gene precedes it.
        if (!e.leftGene.empty()) genes = "left " + e.leftGene;
        if (!e.rightGene.empty()) genes += (genes.empty() ? "" : ", ") + std::string("right ") + e.rightGene;
        if (genes.empty()) genes = "none";
    }
    std::string repeat = "none";
    if (!e.repeat.empty())
        repeat = std::to_string(e.repeat.size()) + " bp " + e.repeat + " at " + formatThousands(e.repeatLeftStart + 1) +
                 " and " + formatThousands(e.repeatRightStart + 1) + (e.repeatAtGene ? ", in the gene" : "") +
                 (e.repeatMeaningful ? "" : " (expected by chance)");
    const std::string rrna = results.ribosomalRnaSearch == GeneSearch::off ? "not searched"
                             : e.rrna.empty()                                 ? "none"
                                                                              : e.rrna;
    // The divisor is at least 1, so an island with no scans gives 0 instead of dividing by zero.
    // Three calling scans of four show as "0.75 of 4".
    const double support = static_cast<double>(e.scansCalling) / std::max(1, e.scans);
    const std::string placed = e.leftPlaced && e.rightPlaced ? "both" : e.leftPlaced ? "left" : e.rightPlaced ? "right" : "none";
    // A repeat expected by chance is shown but keyed 0, so it sorts together with islands that
    // have none.
    return cell(e.confidence, rank, false) + cell(genes, genes, false) +
           cell(repeat, e.repeatMeaningful ? std::to_string(e.repeat.size()) : "0", false) +
           cell(rrna, std::to_string(e.rrnaLetters), false) +
           cell((e.gcDeviation >= 0 ? "+" : "") + formatFixed(100.0 * e.gcDeviation, 1) + " %",
                formatShortest(e.gcDeviation), true) +
           cell(formatFixed(support, 2) + " of " + std::to_string(e.scans), formatShortest(support), true) +
           cell(placed, e.leftPlaced && e.rightPlaced ? "2" : e.leftPlaced || e.rightPlaced ? "1" : "0", false) +
           cell(formatThousands(e.compositionalStart + 1) + "-" + formatThousands(e.compositionalEnd),
                std::to_string(e.compositionalStart + 1), false);
}

std::string islandTable(const GenomeResults& results)
{
    // The number flag here means alignment only. All these headers get data-type "number", so the
    // text columns need numeric keys from their cells.
    struct Column {
        const char* name;
        bool number;  // right-aligned
    };
    const Column columns[] = {{"island", false}, {"record", false},
                              {"phase", false},  {"start", true},
                              {"end", true},     {"length", true},
                              {"G+C", true},     {"windows", true},
                              {"best P", true},  {"in first-phase island", false}};
    std::string header = "<tr>";
    for (const Column& column : columns)
        header += std::string("<th data-type=\"number\"") + (column.number ? " class=\"number\"" : "") + ">" +
                  escapeXml(column.name) + "</th>";
    if (results.evidence) header += evidenceHeader();
    header += "</tr>";

    std::string rows;
    for (std::size_t i = 0; i < results.islands.size(); ++i) {
        const IslandResult& island = results.islands[i];
        // Finds the table position of the first-phase island named by parentFirst, so that the
        // last column sorts in table order and not by id text. Without a match it stays -1 and the
        // key is written as "NaN", which the script treats as Infinity.
        std::int64_t parent = -1;
        for (std::size_t j = 0; j < results.islands.size(); ++j)
            if (!island.parentFirst.empty() && results.islands[j].id == island.parentFirst)
                parent = static_cast<std::int64_t>(j);
        // The island key is the row's index, so sorting by that column restores the initial order.
        // Intervals are stored from 0 with the end excluded, so only the start gains 1: start 99
        // and end 200 show as 100 and 200, with length 101.
        rows += "<tr data-id=\"" + escapeXml(island.id) + "\">" + cell(island.id, std::to_string(i), false) +
                cell(island.record, std::to_string(recordIndex(results, island.record)), false) +
                cell(phaseName(island.phase), island.phase == IslandPhase::first ? "0" : "1", false) +
                cell(formatThousands(island.start + 1), std::to_string(island.start + 1), true) +
                cell(formatThousands(island.end), std::to_string(island.end), true) +
                cell(formatThousands(island.end - island.start), std::to_string(island.end - island.start),
                     true) +
                cell(percent(island.gcFraction), formatShortest(island.gcFraction), true) +
                cell(std::to_string(island.windows), std::to_string(island.windows), true) +
                cell(formatShortest(island.bestPValue), formatShortest(island.bestPValue), true) +
                cell(island.parentFirst, parent < 0 ? "NaN" : std::to_string(parent), false) +
                (results.evidence ? evidenceCells(results, island) : std::string()) + "</tr>\n";
    }
    return "<p class=\"note\">Positions count from 1, both ends included (as in islands.gff3; islands.bed "
           "counts "
           "from 0 and excludes the end). Click a column header to sort by it.</p>\n"
           "<table id=\"islands\">\n<thead>" +
           header + "</thead>\n<tbody>\n" + rows + "</tbody>\n</table>\n";
}

// How the results were made, as the other result files carry it in their
// "#!" lines: one row per line, the command and the inputs in monospace.
std::string provenanceBlock(const GenomeResults& results)
{
    if (!results.provenance.present()) return {};
    std::string rows;
    for (const std::string& line : provenanceLines(results.provenance)) {
        // Splits at the first blank only, so a command keeps the blanks between its arguments.
        const std::size_t blank = line.find(' ');
        rows += "<tr><th>" + escapeXml(line.substr(0, blank)) + "</th><td><code>" +
                escapeXml(line.substr(blank + 1)) + "</code></td></tr>\n";
    }
    return "<h2>Provenance</h2>\n<table class=\"summary\" id=\"provenance\">\n" + rows + "</table>\n";
}

}  // namespace

std::string reportHtmlText(const GenomeResults& results)
{
    // Runs before any text is built, so a failure thrown here leaves no partial page.
    checkIslands(results, "report.html");
    const std::string title = "Genomic islands in " + results.name;
    // The script comes last in the body because it looks up the islands table as soon as it runs.
    // That table is written even when there are no islands, so the lookup finds it.
    return "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n<title>" +
           escapeXml(title) + " - tarnevo</title>\n<style>" + style + "</style>\n</head>\n<body>\n<h1>" +
           escapeXml(title) + "</h1>\n<h2>Summary</h2>\n" + summary(results) + "<h2>Parameters</h2>\n" +
           parameters(results) + "<h2>Picture</h2>\n<div id=\"plot\">\n" + plotSvgElement(results) +
           "</div>\n<h2>Islands</h2>\n" + islandTable(results) + provenanceBlock(results) + "<script>" + script +
           "</script>\n</body>\n</html>\n";
}

void writeReportHtml(const GenomeResults& results, const std::filesystem::path& file)
{
    // The whole page is built in memory before the write begins, so an exception while building it
    // leaves the target file untouched.
    writeFileAtomically(file, reportHtmlText(results));
}

}  // namespace tarnevo
