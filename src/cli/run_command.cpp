#include "cli/run_command.hpp"

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <functional>
#include <iostream>
#include <optional>
#include <utility>
#include <vector>

#include "cli/deferred_signals.hpp"
#include "cli/genome_admission.hpp"
#include "cli/genome_run.hpp"
#include "cli/ordered_log.hpp"
#include "cli/progress.hpp"
#include "cli/run_options.hpp"
#include "cli/run_output.hpp"
#include "cli/run_warnings.hpp"
#include "cli/writing_turns.hpp"
#include "core/failure_report.hpp"
#include "core/parallel_for.hpp"
#include "core/stop_cleanup.hpp"
#include "reports/summary_table.hpp"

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
    for (const IslandResult& island : results.islands) (island.phase == ScanPhase::first ? first : refined)++;
    std::string line = "tarnevo: " + results.name + ": " +
                       counted(static_cast<long long>(results.records.size()), "record") + ", " +
                       counted(run.letters, "letter") + ", " + counted(first, "first-phase island");
    if (results.refined) line += ", " + counted(refined, "refined island");
    char seconds[64];
    std::snprintf(seconds, sizeof seconds, "%.1f s (then %.2f s writing the files)", results.seconds,
                  run.writingSeconds);
    return line + ", " + seconds + " -> " + run.folder.string() +
           (run.replacedEarlier ? ", replacing the folder of an earlier run" : "");
}

// The genomes worked on at once, at most. Each is read, scanned and written
// by a thread of its own, and the threads of -t are shared among them, so that
// while one genome is read (on one core) or written, the others' scans keep
// the cores busy; a scan on few threads also wastes less of them. Measured on
// forty 5 Mbp genomes with 15 threads, the more at once the faster, while the
// memory grows with each: fifteen at once (a thread each) made 307 to 345
// genomes a minute against 250 to 289 for eight, at 400 to 456 MB of peak
// memory against about 270 MB; the input bound below keeps large genomes
// from piling up.
constexpr std::size_t genomesAtOnce = 16;
// And at most this many bytes of input files in work at once (besides a
// genome alone, which always runs): a run takes about four bytes of memory
// per letter, so eight genomes of 100 Mbp would hold some 3 GB, where this
// bound runs two of them at once.
constexpr std::uintmax_t inputBytesAtOnce = std::uintmax_t{256} << 20;

// One genome of the batch, on the calling thread: its run, then at its turn
// its row of the folder's table and its summary line. Returns its status.
int runOneGenome(const RunOptions& options, const MobilityModels& mobility, std::size_t index, std::uint32_t seed,
                 Progress::Mode mode, OrderedLog& log, WritingTurns& turns)
{
    const std::filesystem::path& genome = options.genomes[index];
    // Declared first, so the turn passes after the genome's lines are in the log.
    GenomeTurn turn(turns, index);
    OrderedLog::GenomeStream err(log, index);
    Progress progress(err.stream(), mode, options.verbose);
    const int status = statusOf(
        [&] {
            GenomeRun run = [&] {
                try {
                    return runGenome(options, mobility, genome, seed, progress);
                } catch (const ThreadStartFailure& failure) {
                    throw Failure(options.genomeNameFor(genome) + ": " + failure.what(), failure.status());
                }
            }();
            run.writingSeconds = std::max(0.0, run.writingSeconds - turn.waitedSeconds());  // its own writing
            progress.line(summaryLine(run));
            return 0;
        },
        err.stream(), "tarnevo run");
    if (status > 128) {
        // A signal while the genome was written, at its turn: every genome
        // before it is written and listed, none after it is. The genomes
        // still in work have written nothing, and are given up with the process.
        turn.take();
        cleanUpForStop();  // the tools and temporary files of the genomes still in work
        err.stream().flush();
        std::cerr.flush();
        std::_Exit(status);
    }
    return status;
}

