// SummaryTable: one line per scanned genome, tab-separated, under a header
// line, so that a batch of many genomes can be followed while it runs and
// compared when it is done.
//
//   genome records letters gc_fraction first_islands first_island_bases
//   refined_islands refined_island_bases seed seconds report
//   length run measure k window increment step samples fdr cutoff
//   refine_cutoff null_model relatives replicates null_windows extend
//   replicons evidence
//
// letters counts the A, C, G and T letters the scan reads; length is the
// records' length as written (N runs and other letters included), the "bp"
// of report.html. run names the run the row comes from: "." in the tables a
// run writes, the folder given to `tarnevo summarize` in the tables it
// writes, so that runs of one genome stand side by side. The columns from
// measure on are the run's settings: fdr is "-" when both phases call by
// cut-offs, cutoff and refine_cutoff "-" when the phase calls by the false
// discovery rate (or was not run), null_model "empirical", "median" or
// "none". relatives names the relatives the genome was compared with
// (tarnevo run --relatives, --relatives-within-run), each as NAME=SHA256
// (the file as given, then the SHA-256 of its bytes), separated by ','; in
// NAME, '%', ',', '=', a tab, a line feed and a carriage return are written
// %25, %2C, %3D, %09, %0A and %0D. It is "-" for a run
// without relatives. replicates counts the scans of the genome (1 for a
// single scan); null_windows is the null windows per window size of the
// calibration, "-" for a run judged by the t-test's own P-values; extend is
// the P-value the islands reach out from their cores through, "-" when no
// phase calls by the false discovery rate or the islands are their cores
// alone; replicons is "auto", "pool" or "each", as --replicons. evidence
// says how the islands were called and which genes were searched, as words
// joined by '+': first "score" (the island score over the mobility
// evidence), "composition" (composition alone, with the classes of the
// evidence) or "none" (no evidence at all, --no-evidence, which stands
// alone); then those searched of "trna" (tRNA and tmRNA genes, aragorn),
// "rrna" (rRNA genes, barrnap) and "mobility" (mobility genes, prodigal and
// hmmsearch), in that order: a tool that is off or could not run is left
// out. Tables of earlier versions end at report, or at
// null_model; their rows are read with "NA" (not recorded) in every later
// column, and a table written anew has the whole header.
//
// Counts and lengths are plain decimal integers; the GC fraction has four
// decimals, the seconds three. A refinement that was not run is written "-" in
// both of its columns (refinedIslands and refinedIslandBases are notRefined in
// memory). report is the genome's report.html as a relative path, '/'
// separated, from the folder that holds the table: "<genome>/report.html" in a
// run's output folder, "report.html" in a genome's own folder.
//
// Every line ends with a line end, the last one too; a table whose last line
// has none was cut short and is refused. A row is added by writing the whole
// table anew and putting it in the old one's place (replaceSummaryRow), so
// whoever reads the table of a running batch sees whole rows only.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/owned_file.hpp"

namespace tarnevo {

struct SummaryRow {
    std::string genome;  // the genome file's name without folder and sequence extensions
    int records = 0;     // sequence records of the file
    std::int64_t letters = 0;
    double gcFraction = 0;  // G and C among the letters, from 0 to 1
    int firstIslands = 0;   // islands of the first phase and the letters they cover
    std::int64_t firstIslandBases = 0;
    int refinedIslands = 0;  // the same after the refinement, or notRefined
    std::int64_t refinedIslandBases = 0;
    std::uint32_t seed = 0;  // seed of the sample generator, so that the run can be repeated
    double seconds = 0;      // wall time of the genome's scan
    std::string report;      // relative path of the genome's report.html, see above
    // The columns of later versions, as text: "NA" when not recorded.
    std::string length = "NA";  // bp as written
    std::string run = ".";
    std::string measure = "NA", k = "NA", window = "NA", increment = "NA", step = "NA", samples = "NA";
    std::string fdr = "NA", cutoff = "NA", refineCutoff = "NA", nullModel = "NA";
    std::string relatives = "NA";  // relativesColumn
    std::string replicates = "NA", nullWindows = "NA", extend = "NA", replicons = "NA";
    std::string evidence = "NA";  // evidenceColumn

