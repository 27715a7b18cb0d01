// One genome of `tarnevo run`: its FASTA/FASTQ records read, its options
// turned into the engine's request, analysed in one call (analyseGenome: the
// scans, the evidence and the numbering), its progress worded, and every
// result file written into the genome's folder (one folder per scanned
// record with the dialogue's own files, plus the standard formats beside
// them).
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "cli/progress.hpp"
#include "cli/run_options.hpp"
#include "evidence/mobility_genes.hpp"
#include "results/genome_results.hpp"
#include "reports/summary_table.hpp"

namespace tarnevo {

struct GenomeRun {
    GenomeResults results;
    std::filesystem::path folder;  // where its files are
    std::int64_t letters = 0;       // A, C, G, T letters over all records
    double gcFraction = 0;          // G+C among them
    double writingSeconds = 0;      // spent writing the result files, after the scan
    long long firstWindowsJudged = 0;    // windows the first phase tested (0 with --islands)
    long long refinedWindowsJudged = 0;  // windows the refinement tested (0 without it)
    bool replacedEarlier = false;        // the folder replaced one an earlier run wrote
    // The run's settings as columns of its summary row: a column and its text.
    std::vector<std::pair<std::string* (*)(SummaryRow&), std::string>> settings;
};

// Reads, scans and writes one genome: its folder in the output folder is
// written whole under a temporary name and swapped in for the old one
// (replaceFolderAtomically), its own summary.tsv included, and its row put
// into the output folder's summary.tsv under the same lock. Throws Failure
// (status 1) for a genome that cannot be read, scanned or written, and leaves
// the genome's folder of an earlier run as it was; a signal while the folder
// is written is an Interruption, with the same outcome.
// The genome's row of a summary table, with report as its report path.
SummaryRow summaryRowOf(const GenomeRun& run, std::string report);

// The row of a genome's results: records, lengths, islands and seed; the
// settings columns are left "NA".
SummaryRow summaryRowOf(const GenomeResults& results, std::int64_t letters, double gcFraction, std::string report);

// With the mobility-gene models of the run (prepareMobilityModels).
GenomeRun runGenome(const RunOptions& options, const MobilityModels& mobility, const std::filesystem::path& genome,
                    std::uint32_t seed, Progress& progress);

// The same with models of its own, their notices said on progress.
GenomeRun runGenome(const RunOptions& options, const std::filesystem::path& genome, std::uint32_t seed,
                    Progress& progress);

}  // namespace tarnevo
