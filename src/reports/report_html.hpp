// report.html: one self-contained page about one genome's results, to open in
// any browser without a network: no external script, style sheet, font or
// picture. It holds plot.svg inline (without its closing parameters), a
// summary (records, length, G+C, islands and the bases they cover per phase,
// seed, version and run time), the parameters once, and a table of the islands
// with positions counting from 1, both ends included, as in the GFF3 file: on
// each island's line the columns that matter (id, record, start, end, length,
// best P, and with the evidence confidence, support, tRNA/tmRNA and rRNA
// genes), and below it a line of details (phase, G+C, windows, enclosing
// first-phase island, G+C deviation, direct repeat, edges), so that the table
// fits a page of 1,280 pixels.
//
// A click on a header of the island line sorts the islands by that column, ascending, and a
// second click descending; every column sorts on a number carried by its
// cells (the record's place in the genome, the phase, the island's number, the
// positions and values themselves), so 10 follows 9. Rows of equal keys keep
// their order. Opening the page with an address ending in "#click=3,3" clicks
// the headers with those 0-based column numbers in turn once the page has
// loaded: a shareable sorted view, and the way the tests drive the real click
// handler in a headless browser.
#pragma once

#include <string>

#include "results/genome_results.hpp"

namespace tarnevo {

std::string reportHtmlText(const GenomeResults& results);


}  // namespace tarnevo
