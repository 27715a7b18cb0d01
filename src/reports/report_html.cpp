/*
 * Builds the whole report page as one string of HTML: reportHtmlText joins the sections in page
 * order, and each comes from a helper that reads the results and returns finished markup. The
 * island table is driven by data: islandColumns lists the columns that suit the results, each with
 * a function giving an IslandCell, and islandTable calls these for every island to fill a line and
 * a row of details. Cell values travel as plain text and are escaped when the markup is put
 * together. The embedded script sorts that table in the browser by its data-value keys, so markup,
 * style and script share ids, classes and attributes that must change together.
 */
#include "reports/report_html.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <functional>
#include <tuple>
#include <vector>

#include "reports/plot_svg.hpp"
#include "reports/result_text.hpp"
#include "reports/settings_text.hpp"

namespace tarnevo {

namespace {

// Goes into the page's style element as it stands. The selectors rely on the ids and classes
// written by the functions below, and on each details row coming straight after its island's row:
// the hover rule colours both through the "+" neighbour selector.
const char* const style = R"(
body { font-family: "DejaVu Sans", "Liberation Sans", Arial, sans-serif; font-size: 14px; color: #222;
       margin: 24px auto; max-width: 1400px; padding: 0 12px; }
h1 { font-size: 22px; } h2 { font-size: 17px; margin-top: 28px; }
table { border-collapse: collapse; }
td, th { padding: 3px 8px; border-bottom: 1px solid #e2e2e2; text-align: left; white-space: nowrap; }
.scroll { overflow-x: auto; max-width: 100%; }
td.name .cut { display: inline-block; max-width: 12em; overflow: hidden; text-overflow: ellipsis;
               vertical-align: bottom; }
td.text { white-space: normal; overflow-wrap: anywhere; min-width: 8em; max-width: 16em; }
#islands tr.island td { border-bottom: none; }
#islands tr.details td { white-space: normal; overflow-wrap: anywhere; color: #555; font-size: 13px;
                         padding-bottom: 6px; }
#islands .fact { display: inline-block; margin-right: 1.2em; }
#islands .fact .label { color: #888; }
td.number, th.number { text-align: right; font-variant-numeric: tabular-nums; }
table.summary th { font-weight: normal; color: #555; }
#islands th { cursor: pointer; user-select: none; background: #f3f3f3; white-space: nowrap; }
#islands th[aria-sort="ascending"]::after { content: " \25B2"; }
#islands th[aria-sort="descending"]::after { content: " \25BC"; }
#islands tbody tr.island:hover, #islands tbody tr.island:hover + tr.details { background: #fff4e8; }
.note { color: #555; }
svg { max-width: 100%; height: auto; }
#plot svg { width: 100%; }
ul.files { columns: 2 22em; padding-left: 1.2em; }
ul.files li { white-space: nowrap; overflow: hidden; text-overflow: ellipsis; }
.zooms { display: flex; flex-wrap: wrap; gap: 12px; }
.zooms figure { margin: 0; border: 1px solid #e2e2e2; width: 540px; max-width: 100%; }
)";

// Sorts whole islands: a row with data-id takes the details row after it along. A click sorts
// ascending, or descending if the column was ascending already. Ties keep the order the rows had,
// so an earlier sort survives as the second key. A key that is no number counts as Infinity, last
// when ascending. An address ending in "#click=1,5" clicks those headers in turn, counted from 0:
// first by record, then by best P.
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
    var rows = Array.prototype.filter.call(body.rows, function (row) { return row.hasAttribute("data-id"); });
    var keyed = rows.map(function (row, i) {
      var details = row.nextElementSibling && !row.nextElementSibling.hasAttribute("data-id") ? row.nextElementSibling : null;
      return { row: row, details: details, order: i, key: key(row.cells[column], numeric) };
    });
    keyed.sort(function (a, b) {
      var c = a.key < b.key ? -1 : a.key > b.key ? 1 : 0;
      if (!ascending) c = -c;
      return c !== 0 ? c : a.order - b.order;
    });
    for (var i = 0; i < headers.length; i++) headers[i].removeAttribute("aria-sort");
    header.setAttribute("aria-sort", ascending ? "ascending" : "descending");
    keyed.forEach(function (k) { body.appendChild(k.row); if (k.details) body.appendChild(k.details); });
  }
  for (var i = 0; i < headers.length; i++) headers[i].addEventListener("click", sortBy.bind(null, i));
  var clicks = /^#click=([0-9]+(,[0-9]+)*)$/.exec(window.location.hash);
  if (clicks) clicks[1].split(",").forEach(function (n) { if (headers[+n]) headers[+n].click(); });
})();
)";