    bool operator==(const SummaryRow&) const = default;
};

// Both refinement columns of a genome scanned without the refinement.
inline constexpr int notRefined = -1;

// The header of the tables of earlier versions, which are still read.
inline constexpr std::string_view earlierSummaryHeader =
    "genome\trecords\tletters\tgc_fraction\tfirst_islands\tfirst_island_bases\trefined_islands\t"
    "refined_island_bases\tseed\tseconds\treport";

// The header of the tables of the version before the relatives column.
inline constexpr std::string_view settingsSummaryHeader =
    "genome\trecords\tletters\tgc_fraction\tfirst_islands\tfirst_island_bases\trefined_islands\t"
    "refined_island_bases\tseed\tseconds\treport\tlength\trun\tmeasure\tk\twindow\tincrement\tstep\tsamples\t"
    "fdr\tcutoff\trefine_cutoff\tnull_model";

// The header line, without its line end: the earlier ones and the later columns.
inline constexpr std::string_view summaryHeader =
    "genome\trecords\tletters\tgc_fraction\tfirst_islands\tfirst_island_bases\trefined_islands\t"
    "refined_island_bases\tseed\tseconds\treport\tlength\trun\tmeasure\tk\twindow\tincrement\tstep\tsamples\t"
    "fdr\tcutoff\trefine_cutoff\tnull_model\trelatives\treplicates\tnull_windows\textend\treplicons\tevidence";

// Which header a table has, and so how many columns its rows hold.
enum class SummaryLayout {
    earliest,  // 11 columns, up to report
    settings,  // 23 columns, up to null_model
    current,   // every column of summaryHeader
};

// A relative for the relatives column: its file as given and the SHA-256 of its bytes.
struct SummaryRelative {
    std::string name;
    std::string sha256;  // 64 hexadecimal digits, lower case
};

// The relatives column of relatives, in their order: "-" for none.
std::string relativesColumn(std::span<const SummaryRelative> relatives);

// What the evidence column says of a genome's results.
struct SummaryEvidence {
    bool enabled = false;       // false: --no-evidence, and nothing below counts
    bool scoredCalls = false;   // the island score made the calls
    bool transferRna = false;   // the genes that were searched
    bool ribosomalRna = false;
    bool mobility = false;
};

// The evidence column: "none", or "score" or "composition" followed by
// "+trna", "+rrna" and "+mobility" for the genes searched.
std::string evidenceColumn(const SummaryEvidence& evidence);

// value with exactly decimals digits after the point, as the table and its
// index write fractions and seconds; any finite double fits. Throws Failure for
// a value that is not finite.
std::string fixedDecimals(double value, int decimals);

// The most rows a table holds, as read (by tarnevo run, before it adds a row,
// and by tarnevo summarize) and as written: an output folder of some
// hundred thousand genomes, each run of which rewrites the whole table, is
// better split over several.
inline constexpr std::size_t mostSummaryRows = 100000;

// "TABLE: more than ... rows; ...": the one message for a table past the bound.
std::string tooManySummaryRows(const std::string& table);

// The file name of a table, in a run's output folder and in each genome folder.
inline constexpr std::string_view summaryFileName = "summary.tsv";

// The row as one line, line end included. Throws Failure when a text field is
// empty or holds a tab or a line end, or a number is out of its range: such a
// row could not be read back.
std::string formatSummaryRow(const SummaryRow& row);

// Reads one line, without its line end. where names the line in messages
// ("out/summary.tsv, line 3"); a line that is not a row throws Failure (status
// 1) that starts with where and names the field, its text and what it must be.
// layout: the header of the line's table; the columns a row of an earlier
// version's table does not hold are then "NA" (and run ".").
SummaryRow parseSummaryRow(std::string_view line, std::string_view where,
                           SummaryLayout layout = SummaryLayout::current);

// The whole table of rows: the header line, then each row's line.
std::string summaryTableText(std::span<const SummaryRow> rows);

// Every row of a table file, in file order. Throws Failure naming the file
// (and the line) when it cannot be read, its first line is not the header, a
// row is bad or the last line has no line end.
std::vector<SummaryRow> readSummaryTable(const std::filesystem::path& file);

// Adds row to the summary.tsv of folder, or puts it in the place of the row of
// the same genome: the table is an index of the genome folders that folder
// holds, one row each, not a record of one call. Under the folder's lock
// (FolderLock) the table is read, rows whose report is no longer there are
// left out, and the table is written anew atomically. A symbolic link at the
// table's name is replaced, never followed. Throws Failure when the table
// cannot be read (naming the line) or written, or is a folder or other
// non-file; the table is then as it was. alsoWrite, when given, is called
// with the rows written, still under the lock (the folder's index page).
void replaceSummaryRow(const Folder& folder, const SummaryRow& row,
                       const std::function<void(std::span<const SummaryRow>)>& alsoWrite = {});

// The same, for a caller that holds the folder's lock already (a run that
// swaps a genome's folder in and writes its row under one lock).
void replaceSummaryRow(const Folder& folder, const SummaryRow& row, const FolderLock& held,
                       const std::function<void(std::span<const SummaryRow>)>& alsoWrite = {});

// Brings the summary.tsv of a run's output folder in line with its genome
// folders, as after a run that died between swapping a genome's folder in
// and writing its row: each genome folder's own row (its summary.tsv) is the
// truth for that genome, a row whose folder is gone is left out, and a
// genome folder with no row gets its own at the end, in name order. A row
// whose report is not GENOME/report.html of this folder is kept as it is.
// The table is written (atomically) only when it changes; returns whether
// it did. Throws Failure as replaceSummaryRow does for a bad table.
bool reconcileSummaryTable(const Folder& folder, const FolderLock& held);

// The rows of several folders for one index. Each folder holds a summary.tsv:
// a run's output folder (one row per genome of the run) and a genome folder
// (its own genome's row) are read alike, since a row's report path is relative
// to the folder of its table. Reports come back relative to outputFolder,
// worked out lexically from absolute paths, as a browser resolves links (a
// path through a symbolic link stays as written). Rows keep the order of the
// folders, then of the lines. Throws Failure when a folder holds no
// summary.tsv, a table is bad, or a genome is listed twice, naming both places.
std::vector<SummaryRow> collectSummaries(std::span<const std::filesystem::path> folders,
                                         const std::filesystem::path& outputFolder = ".");

}  // namespace tarnevo
