#include "cli/commands.hpp"

#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <system_error>
#include <exception>
#include <iostream>
#include <new>

#include "cli/deferred_signals.hpp"
#include "cli/genome_run.hpp"
#include "cli/run_output.hpp"
#include "cli/run_options.hpp"
#include "cli/run_warnings.hpp"
#include "cli/report_command.hpp"
#include "core/atomic_file.hpp"
#include "core/failure.hpp"
#include "formats/summary_table.hpp"

namespace tarnevo {
namespace {

namespace fs = std::filesystem;

const char* const programHelp =
    "Tarnevo finds genomic islands: stretches of a genome whose k-mer composition differs from the rest.\n"
    "\n"
    "Usage:\n"
    "  tarnevo                      the interactive dialogue, in the current folder\n"
    "  tarnevo run [options] GENOME...\n"
    "                               scan FASTA/FASTQ genomes without prompts (tarnevo run --help)\n"
    "  tarnevo report --genome G [options]\n"
    "                               the standard result files from a dialogue session's files\n"
    "  tarnevo summarize DIR... -o OUTDIR\n"
    "                               one summary.tsv and index.html over the results of several runs\n"
    "  tarnevo --version            the version\n";

// Runs body and turns what it throws into the exit status and one line.
template <typename Body>
int guarded(Body body)
{
    try {
        return body();
    } catch (const Failure& failure) {
        std::cout << std::flush;
        std::cerr << failure.what() << '\n' << std::flush;
        return failure.status();
    } catch (const std::bad_alloc&) {
        std::cerr << "tarnevo: not enough memory for these parameters\n";
        return runFailedStatus;
    } catch (const std::exception& error) {
        std::cerr << "tarnevo: " << error.what() << '\n';
        return runFailedStatus;
    }
}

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
        const int genomeStatus = guarded([&] {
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

int runCommand(const std::vector<std::string>& arguments)
{
    reportFileSizeLimitAsWriteError();  // every command writes its files whole or not at all
    const int status = guarded([&] {
        const std::string& command = arguments.front();
        const std::vector<std::string> rest(arguments.begin() + 1, arguments.end());
        if (command == "run") return runRunCommand(rest);
        if (command == "report") return runReportCommand(rest);
        if (command == "summarize") return runSummarizeCommand(rest);
        if (command == "-h" || command == "--help") {
            std::cout << programHelp << std::flush;
            return 0;
        }
        if (command == "--version") {
            std::cout << "tarnevo " << TARNEVO_VERSION << '\n' << std::flush;
            return 0;
        }
        throw Failure("tarnevo: unknown command \"" + command + "\"; the commands are run, report and summarize "
                      "(see tarnevo --help)", usageErrorStatus);
    });
    // Help and version go to standard output: a full disk or a closed pipe
    // there must not pass for success.
    errno = 0;
    std::cout.flush();
    if (!std::cout) {
        const int error = errno;
        std::cerr << "tarnevo: cannot write standard output"
                  << (error != 0 ? ": " + std::generic_category().message(error) : std::string()) << '\n'
                  << std::flush;
        return status != 0 ? status : runFailedStatus;
    }
    return status;
}

}  // namespace tarnevo