// A cell of a name that may be long (a record's): on one line, cut with an
// ellipsis past its width, the whole name in its tooltip.
std::string nameCell(std::string_view name, std::string_view value)
{
    // The value is the sort key and may differ from the name: the island table passes the record's
    // index, the known islands' table the name itself.
    return "<td class=\"name\" title=\"" + escapeXml(name) + "\" data-value=\"" + escapeXml(value) +
           "\"><span class=\"cut\">" + escapeXml(name) + "</span></td>";
}

std::string percent(double fraction)
{
    // The fraction runs from 0 to 1, so 0.421 reads "42.1 %". NaN stands for an unknown share and
    // reads "NA".
    return std::isnan(fraction) ? "NA" : formatFixed(100.0 * fraction, 1) + " %";
}

// Bases covered by the islands of one phase, overlaps counted once.
std::int64_t coveredBases(const GenomeResults& results, ScanPhase phase)
{
    std::vector<const IslandResult*> islands;
    for (const IslandResult& island : results.islands)
        if (island.phase == phase) islands.push_back(&island);
    // The sweep below needs the islands of a record side by side and by rising start, so that one
    // running end is enough to find overlaps.
    std::sort(islands.begin(), islands.end(), [](const IslandResult* a, const IslandResult* b) {
        return std::tie(a->record, a->start) < std::tie(b->record, b->start);
    });
    std::int64_t covered = 0;
    const IslandResult* previous = nullptr;
    // The furthest end seen so far on the current record; bases before it are counted already.
    std::int64_t reach = 0;
    for (const IslandResult* island : islands) {
        const bool sameRecord = previous != nullptr && previous->record == island->record;
        // Only the part beyond reach is new. Islands 100-500 and 300-700 (end excluded) add 400
        // and then 200, 600 in all; one at 200-300 between them adds nothing, as its end is not
        // past 500.
        const std::int64_t from = sameRecord ? std::max(reach, island->start) : island->start;
        if (island->end > from) covered += island->end - from;
        // The maximum matters when an island lies inside an earlier one: its smaller end must not
        // pull reach back, or the next island would count bases twice. A new record starts afresh.
        reach = sameRecord ? std::max(reach, island->end) : island->end;
        previous = island;
    }
    return covered;
}

std::string summaryRow(std::string_view name, std::string_view value)
{
    // Escapes both texts, so callers pass plain text and no markup.
    return "<tr><th>" + escapeXml(name) + "</th><td>" + escapeXml(value) + "</td></tr>\n";
}

