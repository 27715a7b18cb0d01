#include "cli/run_command.hpp"

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <ctime>
#include <iostream>
#include <optional>

#include "cli/deferred_signals.hpp"
#include "cli/genome_run.hpp"
#include "cli/progress.hpp"
#include "cli/run_options.hpp"
#include "cli/run_output.hpp"
#include "cli/run_warnings.hpp"
#include "core/failure_report.hpp"
#include "formats/summary_table.hpp"

namespace tarnevo {
namespace {

// "1 record", "2 records".
std::string counted(long long count, const std::string& noun)
{
    return std::to_string(count) + " " + noun + (count == 1 ? "" : "s");
}

std::string summaryLine(const GenomeRun& run)
{
    const GenomeResults& results = run.results;
    int first = 0, refined = 0;
    for (const IslandResult& island : results.islands) (island.phase == IslandPhase::first ? first : refined)++;
    std::string line = "tarnevo: " + results.name + ": " +
                       counted(static_cast<long long>(results.records.size()), "record") + ", " +
                       counted(run.letters, "letter") + ", " + counted(first, "first-phase island");
    if (results.refined) line += ", " + counted(refined, "refined island");
    char seconds[64];
    std::snprintf(seconds, sizeof seconds, "%.1f s (then %.2f s writing the files)", results.seconds,
                  run.writingSeconds);
    return line + ", " + seconds + " -> " + run.folder.string();
}

}  // namespace

int runRunCommand(const std::vector<std::string>& arguments)
{
    const std::optional<RunOptions> parsed = parseRunOptions(arguments);
    if (!parsed) return 0;
    const RunOptions& options = *parsed;
    reportFileSizeLimitAsWriteError();
    checkRunOutput(options);
    for (const std::string& warning : runWarnings(options)) std::cerr << warning << '\n';
    Progress progress(std::cerr, options.quiet                ? Progress::Mode::quiet
                                 : isatty(STDERR_FILENO) == 1 ? Progress::Mode::terminal
                                                              : Progress::Mode::log);
    const std::uint32_t seed = options.seed ? *options.seed : static_cast<std::uint32_t>(std::time(nullptr));
    if (!options.seed) progress.line("tarnevo: seed " + std::to_string(seed) + " (repeat the run with --seed " +
                                     std::to_string(seed) + ")");
    // The folder's table gets each genome's row as the genome's folder is in place.
    int status = 0;
    for (const auto& genome : options.genomes) {
        const int genomeStatus = statusOf([&] {
            const GenomeRun run = runGenome(options, genome, seed, progress);
            indexGenome(options, summaryRowOf(run, run.results.name + "/report.html"));
            progress.line(summaryLine(run));
            return 0;
        });
        if (genomeStatus > 128) return genomeStatus;  // a signal: the genomes after it are not started
        if (genomeStatus != 0) status = genomeStatus;
    }
    return status;
}

}  // namespace tarnevo
