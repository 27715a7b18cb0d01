// The output folder of `tarnevo run`, checked before anything is read, and
// its table of genomes (summary.tsv) kept as an index of the folder.
#pragma once

#include "cli/run_options.hpp"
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

// Adds the genome's row to OUTDIR/summary.tsv or replaces its earlier row
// (replaceSummaryRow) and writes OUTDIR/index.html anew from the table's rows,
// with the stop signals held back meanwhile, so the table, its page and the
// folders agree when the run ends.
void indexGenome(const RunOptions& options, const SummaryRow& row);

}  // namespace tarnevo