// The totals over all records, then the island count and covered bases per phase, then the facts
// of the run. Without a refinement, its two rows give way to a single "not run".
std::string summary(const GenomeResults& results)
{
    std::int64_t length = 0;
    double gcWeighted = 0.0;
    double gcLength = 0.0;
    for (const RecordResult& record : results.records) {
        length += record.length;
        // A record of unknown G+C still counts in the total length, but stays out of both sums of
        // the mean; a single NaN would otherwise spread to the whole genome's figure.
        if (std::isnan(record.gcFraction)) continue;
        // Weighted by length: 3,000 bp at 0.40 and 1,000 bp at 0.60 give 0.45, not 0.50.
        gcWeighted += record.gcFraction * static_cast<double>(record.length);
        gcLength += static_cast<double>(record.length);
    }
    // When no record has a known G+C, gcLength stays 0 and NaN is passed on instead of dividing by
    // it, so the row reads "NA".
    std::string rows = summaryRow("records", std::to_string(results.records.size())) +
                       summaryRow("length", formatThousands(length) + " bp") +
                       summaryRow("G+C", percent(gcLength > 0 ? gcWeighted / gcLength : std::nan("")));
    for (ScanPhase phase : {ScanPhase::first, ScanPhase::refinement}) {
        if (phase == ScanPhase::refinement && !results.refined) {
            rows += summaryRow("refinement", "not run");
            continue;
        }
        const auto count =
            std::count_if(results.islands.begin(), results.islands.end(),
                          [phase](const IslandResult& island) { return island.phase == phase; });
        const std::int64_t covered = coveredBases(results, phase);
        // The share is left out when the records have no length, which would be a division by
        // zero.
        const std::string share =
            length > 0 ? " (" + percent(static_cast<double>(covered) / length) + ")" : "";
        const std::string label = phase == ScanPhase::first ? "first phase" : "refinement";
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
    const std::vector<SettingRow> settings = settingRows(results);
    if (settings.empty()) return "<p class=\"note\">No parameters recorded.</p>\n";
    std::string rows;
    for (const auto& [name, value] : settings) rows += summaryRow(name, value);
    return "<table class=\"summary\" id=\"parameters\">\n" + rows + "</table>\n";
}

// A cell of the island table: the text shown and the key it sorts by.
struct IslandCell {
    // Plain text, escaped when the table is written.
    std::string shown;
    // Goes into data-value for a column on the line, where the script reads it as a number unless
    // the header's data-type is "text". For a column among the details the key is not written.
    std::string key;
};

// Where a column of the island table goes: on the island's line, where it
// sorts by a click on its header, or on the line below, among the details.
enum class ColumnPlace { line, details };

// A column of the island table. The columns that matter most come first on
// the line; the rest are the details below it, so that the table fits the
// width of a page. A column is one entry of islandColumns.
struct IslandColumn {
    std::string header;
    bool number = false;  // right-aligned, tabular figures
    bool wraps = false;   // a text that may take two lines
    ColumnPlace place = ColumnPlace::line;
    // Gives the cell of one island; index is the island's place in results.islands. The results
    // come in with each call, so the functions need not capture them.
    std::function<IslandCell(const GenomeResults&, const IslandResult&, std::size_t index)> cell;
};

std::string rankOf(const std::string& confidence)
{
    // Turns the class into a number the script can sort by. Anything but the three words, an empty
    // class included, gets 0 and so comes before "low".
    return confidence == "high" ? "3" : confidence == "medium" ? "2" : confidence == "low" ? "1" : "0";
}

// The mobility genes of an island, in words; it sorts by their number.
IslandCell mobilityCell(const GenomeResults& results, const IslandEvidence& e)
{
    // The key -1 keeps "not searched" apart from a search that found nothing, whose key is 0.
    if (results.mobilitySearch == GeneSearch::off) return {"not searched", "-1"};
    const int count = e.mobilityInside + e.mobilityFlanks;
    if (count == 0) return {"none", "0"};
    std::string families = e.mobilityFamilies;
    // Puts a blank after each comma so that the text can wrap. The search goes on at + 2, past the
    // comma and its new blank: "a,b,c" becomes "a, b,c" and then "a, b, c".
    for (std::size_t at = families.find(','); at != std::string::npos; at = families.find(',', at + 2))
        families.replace(at, 1, ", ");
    std::string text = std::to_string(e.mobilityInside) + " inside, " + std::to_string(e.mobilityFlanks) +
                       " within " + formatThousands(results.mobilityFlank) + " bp: " + families;
    // Distance 0 gets its own wording, in place of "0 bp from an edge".
    if (e.integraseAtEdge)
        text += e.integraseEdgeDistance == 0
                    ? "; an integrase at an edge"
                    : "; an integrase " + formatThousands(e.integraseEdgeDistance) + " bp from an edge";
    return {text, std::to_string(count)};
}

std::string transferGenes(const GenomeResults& results, const IslandEvidence& e)
{
    if (results.transferRnaSearch == GeneSearch::off) return "not searched";
    std::string genes;
    if (!e.leftGene.empty()) genes = "left " + e.leftGene;
    // The comma is added only when a left gene is there already. The explicit std::string is
    // needed because two character pointers cannot be added.
    if (!e.rightGene.empty()) genes += (genes.empty() ? "" : ", ") + std::string("right ") + e.rightGene;
    return genes.empty() ? "none" : genes;
}

std::string repeatText(const IslandEvidence& e)
{
    if (e.repeat.empty()) return "none";
    // The starts count from 0 and are shown from 1. A repeat that is not meaningful is still
    // described, with the remark that chance explains it.
    return std::to_string(e.repeat.size()) + " bp " + e.repeat + " at " + formatThousands(e.repeatLeftStart + 1) +
           " and " + formatThousands(e.repeatRightStart + 1) + (e.repeatAtGene ? ", in the gene" : "") +
           (e.repeatMeaningful ? "" : " (expected by chance)");
}

// The comparison with the relatives, among the details: how many relatives
// carry and lack the island (of how many), the share of its letters they
// align, and whether it holds a stretch the relatives lack ("alone" when no
// composition window called it).
void addRelativeColumns(std::vector<IslandColumn>& columns)
{
    using Place = ColumnPlace;
    // Shows for example "3 of 5" and sorts by the 3. The column functions below capture it by
    // copy, because they are called after this function has returned.
    const auto ofGiven = [](int count, const IslandEvidence& e) {
        return IslandCell{std::to_string(count) + " of " + std::to_string(e.relativesGiven), std::to_string(count)};
    };
    columns.push_back({"relatives with", true, false, Place::details,
                       [ofGiven](const GenomeResults&, const IslandResult& island, std::size_t) {
                           return ofGiven(island.evidence.relativesWith, island.evidence);
                       }});
    columns.push_back({"carried by", false, false, Place::details,
                       [](const GenomeResults& r, const IslandResult& island, std::size_t) {
                           std::string names;
                           // The relatives are numbered from 1, so number 1 is r.relatives[0].
                           // Each number must lie between 1 and the count of relatives, as the
                           // lookup does not check it.
                           for (const int number : island.evidence.relativesCarrying)
                               names += (names.empty() ? "" : ", ") +
                                        r.relatives[static_cast<std::size_t>(number) - 1].name;
                           if (names.empty()) names = "none";
                           return IslandCell{names, names};
                       }});
    columns.push_back({"relatives without", true, false, Place::details,
                       [ofGiven](const GenomeResults&, const IslandResult& island, std::size_t) {
                           return ofGiven(island.evidence.relativesWithout, island.evidence);
                       }});
    columns.push_back({"aligned in relatives", true, false, Place::details,
                       [](const GenomeResults&, const IslandResult& island, std::size_t) {
                           const double aligned = island.evidence.relativesAligned;
                           return IslandCell{formatFixed(100.0 * aligned, 1) + " %", formatShortest(aligned)};
                       }});
    columns.push_back({"comparative", false, false, Place::details,
                       [](const GenomeResults&, const IslandResult& island, std::size_t) {
                           // The order of the tests matters: an island without the comparative
                           // mark reads "no" whatever its windows, and only a marked one with no
                           // windows at all reads "alone".
                           const std::string comparative = !island.evidence.comparative ? "no"
                                                           : island.windows == 0        ? "alone"
                                                                                        : "yes";
                           return IslandCell{comparative, comparative};
                       }});
}

// The columns of the island table, in order; the evidence's only when the
// islands carry it.
std::vector<IslandColumn> islandColumns(const GenomeResults& results)
{
    using Place = ColumnPlace;
    // These six come first whatever the results hold. The order of the list is the order on the
    // page, and the script's "#click=" counts the line's columns by it, so a column put in between
    // shifts the numbers after it.
    std::vector<IslandColumn> columns = {
        {"island", false, false, Place::line,
         [](const GenomeResults&, const IslandResult& island, std::size_t i) {
             // Sorts by position in the results, so a click on this header brings back the
             // original order whatever the ids look like.
             return IslandCell{island.id, std::to_string(i)};
         }},
        {"record", false, false, Place::line,
         [](const GenomeResults& r, const IslandResult& island, std::size_t) {
             // Sorts by the record's place in the genome rather than by its name as text.
             return IslandCell{island.record, std::to_string(recordIndex(r, island.record))};
         }},
        {"start", true, false, Place::line,
         [](const GenomeResults&, const IslandResult& island, std::size_t) {
             // Positions are stored from 0 with the end excluded. Only the start needs 1 added: a
             // stored 99 to 200 is shown as 100 to 200, and its length is 200 - 99 = 101.
             return IslandCell{formatThousands(island.start + 1), std::to_string(island.start + 1)};
         }},
        {"end", true, false, Place::line,
         [](const GenomeResults&, const IslandResult& island, std::size_t) {
             return IslandCell{formatThousands(island.end), std::to_string(island.end)};
         }},
        {"length", true, false, Place::line,
         [](const GenomeResults&, const IslandResult& island, std::size_t) {
             // The key is the bare digits: parseFloat in the script would stop at a separator in
             // the shown text.
             return IslandCell{formatThousands(island.end - island.start), std::to_string(island.end - island.start)};
         }},
        {"best P", true, false, Place::line,
         [](const GenomeResults&, const IslandResult& island, std::size_t) {
             return IslandCell{formatShortest(island.bestPValue), formatShortest(island.bestPValue)};
         }},
    };
    if (results.evidence) {
        columns.push_back({"confidence", false, false, Place::line,
                           [](const GenomeResults&, const IslandResult& island, std::size_t) {
                               return IslandCell{island.evidence.confidence, rankOf(island.evidence.confidence)};
                           }});
        columns.push_back({"support", true, false, Place::line,
                           [](const GenomeResults&, const IslandResult& island, std::size_t) {
                               const IslandEvidence& e = island.evidence;
                               // The cast keeps the division from being one of integers, and the
                               // maximum keeps it from dividing by zero when no scans are
                               // recorded. An island called in 3 of 4 scans reads "0.75 of 4".
                               const double support = static_cast<double>(e.scansCalling) / std::max(1, e.scans);
                               return IslandCell{formatFixed(support, 2) + " of " + std::to_string(e.scans),
                                                 formatShortest(support)};
                           }});
        columns.push_back({"tRNA/tmRNA gene", false, true, Place::line,
                           [](const GenomeResults& r, const IslandResult& island, std::size_t) {
                               const std::string genes = transferGenes(r, island.evidence);
                               // The one column on the line whose key is words. islandTable knows
                               // it by its header and marks it as text, so a new name must be
                               // changed there too.
                               return IslandCell{genes, genes};
                           }});
        columns.push_back({"rRNA genes", false, true, Place::line,
                           [](const GenomeResults& r, const IslandResult& island, std::size_t) {
                               const IslandEvidence& e = island.evidence;
                               const std::string rrna = r.ribosomalRnaSearch == GeneSearch::off ? "not searched"
                                                        : e.rrna.empty()                         ? "none"
                                                                                                 : e.rrna;
                               // Shows the genes but sorts by rrnaLetters, a number, as the
                               // header's data-type asks.
                               return IslandCell{rrna, std::to_string(e.rrnaLetters)};
                           }});
        // Asking for the genes and searching for them are two settings: when asked for but not
        // searched, the column is there and reads "not searched".
        if (results.mobilityAsked)
            columns.push_back({"mobility genes", false, true, Place::line,
                               [](const GenomeResults& r, const IslandResult& island, std::size_t) {
                                   return mobilityCell(r, island.evidence);
                               }});
    }
    // Depends on scoredCalls alone, not on the evidence setting, and so stands outside the block
    // above.
    if (results.scoredCalls)
        columns.push_back({"island score", true, false, Place::details,
                           [](const GenomeResults&, const IslandResult& island, std::size_t) {
                               return IslandCell{std::to_string(island.evidence.score),
                                                 std::to_string(island.evidence.score)};
                           }});
    columns.push_back({"phase", false, false, Place::details,
                       [](const GenomeResults&, const IslandResult& island, std::size_t) {
                           return IslandCell{std::string(phaseName(island.phase)), island.phase == ScanPhase::first ? "0" : "1"};
                       }});
    columns.push_back({"G+C", true, false, Place::details,
                       [](const GenomeResults&, const IslandResult& island, std::size_t) {
                           return IslandCell{percent(island.gcFraction), formatShortest(island.gcFraction)};
                       }});
    columns.push_back({"windows", true, false, Place::details,
                       [](const GenomeResults&, const IslandResult& island, std::size_t) {
                           return IslandCell{std::to_string(island.windows), std::to_string(island.windows)};
                       }});
    columns.push_back({"in first-phase island", false, false, Place::details,
                       [](const GenomeResults&, const IslandResult& island, std::size_t) {
                           // An empty parent is shown as a dash, so that the label in the details
                           // is not left without a value.
                           return IslandCell{island.parentFirst.empty() ? "-" : island.parentFirst, island.parentFirst};
                       }});
    if (results.evidence) {
        columns.push_back({"G+C deviation", true, false, Place::details,
                           [](const GenomeResults&, const IslandResult& island, std::size_t) {
                               const double deviation = island.evidence.gcDeviation;
                               // Negative numbers bring their own sign, so only the plus is added:
                               // 0.052 reads "+5.2 %". Zero also gets a plus.
                               return IslandCell{(deviation >= 0 ? "+" : "") + formatFixed(100.0 * deviation, 1) + " %",
                                                 formatShortest(deviation)};
                           }});
        columns.push_back({"direct repeat", false, true, Place::details,
                           [](const GenomeResults&, const IslandResult& island, std::size_t) {
                               const IslandEvidence& e = island.evidence;
                               // A repeat expected by chance is shown but gets the key 0, the same
                               // as having none.
                               return IslandCell{repeatText(e), e.repeatMeaningful ? std::to_string(e.repeat.size()) : "0"};
                           }});
        columns.push_back({"contig end", false, false, Place::details,
                           [](const GenomeResults& r, const IslandResult& island, std::size_t) {
                               const ContigEdge edge = contigEdgeOf(r, island);
                               const std::string text = edge == ContigEdge::whole ? "covers its whole record"
                                                        : edge == ContigEdge::end ? "reaches its record's end"
                                                                                  : "no";
                               return IslandCell{text, std::to_string(static_cast<int>(edge))};
                           }});
        columns.push_back({"edges placed", false, false, Place::details,
                           [](const GenomeResults&, const IslandResult& island, std::size_t) {
                               const IslandEvidence& e = island.evidence;
                               // "both" has to be tested first, or an island with two placed edges
                               // would read "left".
                               const std::string placed = e.leftPlaced && e.rightPlaced ? "both"
                                                          : e.leftPlaced                ? "left"
                                                          : e.rightPlaced               ? "right"
                                                                                        : "none";
                               return IslandCell{placed, placed};
                           }});
        columns.push_back({"compositional edges", false, false, Place::details,
                           [](const GenomeResults&, const IslandResult& island, std::size_t) {
                               const IslandEvidence& e = island.evidence;
                               // Shown as the positions elsewhere in the table: the start from 1,
                               // the end as stored.
                               return IslandCell{formatThousands(e.compositionalStart + 1) + "-" +
                                                     formatThousands(e.compositionalEnd),
                                                 std::to_string(e.compositionalStart + 1)};
                           }});
    }
    if (!results.relatives.empty()) addRelativeColumns(columns);
    return columns;
}

std::string cellOf(const IslandColumn& column, const IslandCell& value)
{
    // The record column is known by its header text; under another name it would lose the cut with
    // an ellipsis and the tooltip.
    if (column.header == "record") return nameCell(value.shown, value.key);
    // A cell gets one class at most, and number wins over wraps.
    const std::string classes = column.number ? "number" : column.wraps ? "text" : "";
    const std::string attributes = classes.empty() ? "" : " class=\"" + classes + "\"";
    return "<td" + attributes + " data-value=\"" + escapeXml(value.key) + "\">" + escapeXml(value.shown) + "</td>";
}

// The table of the islands: one line per island with the columns that
// matter, each sorting the table by a click on its header, and below it a
// line of its details.
std::string islandTable(const GenomeResults& results)
{
    const std::vector<IslandColumn> columns = islandColumns(results);
    std::string header = "<tr>";
    // Counts the columns on the line, so that the details cell can span them all.
    std::size_t onLine = 0;
    for (const IslandColumn& column : columns) {
        if (column.place != ColumnPlace::line) continue;
        ++onLine;
        // Every column on the line but this one has numeric keys, even those that show words, such
        // as confidence. A new column of text keys must be added to this test, or the script would
        // read its keys as Infinity and leave the rows as they were.
        header += std::string("<th data-type=\"") + (column.header == "tRNA/tmRNA gene" ? "text" : "number") + "\"" +
                  (column.number ? " class=\"number\"" : "") + ">" + escapeXml(column.header) + "</th>";
    }
    header += "</tr>";

    std::string rows;
    for (std::size_t i = 0; i < results.islands.size(); ++i) {
        const IslandResult& island = results.islands[i];
        std::string line, details;
        for (const IslandColumn& column : columns) {
            const IslandCell value = column.cell(results, island, i);
            // Cells of the details become label and value pairs in one running text. Their keys
            // are dropped, since only the columns on the line can be sorted.
            if (column.place == ColumnPlace::line)
                line += cellOf(column, value);
            else
                details += "<span class=\"fact\"><span class=\"label\">" + escapeXml(column.header) + "</span> " +
                           escapeXml(value.shown) + "</span> ";
        }
        // The script knows an island's row by data-id. The details row below carries data-of
        // instead, and must follow directly to be moved along with it.
        rows += "<tr class=\"island\" data-id=\"" + escapeXml(island.id) + "\">" + line + "</tr>\n";
        if (!details.empty()) {
            // Drops the blank after the last pair. The test above matters, as pop_back on an empty
            // string is undefined.
            details.pop_back();
            rows += "<tr class=\"details\" data-of=\"" + escapeXml(island.id) + "\"><td colspan=\"" + std::to_string(onLine) + "\">" + details +
                    "</td></tr>\n";
        }
    }
    // The table is written even when there are no islands, because the script looks up its head
    // without checking that it exists.
    return "<p class=\"note\">Positions count from 1, both ends included (as in islands.gff3; islands.bed "
           "counts from 0 and excludes the end). Below each island, its details. Click a column header to sort "
           "by it.</p>\n"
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
        // A plain char may be negative, which std::isalnum does not accept and which would make
        // the shift below give a wrong index into hex.
        const auto byte = static_cast<unsigned char>(c);
        if (std::isalnum(byte) || c == '-' || c == '.' || c == '_' || c == '~' || c == '/') {
            address += c;
        } else {
            address += '%';
            // The high four bits and then the low four: a blank, 0x20, becomes "%20", and "#",
            // 0x23, becomes "%23".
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
    // islands-first.bed is listed only when both phases ran; otherwise its entry is skipped in the
    // loop below.
    const bool firstBed = results.refined && results.firstPhaseScanned;
    // Written out by hand: another file of the genome appears on the page only if it gets an entry
    // here or comes in folderFiles.
    const std::pair<const char*, const char*> described[] = {
        {"islands.bed", results.refined ? "the final calls, the refined islands, BED (from 0, end excluded)"
                                        : "the islands, BED (from 0, end excluded)"},
        {"islands-first.bed", "the first-phase islands, BED"},
        {"islands.gff3", "the islands as GFF3 features (from 1, both ends included)"},
        {"windows.tsv", "the significant windows of both phases, a table"},
        {"windows.bedgraph", "-log10 P of the significant windows, bedGraph"},
        {"plot.svg", "the picture above"},
        {"report.html", "this page"}};
    std::string items;
    const auto item = [&](std::string_view path, std::string_view what) {
        // The path is used twice: percent-encoded for the link, and as it is for the reader. An
        // empty description also drops the dash.
        items += "<li><a href=\"" + escapeXml(addressOf(path)) + "\">" + escapeXml(path) + "</a>" +
                 (what.empty() ? "" : " - " + escapeXml(what)) + "</li>\n";
    };
    for (const auto& [name, what] : described)
        if (std::string_view(name) != "islands-first.bed" || firstBed) item(name, what);
    for (const std::string& path : results.folderFiles) item(path, path == "summary.tsv" ? "the genome's row of the table of genomes" : "");
    return "<ul class=\"files\" id=\"files\">\n" + items + "</ul>\n";
}

// The known islands of --known, each with the called islands it overlaps.
std::string knownTable(const GenomeResults& results)
{
    std::string rows;
    for (const KnownIsland& known : results.known) {
        std::string overlapping;
        // Ends are excluded, so both comparisons are strict: an island ending at 500 and a known
        // one starting at 500 share no base and do not overlap. Islands of both phases are tested,
        // so a first-phase island and the refined one on the same place can both be named.
        for (const IslandResult& island : results.islands)
            if (island.record == known.record && island.start < known.end && known.start < island.end)
                overlapping += (overlapping.empty() ? "" : ", ") + island.id;
        rows += "<tr class=\"known\"><td>" + escapeXml(known.name.empty() ? "-" : known.name) + "</td>" +
                nameCell(known.record, known.record) + "<td class=\"number\">" + formatThousands(known.start + 1) +
                "</td><td class=\"number\">" + formatThousands(known.end) + "</td><td class=\"number\">" +
                formatThousands(known.end - known.start) + "</td><td>" +
                escapeXml(overlapping.empty() ? "none" : overlapping) + "</td></tr>\n";
    }
    // The count and the file's name stay even when none of the known islands lies on this genome;
    // only the table is left out.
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
    // Fewer panels than islands means that the cap cut some, and the note then says which were
    // kept and how many there are.
    std::string note = zoomed.size() < results.islands.size()
                           ? "The " + std::to_string(zoomed.size()) + " islands of smallest best P, of " +
                                 std::to_string(results.islands.size()) + " (at most " +
                                 std::to_string(maximumZoomPanels) + " are drawn); each with its flanks."
                           : "Each island with its flanks.";
    std::string figures;
    for (const std::size_t i : zoomed) {
        const IslandResult& island = results.islands[i];
        // The drawing goes in unescaped because it is markup itself; the id in the attribute is
        // text and is escaped.
        figures += "<figure class=\"zoom\" id=\"zoom-" + escapeXml(island.id) + "\">\n" +
                   islandZoomSvg(results, island) + "</figure>\n";
    }
    return "<p class=\"note\">" + escapeXml(note) + "</p>\n<div class=\"zooms\">\n" + figures + "</div>\n";
}

// How the results were made, as the other result files carry it in their
// "#!" lines: one row per line, the command and the inputs in monospace.
std::string provenanceBlock(const GenomeResults& results)
{
    // The heading is part of this block, so an empty string leaves out the whole section and not
    // just its rows.
    if (!results.provenance.present()) return {};
    std::string rows;
    for (const std::string& line : provenanceLines(results.provenance)) {
        // Only the first blank parts the label from its value; later ones, as in a command with
        // arguments, stay in the value.
        const std::size_t blank = line.find(' ');
        rows += "<tr><th>" + escapeXml(line.substr(0, blank)) + "</th><td><code>" +
                escapeXml(line.substr(blank + 1)) + "</code></td></tr>\n";
    }
    return "<h2>Provenance</h2>\n<table class=\"summary\" id=\"provenance\">\n" + rows + "</table>\n";
}

}  // namespace

// Joins the page in reading order, after checkIslands has been given the results. The known
// islands' section depends on whether a file was named, not on whether any of its islands lie
// here. The style, the script and the drawings go in as they stand, while the title is escaped.
// The script comes last because it runs as soon as it is read and needs the island table to be in
// the page by then.
std::string reportHtmlText(const GenomeResults& results)
{
    checkIslands(results, "report.html");
    const std::string title = "Genomic islands in " + results.name;
    return "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n<title>" +
           escapeXml(title) + " - tarnevo</title>\n<style>" + style + "</style>\n</head>\n<body>\n<h1>" +
           escapeXml(title) + "</h1>\n<div id=\"plot\">\n" + plotSvgElement(results, PlotFooter::none) + "</div>\n" +
           "<h2>Files</h2>\n" + fileLinks(results) + "<h2>Summary</h2>\n" + summary(results) +
           "<h2>Parameters</h2>\n" + parameters(results) + "<h2>Islands</h2>\n" + islandTable(results) +
           (results.knownFile.empty() ? std::string() : "<h2>Known islands</h2>\n" + knownTable(results)) +
           "<h2>Islands up close</h2>\n" + zoomPanels(results) + provenanceBlock(results) + "<script>" + script +
           "</script>\n</body>\n</html>\n";
}

}  // namespace tarnevo
