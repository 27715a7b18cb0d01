// The names of the folders `tarnevo run` writes into its output folder:
// OUTDIR/<genome>/ for each genome, and inside it <record>/ for each scanned
// record, beside the genome's own result files. A name may never lead out of
// its folder or take the place of a result file:
//
// - A genome's name (the file name without its sequence extensions, or the one
//   given with --name) must be a single folder name: not empty, not made only
//   of dots, without '/', without tabs, line ends or other control
//   characters (summary.tsv could not hold them), at most 255 bytes, not
//   beginning with '.' (hidden names are kept for the run's temporary
//   folders), and not the name of a result file (summary.tsv, index.html,
//   report.html, plot.svg, islands.bed, islands.gff3, windows.tsv,
//   windows.bedgraph; compared without regard to case, as some file systems
//   do). A genome whose name breaks the rule is refused before anything is read.
// - A record's folder is its name with every character outside
//   [A-Za-z0-9._-] replaced by '_' (safeRecordFolderName); "", "." and "..",
//   and a name that is one of the result file names above, get a leading '_'.
//   A record whose folder name would be longer than 255 bytes is refused
//   before the scan.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace tarnevo {

// The longest name of one file or folder that Linux file systems take.
inline constexpr std::size_t longestFolderName = 255;

// What is wrong with name as a genome's folder ("is made only of dots", ...),
// or nothing when it is a good name.
std::optional<std::string> genomeFolderNameProblem(std::string_view name);

// The folder of a record inside its genome's folder, as described above.
std::string recordFolderName(std::string_view recordName);

// What keeps a record from being written ("its folder name would be 300
// bytes, ..."; a name BED readers would skip as a header line), or nothing.
std::optional<std::string> recordNameProblem(std::string_view recordName);

// The name shortened for a message: at most 60 bytes, then "...".
std::string shortenedForMessages(std::string_view name);

}  // namespace tarnevo
