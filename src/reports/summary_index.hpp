// The index page of a batch: index.html beside its summary.tsv, a table of
// the genomes, each linked to its report, with their counts, the share of
// their letters in islands and the settings their rows record.
#pragma once

#include <filesystem>
#include <span>
#include <string>
#include <string_view>

#include "reports/summary_table.hpp"

namespace tarnevo {

// The page without any outside resource (all style inline, nothing fetched),
// so that it works from a copied folder or an archive. The rows' report paths
// are relative to the page's folder. Throws Failure when the rows' letters
// add up to more than a 64-bit count.
std::string summaryIndexPage(std::span<const SummaryRow> rows);

// The page's file name beside summary.tsv.
inline constexpr std::string_view indexFileName = "index.html";

// Writes outputFolder/summary.tsv (the header and all rows) and
// outputFolder/index.html (a page without any outside resource: a table of the
// genomes, each linked to its report), creating the folder when missing. The
// rows' report paths must be relative to outputFolder. Each file is written
// under a temporary name in the folder and renamed into place, so that a
// reader sees either the old file or the whole new one. Throws Failure naming
// the file and the system's reason.
void writeSummaryIndex(std::span<const SummaryRow> rows, const std::filesystem::path& outputFolder);

}  // namespace tarnevo
