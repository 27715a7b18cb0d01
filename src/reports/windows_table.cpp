/*
 * Builds the text of two files from the significant windows of a genome's results: a tab-separated
 * table and a bedGraph track. Both writers run their checks on record names and windows before any
 * text is built, and return the whole file as one string. The table sorts pointers to the windows,
 * so the results keep their order. The track takes the records in name order, gathers the
 * refinement windows of each and sends them through maximumPieces, because bedGraph lines may not
 * overlap.
 */
#include "reports/windows_table.hpp"

#include <algorithm>
#include <set>
#include <tuple>
#include <vector>

#include "reports/result_text.hpp"

namespace tarnevo {

namespace {

struct Piece {
    std::int64_t start;
    std::int64_t end;
    std::string value;
};

// Cuts the windows of one record into non-overlapping pieces, each with the
// largest -log10 P covering it, joining neighbours of equal written value.
std::vector<Piece> maximumPieces(std::vector<const WindowResult*> windows)
{
    // A sweep over the sorted, distinct starts and ends: between two neighbouring cuts the set of
    // covering windows cannot change. Windows 0-10 with value 3 and 5-15 with value 5 give the
    // cuts 0, 5, 10, 15 and the pieces 0-5 "3.0000" and 5-15 "5.0000", the latter joined from 5-10
    // and 10-15.
    std::vector<std::int64_t> cuts;
    for (const WindowResult* window : windows) {
        cuts.push_back(window->start);
        cuts.push_back(window->end);
    }
    std::sort(cuts.begin(), cuts.end());
    cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
    std::sort(windows.begin(), windows.end(),
              [](const WindowResult* a, const WindowResult* b) { return a->start < b->start; });

    std::vector<Piece> pieces;
    // Ordered by end, so the window that closes next is at the front; its value is kept beside it
    // to find the matching entry in values, whose last element is the maximum.
    std::multiset<std::pair<std::int64_t, double>> active;  // end, -log10 P
    std::multiset<double> values;
    std::size_t next = 0;
    // Written as i + 1 < size because size - 1 would wrap around for a record without windows,
    // which has no cuts.
    for (std::size_t i = 0; i + 1 < cuts.size(); ++i) {
        const std::int64_t here = cuts[i];
        // Ends are excluded, so a window ending here is dropped before the piece starting here is
        // valued.
        while (!active.empty() && active.begin()->first <= here) {
            // Erasing through the iterator removes one copy. Erasing by value would also drop the
            // equal values of windows still open.
            values.erase(values.find(active.begin()->second));
            active.erase(active.begin());
        }
        // Each start is itself a cut and the windows are in start order, so testing for equality
        // passes over none of them.
        for (; next < windows.size() && windows[next]->start == here; ++next) {
            const double value = minusLog10(windows[next]->pValue);
            active.emplace(windows[next]->end, value);
            values.insert(value);
        }
        // A gap between windows yields no piece, and the end == here test below then keeps the
        // pieces on its two sides from being joined.
        if (values.empty()) continue;
        // Neighbours are compared as written text, so values that differ only beyond the fourth
        // decimal become one line.
        const std::string value = formatFixed(*values.rbegin(), 4);
        if (!pieces.empty() && pieces.back().end == here && pieces.back().value == value)
            pieces.back().end = cuts[i + 1];
        else
            pieces.push_back({here, cuts[i + 1], value});
    }
    return pieces;
}

// A track line value in double quotes: no quote, no control character.
std::string quotable(std::string_view text)
{
    std::string kept;
    // The cast matters where char is signed: bytes from 0x80 up, as in UTF-8 letters, would
    // otherwise be negative and be dropped as control characters.
    for (char c : text)
        if (c != '"' && static_cast<unsigned char>(c) >= 0x20) kept += c;
    return kept;
}

// The island of the window's record and phase that its letters overlap
// first, in the order of the results; nullptr for none.
const IslandResult* islandOf(const GenomeResults& results, const WindowResult& window)
{
    // Both intervals exclude their end, so touching is not overlapping: a window 100-200 and an
    // island 200-300 share no letter.
    for (const IslandResult& island : results.islands)
        if (island.record == window.record && island.phase == window.phase && island.start < window.end &&
            window.start < island.end)
            return &island;
    return nullptr;
}

}  // namespace

std::string windowsTsvText(const GenomeResults& results)
{
    for (const RecordResult& record : results.records) checkColumnName(record.name, "windows.tsv");
    checkWindows(results, "windows.tsv");
    // The record index is looked up once per window here, which spares the sort a search by name
    // in every comparison; recordIndex throws for an unknown record.
    std::vector<std::pair<std::size_t, const WindowResult*>> windows;
    for (const WindowResult& window : results.windows)
        windows.emplace_back(recordIndex(results, window.record), &window);
    std::stable_sort(windows.begin(), windows.end(), [](const auto& a, const auto& b) {
        return std::tie(a.first, a.second->phase, a.second->start, a.second->end, a.second->size) <
               std::tie(b.first, b.second->phase, b.second->start, b.second->end, b.second->size);
    });
    std::string text;
    if (!results.inflations.empty()) {
        // The first entry decides the wording for the whole line, so the entries are expected to
        // be of one kind.
        const bool empirical = results.inflations.front().empirical;
        text = empirical ? "# empirical null (one-sided P-values):" : "# genomic control lambda:";
        const char* separator = " ";
        for (const InflationResult& inflation : results.inflations) {
            text += separator;
            if (!inflation.replicon.empty()) text += inflation.replicon + ' ';
            text += std::string(phaseName(inflation.phase)) + ' ' + std::to_string(inflation.size) + ' ';
            // An entry of the empirical null reads "first 5000 location 0.120 scale 1.300 (1000
            // null windows)", or has "not fitted" in place of the two numbers.
            text += !empirical         ? formatFixed(inflation.lambda, 3)
                    : inflation.fitted ? "location " + formatFixed(inflation.location, 3) + " scale " +
                                             formatFixed(inflation.scale, 3)
                                       : std::string("not fitted");
            text += " (" + std::to_string(inflation.nullWindows) + " null windows)";
            separator = "; ";
        }
        text += '\n';
    }
    text += provenanceComments(results.provenance);
    // With the islands' evidence, each window names the island it lies in and
    // that island's confidence class ("." for a window in none).
    const bool evidence = std::any_of(results.islands.begin(), results.islands.end(),
                                      [](const IslandResult& island) { return island.evidence.present; });
    // One island with evidence is enough to add the two columns. The lines below test the same
    // flag, so header and lines keep the same number of fields.
    text += evidence ? "record\tphase\tsize\tstart\tend\tcentre\tp_value\tisland\tconfidence\n"
                     : "record\tphase\tsize\tstart\tend\tcentre\tp_value\n";
    for (const auto& [index, window] : windows) {
        text += window->record + '\t' + std::string(phaseName(window->phase)) + '\t' +
                std::to_string(window->size) + '\t' + std::to_string(window->start) + '\t' +
                std::to_string(window->end) + '\t' + formatShortest(window->centre) + '\t' +
                formatShortest(window->pValue);
        if (evidence) {
            const IslandResult* island = islandOf(results, *window);
            text += island ? '\t' + island->id + '\t' + island->evidence.confidence : std::string("\t.\t.");
        }
        text += '\n';
    }
    return text;
}

std::string windowsBedGraphText(const GenomeResults& results)
{
    for (const RecordResult& record : results.records) checkColumnName(record.name, "windows.bedgraph");
    checkWindows(results, "windows.bedgraph");
    std::string text = provenanceComments(results.provenance) + "track type=bedGraph name=\"tarnevo refinement\" description=\"" +
                       quotable(results.name) +
                       ": -log10 P of the refinement windows, largest where windows overlap\"\n";
    for (std::size_t index : recordsByName(results)) {
        const std::string& name = results.records[index].name;
        std::vector<const WindowResult*> windows;
        for (const WindowResult& window : results.windows)
            if (window.phase == ScanPhase::refinement && window.record == name) windows.push_back(&window);
        // The list is built anew for each record, so it can be moved into maximumPieces, which
        // sorts its own copy.
        for (const Piece& piece : maximumPieces(std::move(windows)))
            text += name + '\t' + std::to_string(piece.start) + '\t' + std::to_string(piece.end) + '\t' +
                    piece.value + '\n';
    }
    return text;
}

}  // namespace tarnevo