// The genomes of the command line, a few at once; the files, the folder's
// table and the log as one genome after the other makes them. Returns the
// status of the last genome that failed, or 0.
int runBatch(const RunOptions& options, const MobilityModels& mobility, std::uint32_t seed, Progress::Mode mode)
{
    const std::size_t count = options.genomes.size();
    const int threads = std::max(options.threads, 1);
    const std::size_t atOnce = std::min({genomesAtOnce, count, static_cast<std::size_t>(threads)});
    // Worker w's share of the threads: as even as the division allows.
    std::vector<RunOptions> shares(atOnce, options);
    for (std::size_t w = 0; w < atOnce; ++w) {
        const int share = threads / static_cast<int>(atOnce) + (w < threads % atOnce ? 1 : 0);
        shares[w].threads = share;
        shares[w].evidence.threads = share;
    }
    OrderedLog log(std::cerr, count);
    WritingTurns turns;
    std::vector<int> statuses(count, 0);
    std::vector<std::uintmax_t> sizes;
    for (const std::filesystem::path& genome : options.genomes) sizes.push_back(inputBytes(genome));
    GenomeAdmission admission(std::move(sizes), inputBytesAtOnce);
    // Each of the atOnce workers takes the genomes as the admission lets it in.
    parallelFor(atOnce, static_cast<int>(atOnce), [&](std::size_t w, int) {
        while (const std::optional<std::size_t> index = admission.admit()) {
            statuses[*index] = runOneGenome(shares[w], mobility, *index, seed, mode, log, turns);
            admission.release(*index);
        }
    });
    int status = 0;
    for (const int genomeStatus : statuses)
        if (genomeStatus != 0) status = genomeStatus;
    return status;
}

// The batch, called by the island score when the mobility genes can be
// searched and by composition alone otherwise.
int runGenomes(const RunOptions& options, std::uint32_t seed, Progress::Mode mode)
{
    // The mobility-gene search's programs and HMM file, once for every genome;
    // what is missing is a warning, said under --quiet too.
    const MobilityModels mobility = prepareMobilityModels(options.evidence);
    for (const std::string& line : mobility.notices) std::cerr << "tarnevo: " << line << '\n';
    // Without mobility genes the island score cannot call: composition alone does.
    if (options.calling == CallingRule::evidence && !mobility.ready) {
        std::cerr << "tarnevo: mobility genes cannot be searched, so islands are called by composition alone, as "
                     "with --composition-only\n";
        RunOptions compositionAlone = options;
        compositionAlone.callByCompositionAlone();
        return runBatch(compositionAlone, mobility, seed, mode);
    }
    return runBatch(options, mobility, seed, mode);
}

}  // namespace

int runRunCommand(const std::vector<std::string>& arguments)
{
    const std::optional<RunOptions> parsed = parseRunOptions(arguments);
    if (!parsed) return 0;
    const RunOptions& options = *parsed;
    if (options.checkOnly) return 0;
    reportFileSizeLimitAsWriteError();
    checkRunOutput(options);
    tidyRunOutput(options);
    for (const std::string& warning : runWarnings(options)) std::cerr << warning << '\n';
    if (options.threadsAsked)
        std::cerr << "tarnevo run: warning: -t " << *options.threadsAsked << " is more than the machine's "
                  << options.threads << " cores; " << options.threads << " threads are used\n";
    const Progress::Mode mode = options.quiet                ? Progress::Mode::quiet
                                : isatty(STDERR_FILENO) == 1 ? Progress::Mode::terminal
                                                             : Progress::Mode::log;
    const std::uint32_t seed = options.seed ? *options.seed : static_cast<std::uint32_t>(std::time(nullptr));
    if (!options.seed)
        Progress(std::cerr, mode).line("tarnevo: seed " + std::to_string(seed) + " (repeat the run with --seed " +
                                       std::to_string(seed) + ")");
    return runGenomes(options, seed, mode);
}

}  // namespace tarnevo
