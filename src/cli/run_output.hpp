// The output folder of `tarnevo run`, checked before anything is read, and
// its table of genomes (summary.tsv) kept as an index of the folder.
#pragma once

#include "cli/run_options.hpp"
#include "core/owned_file.hpp"
#include "reports/summary_table.hpp"

namespace tarnevo {

// Every check that needs no genome read: --name with one genome only; each
// genome's name a good folder name (output_names.hpp); the output folder a
// folder, made with its parents when missing, and writable; nothing at a
// genome's folder name but a folder, a file or a link that the run may
// replace; summary.tsv a table the run can add to. Throws Failure with one
// line naming the value and what is wrong: status 2 for what the command line
// says (a name, -o naming a file), 1 for what the system refuses.
void checkRunOutput(const RunOptions& options);

// At the swap of a genome's folder (replaceFolderAtomically's mayReplace):
// throws Failure unless folder, lying at the genome's name now, is one the
// run may replace, as checkRunOutput judges it. A folder of the user's own
// made while the genome was scanned is kept.
void checkReplaceableAtSwap(const Folder& folder, const std::string& genome);

// What runs that died left in the output folder, set right before anything
// is read: their temporary folders removed, and summary.tsv brought in line
// with the genome folders (reconcileSummaryTable), under the folder's lock.
void tidyRunOutput(const RunOptions& options);

}  // namespace tarnevo
