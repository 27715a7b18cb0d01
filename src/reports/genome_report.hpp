// The result files of one genome, written together into one folder:
// islands.bed, islands-first.bed (after a refinement of the first phase's
// islands), islands.gff3, windows.tsv, windows.bedgraph, plot.svg and
// report.html (see the module of each for its format).
#pragma once

#include <filesystem>
#include <vector>

#include "core/atomic_file.hpp"

#include "results/genome_results.hpp"

namespace tarnevo {

// The file names writeGenomeReport writes, in the order it writes them.
inline constexpr const char* genomeReportFiles[] = {"islands.bed",      "islands-first.bed", "islands.gff3",
                                                    "windows.tsv",      "windows.bedgraph",  "plot.svg",
                                                    "report.html"};

// The candidate islands of a run whose calls were made by the island score:
// every candidate with its score and class, called or not.
inline constexpr const char* candidatesFileName = "candidates.bed";

// Whether the results have an islands-first.bed: the refinement ran on the
// first phase's islands (not on islands given to it).
bool hasFirstPhaseBed(const GenomeResults& results);

// The files' names and texts, in that order, and candidates.bed after them
// when the calls were made by the island score. A model the formats cannot
// carry is a Failure.
std::vector<FolderFile> genomeReportTexts(const GenomeResults& results);

// Creates folder (and its parents) when missing, then writes the files,
// each atomically. Every text is made before the first file is written, so a
// model the formats cannot carry (an island without id, a record name with a
// blank, ...) is a Failure that leaves the folder as it was. The islands must
// have their ids (numberIslands).
void writeGenomeReport(const GenomeResults& results, const std::filesystem::path& folder);

}  // namespace tarnevo
