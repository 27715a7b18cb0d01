#include "reports/report_html.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <tuple>
#include <vector>

#include "reports/plot_svg.hpp"
#include "reports/result_text.hpp"

namespace tarnevo {

namespace {

const char* const style = R"(
body { font-family: "DejaVu Sans", "Liberation Sans", Arial, sans-serif; font-size: 14px; color: #222;
       margin: 24px auto; max-width: 1400px; padding: 0 12px; }
h1 { font-size: 22px; } h2 { font-size: 17px; margin-top: 28px; }
table { border-collapse: collapse; }
td, th { padding: 3px 10px; border-bottom: 1px solid #e2e2e2; text-align: left; white-space: nowrap; }
.scroll { overflow-x: auto; max-width: 100%; }
td.name { max-width: 24em; overflow: hidden; text-overflow: ellipsis; }
td.number, th.number { text-align: right; font-variant-numeric: tabular-nums; }
table.summary th { font-weight: normal; color: #555; }
#islands th { cursor: pointer; user-select: none; background: #f3f3f3; white-space: nowrap; }
#islands th[aria-sort="ascending"]::after { content: " \25B2"; }
#islands th[aria-sort="descending"]::after { content: " \25BC"; }
#islands tbody tr:hover { background: #fff4e8; }
.note { color: #555; }
svg { max-width: 100%; height: auto; }
#plot svg { width: 100%; }
ul.files { columns: 2 22em; padding-left: 1.2em; }
ul.files li { white-space: nowrap; overflow: hidden; text-overflow: ellipsis; }
.zooms { display: flex; flex-wrap: wrap; gap: 12px; }
.zooms figure { margin: 0; border: 1px solid #e2e2e2; width: 540px; max-width: 100%; }
)";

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

std::string cell(std::string_view shown, std::string_view value, bool number)
{
    return std::string("<td") + (number ? " class=\"number\"" : "") + " data-value=\"" + escapeXml(value) +
           "\">" + escapeXml(shown) + "</td>";
}

// A cell of a name that may be long (a record's): on one line, cut with an
// ellipsis past its width, the whole name in its tooltip.
std::string nameCell(std::string_view name, std::string_view value)
{
    return "<td class=\"name\" title=\"" + escapeXml(name) + "\" data-value=\"" + escapeXml(value) + "\">" +
           escapeXml(name) + "</td>";
}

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
    std::sort(islands.begin(), islands.end(), [](const IslandResult* a, const IslandResult* b) {
        return std::tie(a->record, a->start) < std::tie(b->record, b->start);
    });
    std::int64_t covered = 0;
    const IslandResult* previous = nullptr;
    std::int64_t reach = 0;
    for (const IslandResult* island : islands) {
        const bool sameRecord = previous != nullptr && previous->record == island->record;
        const std::int64_t from = sameRecord ? std::max(reach, island->start) : island->start;
        if (island->end > from) covered += island->end - from;
        reach = sameRecord ? std::max(reach, island->end) : island->end;
        previous = island;
    }
    return covered;
}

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
        if (std::isnan(record.gcFraction)) continue;
        gcWeighted += record.gcFraction * static_cast<double>(record.length);
        gcLength += static_cast<double>(record.length);
    }
    std::string rows = summaryRow("records", std::to_string(results.records.size())) +
                       summaryRow("length", formatThousands(length) + " bp") +
                       summaryRow("G+C", percent(gcLength > 0 ? gcWeighted / gcLength : std::nan("")));
    for (IslandPhase phase : {IslandPhase::first, IslandPhase::refined}) {
        if (phase == IslandPhase::refined && !results.refined) {
            rows += summaryRow("refinement", "not run");
            continue;
        }
        const auto count =
            std::count_if(results.islands.begin(), results.islands.end(),
                          [phase](const IslandResult& island) { return island.phase == phase; });
        const std::int64_t covered = coveredBases(results, phase);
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
    for (const char* name : {"confidence", "tRNA/tmRNA gene", "direct repeat", "rRNA genes", "G+C deviation",
                             "support", "edges placed", "compositional edges"}) {
        const std::string_view text(name);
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
    const std::string rank = e.confidence == "high" ? "3" : e.confidence == "medium" ? "2" : e.confidence == "low" ? "1" : "0";
    std::string genes;
    if (results.transferRnaSearch == GeneSearch::off) {
        genes = "not searched";
    } else {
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
    const double support = static_cast<double>(e.scansCalling) / std::max(1, e.scans);
    const std::string placed = e.leftPlaced && e.rightPlaced ? "both" : e.leftPlaced ? "left" : e.rightPlaced ? "right" : "none";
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

// How many relatives carry and lack the island (of how many), and the share
// of its letters they align.
// Whether it holds a stretch the relatives lack: "alone" when no composition
// window called it.
std::string relativeCells(const IslandResult& island)
{
    const IslandEvidence& e = island.evidence;
    const std::string given = " of " + std::to_string(e.relativesGiven);
    const std::string comparative = !e.comparative ? "no" : island.windows == 0 ? "alone" : "yes";
    return cell(std::to_string(e.relativesWith) + given, std::to_string(e.relativesWith), true) +
           cell(std::to_string(e.relativesWithout) + given, std::to_string(e.relativesWithout), true) +
           cell(formatFixed(100.0 * e.relativesAligned, 1) + " %", formatShortest(e.relativesAligned), true) +
           cell(comparative, comparative, false);
}

std::string islandTable(const GenomeResults& results)
{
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
    if (!results.relatives.empty())
        header += "<th data-type=\"number\" class=\"number\">relatives with</th>"
                  "<th data-type=\"number\" class=\"number\">relatives without</th>"
                  "<th data-type=\"number\" class=\"number\">aligned in relatives</th>"
                  "<th data-type=\"text\">comparative</th>";
    header += "</tr>";

    std::string rows;
    for (std::size_t i = 0; i < results.islands.size(); ++i) {
        const IslandResult& island = results.islands[i];
        std::int64_t parent = -1;
        for (std::size_t j = 0; j < results.islands.size(); ++j)
            if (!island.parentFirst.empty() && results.islands[j].id == island.parentFirst)
                parent = static_cast<std::int64_t>(j);
        rows += "<tr data-id=\"" + escapeXml(island.id) + "\">" + cell(island.id, std::to_string(i), false) +
                nameCell(island.record, std::to_string(recordIndex(results, island.record))) +
                cell(phaseName(island.phase), island.phase == IslandPhase::first ? "0" : "1", false) +
                cell(formatThousands(island.start + 1), std::to_string(island.start + 1), true) +
                cell(formatThousands(island.end), std::to_string(island.end), true) +
                cell(formatThousands(island.end - island.start), std::to_string(island.end - island.start),
                     true) +
                cell(percent(island.gcFraction), formatShortest(island.gcFraction), true) +
                cell(std::to_string(island.windows), std::to_string(island.windows), true) +
                cell(formatShortest(island.bestPValue), formatShortest(island.bestPValue), true) +
                cell(island.parentFirst, parent < 0 ? "NaN" : std::to_string(parent), false) +
                (results.evidence ? evidenceCells(results, island) : std::string()) +
                (results.relatives.empty() ? std::string() : relativeCells(island)) + "</tr>\n";
    }
    return "<p class=\"note\">Positions count from 1, both ends included (as in islands.gff3; islands.bed "
           "counts "
           "from 0 and excludes the end). Click a column header to sort by it.</p>\n"
           "<div class=\"scroll\">\n<table id=\"islands\">\n<thead>" +
           header + "</thead>\n<tbody>\n" + rows + "</tbody>\n</table>\n</div>\n";
}

// A path of the results' folder as a relative address: letters, digits and
// "-._~/" as they are, every other byte percent-encoded.
std::string addressOf(std::string_view path)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string address;
    for (const char c : path) {
        const auto byte = static_cast<unsigned char>(c);
        if (std::isalnum(byte) || c == '-' || c == '.' || c == '_' || c == '~' || c == '/') {
            address += c;
        } else {
            address += '%';
            address += hex[byte >> 4];
            address += hex[byte & 15];
        }
    }
    return address;
}

// Links to every file of the results' folder: the genome's own files, then
// the record folders' files and the summary table when the results name them.
std::string fileLinks(const GenomeResults& results)
{
    const std::pair<const char*, const char*> described[] = {
        {"islands.bed", "the islands of both phases, BED (from 0, end excluded)"},
        {"islands.gff3", "the islands as GFF3 features (from 1, both ends included)"},
        {"windows.tsv", "the significant windows of both phases, a table"},
        {"windows.bedgraph", "-log10 P of the significant windows, bedGraph"},
        {"plot.svg", "the picture above"},
        {"report.html", "this page"}};
    std::string items;
    const auto item = [&](std::string_view path, std::string_view what) {
        items += "<li><a href=\"" + escapeXml(addressOf(path)) + "\">" + escapeXml(path) + "</a>" +
                 (what.empty() ? "" : " - " + escapeXml(what)) + "</li>\n";
    };
    for (const auto& [name, what] : described) item(name, what);
    for (const std::string& path : results.folderFiles) item(path, path == "summary.tsv" ? "the genome's row of the table of genomes" : "");
    return "<ul class=\"files\" id=\"files\">\n" + items + "</ul>\n";
}

// The known islands of --known, each with the called islands it overlaps.
std::string knownTable(const GenomeResults& results)
{
    std::string rows;
    for (const KnownIsland& known : results.known) {
        std::string overlapping;
        for (const IslandResult& island : results.islands)
            if (island.record == known.record && island.start < known.end && known.start < island.end)
                overlapping += (overlapping.empty() ? "" : ", ") + island.id;
        rows += "<tr class=\"known\"><td>" + escapeXml(known.name.empty() ? "-" : known.name) + "</td>" +
                nameCell(known.record, known.record) + "<td class=\"number\">" + formatThousands(known.start + 1) +
                "</td><td class=\"number\">" + formatThousands(known.end) + "</td><td class=\"number\">" +
                formatThousands(known.end - known.start) + "</td><td>" +
                escapeXml(overlapping.empty() ? "none" : overlapping) + "</td></tr>\n";
    }
    return "<p class=\"note\">" + std::to_string(results.known.size()) + " known islands of " +
           escapeXml(results.knownFile) + " on this genome's records, positions from 1 with both ends included.</p>\n" +
           (rows.empty() ? std::string()
                         : "<div class=\"scroll\">\n<table id=\"known\">\n<thead><tr><th>name</th><th>record</th>"
                           "<th class=\"number\">start</th><th class=\"number\">end</th><th class=\"number\">"
                           "length</th><th>called islands overlapping it</th></tr></thead>\n<tbody>\n" +
                               rows + "</tbody>\n</table>\n</div>\n");
}

// One small picture per island, of the best maximumZoomPanels by best P.
std::string zoomPanels(const GenomeResults& results)
{
    const std::vector<std::size_t> zoomed = zoomedIslands(results);
    if (zoomed.empty()) return "<p class=\"note\">No islands.</p>\n";
    std::string note = zoomed.size() < results.islands.size()
                           ? "The " + std::to_string(zoomed.size()) + " islands of smallest best P, of " +
                                 std::to_string(results.islands.size()) + " (at most " +
                                 std::to_string(maximumZoomPanels) + " are drawn); each with its flanks."
                           : "Each island with its flanks.";
    std::string figures;
    for (const std::size_t i : zoomed) {
        const IslandResult& island = results.islands[i];
        figures += "<figure class=\"zoom\" id=\"zoom-" + escapeXml(island.id) + "\">\n" +
                   islandZoomSvg(results, island) + "</figure>\n";
    }
    return "<p class=\"note\">" + escapeXml(note) + "</p>\n<div class=\"zooms\">\n" + figures + "</div>\n";
}

// How the results were made, as the other result files carry it in their
// "#!" lines: one row per line, the command and the inputs in monospace.
std::string provenanceBlock(const GenomeResults& results)
{
    if (!results.provenance.present()) return {};
    std::string rows;
    for (const std::string& line : provenanceLines(results.provenance)) {
        const std::size_t blank = line.find(' ');
        rows += "<tr><th>" + escapeXml(line.substr(0, blank)) + "</th><td><code>" +
                escapeXml(line.substr(blank + 1)) + "</code></td></tr>\n";
    }
    return "<h2>Provenance</h2>\n<table class=\"summary\" id=\"provenance\">\n" + rows + "</table>\n";
}

}  // namespace

std::string reportHtmlText(const GenomeResults& results)
{
    checkIslands(results, "report.html");
    const std::string title = "Genomic islands in " + results.name;
    return "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n<title>" +
           escapeXml(title) + " - tarnevo</title>\n<style>" + style + "</style>\n</head>\n<body>\n<h1>" +
           escapeXml(title) + "</h1>\n<div id=\"plot\">\n" + plotSvgElement(results) + "</div>\n" +
           "<h2>Files</h2>\n" + fileLinks(results) + "<h2>Summary</h2>\n" + summary(results) +
           "<h2>Parameters</h2>\n" + parameters(results) + "<h2>Islands</h2>\n" + islandTable(results) +
           (results.knownFile.empty() ? std::string() : "<h2>Known islands</h2>\n" + knownTable(results)) +
           "<h2>Islands up close</h2>\n" + zoomPanels(results) + provenanceBlock(results) + "<script>" + script +
           "</script>\n</body>\n</html>\n";
}

}  // namespace tarnevo
