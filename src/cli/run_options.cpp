/*
 * Turns the arguments of a run into one finished set of options, or into a usage error before any
 * scan starts. The parser writes simple values straight into the options and leaves those that
 * need interpreting in members beside them. After parsing, these are translated and laid over a
 * copy of the options, combinations are checked on the assembled result, and the relatives' files
 * are read once as a test. The order matters: the false discovery rate must be settled before the
 * calling rule changes, and the thread count must be lowered before it is handed on. The functions
 * at the end answer questions from the finished options.
 */
#include "cli/run_options.hpp"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <random>
#include <iostream>
#include <thread>

#include "cli/data_files.hpp"
#include "cli/option_parsing.hpp"
#include "core/failure.hpp"
#include "core/owned_file.hpp"
#include "results/known_islands.hpp"
#include "results/provenance.hpp"
#include "formats/scan_result_file.hpp"
#include "formats/sequence_file.hpp"
#include "formats/sequence_names.hpp"

namespace tarnevo {
namespace {

int machineThreads()
{
    // The standard lets hardware_concurrency return 0 when the number is unknown; that becomes 1,
    // so a thread count taken from here is at least 1.
    return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

// The parser's options hold references to the members they fill, so this object must stay where it
// was built until parsing has ended. Values bound directly to options need no more work; the other
// members are raw input that parseRunOptions translates, such as the negative flags, which it
// inverts.
struct RunCommand {
    CLI::App app{"Scan genomes for genomic islands without prompts: the first phase, island calling, the "
                 "refinement and refined island calling, with the results in one folder per genome.",
                 "tarnevo run"};
    RunOptions options;
    std::optional<std::uint32_t> seed;
    std::string islands;
    std::string known;
    bool noRefine = false;
    bool calibrate = false;
    bool noCalibrate = false;
    std::string nullModel = "empirical";
    bool noEvidence = false;
    bool noTransferRna = false;
    bool noRibosomalRna = false;
    bool wholeGenomeRna = false;
    bool noMobility = false;
    bool compositionOnly = false;
    std::string mobilityHmm;
    int nullWindows = defaultNullWindows;
    std::optional<double> fdr;
    std::optional<double> extend;
    bool noExtend = false;
    std::string replicons = "auto";
    std::vector<std::string> relatives;

    RunCommand()
    {
        // Set before parsing, because the bound value is what remains when -t is absent. The text
        // given to default_str for that option changes the help alone.
        options.threads = machineThreads();
        app.set_version_flag("--version", std::string("tarnevo ") + TARNEVO_VERSION);
        app.get_formatter()->column_width(34);
        FirstPhaseParameters& p = options.first;
        // The measure is parsed as a plain number into a member of its own and goes into the
        // parameters after parsing. Its default is still taken from the parameters, so the two
        // cannot drift apart.
        int measure = p.measure.number();
        app.add_option("-m,--measure", measureNumber_,
                       "distance measure: 1 absolute, 2 Euclidean, 3 Kullback-Leibler; 4-6 the same with the "
                       "Markov model")
            ->check(wholeNumber(1, 6))
            ->default_val(measure);
        // capture_default_str shows the value the variable holds at this moment, so the defaults
        // in the help follow the initial values of the parameters and need no second copy here.
        app.add_option("-k,--kmer", p.kmerLength, "size of the k-mers (k-tuples) profiled")
            ->check(wholeNumber(1, 7))
            ->capture_default_str();
        // This range merely keeps the number within an int. Limits that are tighter or depend on
        // another option, such as a window no smaller than the k-mer, are left to checkOptions,
        // which sees the values together.
        app.add_option("-w,--window", p.windowSize, "initial probing window size (letters)")
            ->check(wholeNumber(0, INT_MAX))->capture_default_str();
        app.add_option("-i,--increment", p.windowIncrement, "growth of the probing window between passes")
            ->check(wholeNumber(0, INT_MAX))
            ->capture_default_str();
        app.add_option("-s,--step", p.windowStep, "distance between the starts of consecutive probing windows")
            ->check(wholeNumber(0, INT_MAX))
            ->capture_default_str();
        app.add_option("-b,--samples", p.sampleCount, "b: 3*b random sample windows per probing window")
            ->check(wholeNumber(0, INT_MAX))
            ->capture_default_str();
        app.add_option("-p,--cutoff", options.cutOffPValue,
                       "call first-phase islands from every window at or under this P-value instead of by --fdr")
            ->check(realNumber(0, 1));
        app.add_option("-n,--min-windows", options.overlapWindowCount,
                       "fewest significant windows a first-phase island must merge")
            ->check(wholeNumber(0, INT_MAX))
            ->capture_default_str();
        app.add_flag("--no-refine", noRefine, "skip the refinement (Island-II)");
        app.add_option("--refine-window", options.refineWindow, "fixed probing window size of the refinement")
            ->check(wholeNumber(0, INT_MAX))
            ->capture_default_str();
        app.add_option("--refine-step", options.refineStep, "window step inside each island in the refinement")
            ->check(wholeNumber(0, INT_MAX))
            ->capture_default_str();
        app.add_option("--refine-cutoff", options.refineCutOffPValue,
                       "call refined islands from every window at or under this P-value instead of by --fdr")
            ->check(realNumber(0, 1));
        app.add_option("--refine-min-windows", options.refineOverlapWindowCount,
                       "fewest significant windows a refined island must merge")
            ->check(wholeNumber(0, INT_MAX))
            ->capture_default_str();
        // Bound to an optional because the default depends on how islands are called. default_str
        // sets nothing: when the option is absent, fdr stays empty and the rates already in
        // options apply.
        app.add_option("--fdr", fdr,
                       "false discovery rate of the island cores: the windows that pass Benjamini-Hochberg over "
                       "all windows a phase tested in a replicon")
            ->check(realNumber(0, 1))
            ->default_str("0.5, or 0.1 with --composition-only");
        // The pointer is kept so that --no-extend can exclude this option: one asks for a reach
        // and the other for none, so both together are refused.
        CLI::Option* extendOption =
            app.add_option("--extend", extend,
                           "islands reach from their cores through the neighbouring windows at or under this "
                           "P-value (at most 0.1, the largest a window is recorded at)")
                ->check(realNumber(0, 0.1))
                ->default_str("0.1");
        app.add_flag("--no-extend", noExtend, "islands of the cores alone")->excludes(extendOption);
        // Calibration is on unless --no-calibrate is given, so this flag states the default aloud.
        // Named together with --no-calibrate it is refused, as are the two null-window settings,
        // which would have nothing to act on.
        CLI::Option* calibrateFlag = app.add_flag(
            "--calibrate", calibrate, "judge every window by a null distribution fitted on random null windows of "
                                      "its replicon, per window size and for the refinement (the default)");
        CLI::Option* noCalibrateFlag =
            app.add_flag("--no-calibrate", noCalibrate, "judge windows by the t-test's own P-values")
                ->excludes(calibrateFlag);
        app.add_option("--null-model", nullModel,
                       "empirical: median and quartiles of the null windows' t, one-sided P-values; "
                       "median: genomic control by the median t^2, two-sided P-values")
            ->check(CLI::IsMember({"empirical", "median"}))
            ->excludes(noCalibrateFlag)
            ->capture_default_str();
        app.add_option("--null-windows", nullWindows, "null windows per window size")
            ->check(wholeNumber(10, 1000000))
            ->excludes(noCalibrateFlag)
            ->capture_default_str();
        app.add_option("--replicons", replicons,
                       "which records are scanned together: auto (records titled plasmid alone, the rest "
                       "pooled), pool (all together), each (every record alone)")
            ->check(CLI::IsMember({"auto", "pool", "each"}))
            ->capture_default_str();
        app.add_option("--islands", islands,
                       "run the refinement alone on these islands: a BED file, or for a genome of one record "
                       "an islands file (start TAB end)");
        app.add_option("--known", known,
                       "known islands to draw beside the calls in plot.svg and list in report.html: a BED "
                       "file (record, start, end, name)");
        app.add_flag("--no-evidence", noEvidence,
                     "islands as the scan calls them: no RNA genes, repeats, placed edges or confidence");
        app.add_flag("--no-trna", noTransferRna, "do not search tRNA and tmRNA genes (aragorn)");
        app.add_flag("--no-rrna", noRibosomalRna, "do not search rRNA genes (barrnap)");
        app.add_flag("--whole-genome-rna", wholeGenomeRna,
                     "search tRNA, tmRNA and rRNA genes over the whole genome, while the scan runs, rather than "
                     "near the candidate islands only (the same evidence; every gene in islands.gff3)");
        app.add_option("--aragorn", options.evidence.aragorn, "the aragorn program: a name on PATH or a path")
            ->capture_default_str();
        app.add_option("--barrnap", options.evidence.barrnap, "the barrnap program: a name on PATH or a path")
            ->capture_default_str();
        app.add_flag("--composition-only", compositionOnly,
                     "call every island the composition scan finds (at --fdr 0.1 unless given), with the classes "
                     "of their tRNA genes and repeats, instead of the candidates that mobility genes back");
        app.add_flag("--no-mobility", noMobility,
                     "do not search mobility genes (integrases, transposases, ...: prodigal and hmmsearch); "
                     "calls are then made by composition alone, as with --composition-only");
        app.add_option("--prodigal", options.evidence.prodigal, "the prodigal program: a name on PATH or a path")
            ->capture_default_str();
        app.add_option("--hmmsearch", options.evidence.hmmsearch, "the hmmsearch program: a name on PATH or a path")
            ->capture_default_str();
        app.add_option("--mobility-hmm", mobilityHmm,
                       "the profile HMMs of the mobility-gene families, gzip or plain (default: " +
                           std::string(mobilityHmmFileName) + " shipped with the program)");
        app.add_option("--tool-timeout", options.evidence.tools.seconds,
                       "seconds each run of aragorn, barrnap, prodigal or hmmsearch may take before it is "
                       "stopped and its genes are not searched")
            ->check(realNumber(0.001, 1e6))
            ->capture_default_str();
        // One file per use, so that the genomes may follow it: "--relatives A B g.fa" would
        // otherwise take the genome for a relative.
        app.add_option("--relatives", relatives,
                       "a genome related to every genome of the run (FASTA or FASTQ, plain or gzip; drafts too), "
                       "one file per use: repeat the option for more; each island is counted in those that carry "
                       "it and those that lack it")
            ->expected(1)
            ->allow_extra_args(false)
            ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
        app.add_flag("--relatives-within-run", options.relativesWithinRun,
                     "compare each genome with the other genomes of the run as its relatives");
        app.add_option("--relatives-preset", options.relatives.preset,
                       "minimap2's preset for the relatives: asm5 (strains up to about 5 % apart) or asm10 (10 %)")
            ->check(CLI::IsMember({"asm5", "asm10"}))
            ->capture_default_str();
        // No range is attached here; checkOptions tests it, since 0 itself must be refused while
        // every share above it up to 1 is allowed.
        app.add_option("--relatives-absent", options.comparative.absentShare,
                       "share of the relatives that must lack a stretch of 8 kb or more (carrying its flanks) for "
                       "it to be called an island on that comparison alone")
            ->capture_default_str();
        app.add_option("--replicates", options.replicates,
                       "scans per genome with seeds drawn from --seed; islands are their consensus")
            ->check(wholeNumber(1, 100))
            ->capture_default_str();
        app.add_option("-o,--outdir", outputFolder_, "output folder, created with its parents if missing")
            ->capture_default_str();
        // The check does not depend on the machine, so a command line is valid on a small and a
        // large one alike. A number above the cores is lowered after parsing.
        app.add_option("-t,--threads", options.threads, "threads (default: the machine's cores)")
            ->check(wholeNumber(1, 1024))
            ->default_str("cores, here " + std::to_string(machineThreads()));
        app.add_option("--seed", seed, "seed of the sample generator (default: the clock, printed)")
            ->check(wholeNumber(0, UINT32_MAX));
        app.add_option("--name", options.genomeName,
                       "the genome's name, which names its folder (default: the file's name without its "
                       "extensions; stdin for -); one genome only");
        CLI::Option* quietFlag =
            app.add_flag("-q,--quiet", options.quiet, "print nothing but errors and warnings");
        app.add_flag("-v,--verbose", options.verbose,
                     "print each phase as it starts and each null model fitted, besides each genome's summary")
            ->excludes(quietFlag);
        app.add_flag("--check", options.checkOnly,
                     "check the options and end: status 0 when a run would take them, a usage error otherwise; "
                     "no genome is read and nothing is written");
        app.add_option("genomes", genomes_, "FASTA or FASTQ files, plain, gzip or bgzip; - reads standard input")
            ->required();
    }

    // These initialisers run before the constructor's body although they stand below it, so the
    // options declared there already see the default folder name.
    int measureNumber_ = 4;
    std::string outputFolder_ = "tarnevo-results";
    std::vector<std::string> genomes_;
};

// Leaves by an exception, so the checks that call it need no return path and the first problem
// found ends the parsing.
[[noreturn]] void usageError(const std::string& message)
{
    throw usageFailure("run", message);
}

// Names the option to blame for a parameter. The window size and the step have an option per
// phase, so refinement picks between two names; the other parameters are shared, and both phases
// give the same name.
std::string optionOf(ScanParameter parameter, bool refinement)
{
    switch (parameter) {
        case ScanParameter::measure:
            return "--measure";
        case ScanParameter::kmerLength:
            return "--kmer";
        case ScanParameter::windowSize:
            return refinement ? "--refine-window" : "--window";
        case ScanParameter::windowStep:
            return refinement ? "--refine-step" : "--step";
        case ScanParameter::sampleCount:
            return "--samples";
        case ScanParameter::windowIncrement:
            return "--increment";
    }
    // Reached for a value outside the cases above, so that the message still reads as a sentence.
    return "an option";
}

void checkProblems(const std::vector<ParameterProblem>& problems, bool refinement)
{
    if (problems.empty()) return;
    // One problem is reported at a time, the first in the list; the user meets the next one on the
    // next try.
    const ParameterProblem& problem = problems.front();
    // With limits 1 and 7 the text is "from 1 to 7"; without an upper limit and with a smallest
    // value of 8 it is "at least 8".
    std::string allowed = problem.largest ? "from " + std::to_string(problem.smallest) + " to " +
                                                std::to_string(*problem.largest)
                                          : "at least " + std::to_string(problem.smallest);
    if (problem.parameter == ScanParameter::windowSize) allowed += " (the k-mer size)";
    usageError(optionOf(problem.parameter, refinement) + " " + std::to_string(problem.value) + ": must be " +
               allowed);
}

// Expects the options fully assembled, with genomes, relatives, calling rule and thread count in
// place, because most checks here weigh one option against another. It returns nothing and ends in
// a usage error at the first conflict.
void checkOptions(const RunOptions& options)
{
    checkProblems(parameterProblems(options.first), false);
    // The first phase scans window sizes from --window up to largestWindowSize:
    // a larger first window would test no window at all.
    if (!options.islandsFile && options.first.windowSize > largestWindowSize)
        usageError("--window " + std::to_string(options.first.windowSize) + ": must be at most " +
                   std::to_string(largestWindowSize) + ", the largest window the first phase scans");
    // The refinement has parameters of its own, derived from the options, and they are tested only
    // when that phase will run. A bad --refine-window therefore does not stop a run with
    // --no-refine.
    if (options.refine) checkProblems(parameterProblems(options.refinement()), true);
    if (options.overlapWindowCount < 1)
        usageError("--min-windows " + std::to_string(options.overlapWindowCount) + ": must be at least 1");
    if (options.first.sampleCount < 2)
        usageError("--samples " + std::to_string(options.first.sampleCount) +
                   ": must be at least 2, for the t-test needs two pairs");
    // The parser's range includes 0, at which no window could be expected to pass, so 0 is refused
    // here. The negated form also refuses a value that is not a number, for which every comparison
    // is false.
    if (!(options.falseDiscoveryRate > 0))
        usageError("--fdr " + formatDefault(options.falseDiscoveryRate) + ": must be above 0 and at most 1");
    if (options.refineOverlapWindowCount < 1)
        usageError("--refine-min-windows " + std::to_string(options.refineOverlapWindowCount) +
                   ": must be at least 1");
    if (!options.evidence.enabled && options.replicates > 1)
        usageError("--no-evidence and --replicates " + std::to_string(options.replicates) +
                   " cannot be used together: the consensus of replicate scans is part of the evidence");
    const bool relatives = !options.relativeFiles.empty() || options.relativesWithinRun;
    // Either way of giving relatives leads here, and the message names the one used: with no files
    // listed it must have been --relatives-within-run. When both were given, --relatives is named.
    if (relatives && !options.evidence.enabled)
        usageError("--no-evidence and --relatives" + std::string(options.relativeFiles.empty() ? "-within-run" : "") +
                   " cannot be used together: what the relatives carry is part of the evidence");
    const double absent = options.comparative.absentShare;
    if (!(absent > 0 && absent <= 1))
        usageError("--relatives-absent " + formatDefault(absent) + ": must be above 0 and at most 1");
    if (options.relativesWithinRun && options.genomes.size() < 2)
        usageError("--relatives-within-run needs at least two genomes, not " + std::to_string(options.genomes.size()));
    if (options.relativesWithinRun)
        for (const auto& genome : options.genomes)
            if (genome == "-")
                usageError("--relatives-within-run and the genome - cannot be used together: standard input is "
                           "read once");
    if (options.islandsFile && !options.refine) usageError("--islands and --no-refine cannot be used together");
    if (options.islandsFile && options.genomes.size() != 1)
        usageError("--islands needs exactly one genome, not " + std::to_string(options.genomes.size()));
    // Maps each folder name to the genome that claimed it first. For a/x.fa and b/x.fa the second
    // emplace inserts nothing and returns the first entry, so the message can name both files. A
    // genome listed twice is caught in the same way.
    std::map<std::string, std::string> seen;
    for (const auto& genome : options.genomes) {
        const std::string name = genomeNameOf(genome);
        const auto [at, fresh] = seen.emplace(name, genome.string());
        if (!fresh)
            usageError("genomes " + at->second + " and " + genome.string() + " would both write the folder " +
                       name);
    }
}

}  // namespace

// Returns nothing when the parser has already dealt with the command line, which the caller takes
// as success; a wrong command line leaves as an exception. The files of --known and --relatives
// are read here, so the call may take time with large relatives.
std::optional<RunOptions> parseRunOptions(const std::vector<std::string>& arguments)
{
    RunCommand command;
    if (!parseOptions(command.app, "run", arguments)) return std::nullopt;
    // An empty value would otherwise pass for "not given": the current folder.
    if (command.outputFolder_.empty()) usageError("--outdir \"\": must name a folder");
    // The copy brings along every value the parser bound directly to options. From here on the raw
    // members of command are read, and the results are written to this copy.
    RunOptions options = command.options;
    options.first.measure = command.measureNumber_;
    options.refine = !command.noRefine;
    options.seed = command.seed;
    options.outputFolder = command.outputFolder_;
    if (!command.islands.empty()) options.islandsFile = command.islands;
    // Asks whether the option was given and not whether its text is empty, so that --known "" is
    // refused and not silently ignored.
    if (command.app.count("--known") > 0) {
        if (command.known.empty()) usageError("--known \"\": must name a BED file");
        options.knownFile = command.known;
        // Read and checked here, so that a bad line is a usage error before any scan starts.
        std::optional<std::string> text;
        // Two outcomes need a message: a Failure from reading or parsing is caught here, while a
        // missing file yields no text without throwing and is tested after the block.
        try {
            text = readInputFile(command.known);
            if (text) options.known = parseKnownIslands(*text, command.known);
        } catch (const Failure& failure) {
            usageError("--known " + std::string(failure.what()));
        }
        if (!text) usageError("--known " + command.known + ": " + systemReason(ENOENT));
    }
    for (const std::string& relative : command.relatives) {
        if (relative.empty() || relative == "-")
            usageError("--relatives \"" + relative + "\": must name a file (standard input is the genome's)");
        options.relativeFiles.emplace_back(relative);
    }
    // An empty calibration means that windows keep the t-test's own P-values. Otherwise any model
    // name but "median" is the empirical one, which is sound because the parser admits just those
    // two names.
    if (command.noCalibrate)
        options.calibration.reset();
    else
        options.calibration = Calibration{command.nullWindows, command.nullModel == "median"
                                                                   ? NullModel::medianInflation
                                                                   : NullModel::empirical};
    if (command.fdr) {
        // A cut-off replaces the false discovery rate in its own phase. --cutoff 0.05 with --fdr
        // 0.1 is accepted while the refinement still runs by the rate, but with --no-refine or a
        // --refine-cutoff no phase is left for it.
        if (options.cutOffPValue && (options.refineCutOffPValue || !options.refine))
            usageError("--fdr has no phase to call: --cutoff and --refine-cutoff fix both");
        options.falseDiscoveryRate = *command.fdr;
        // Both rates are set, because callByCompositionAlone copies this one over the other. Were
        // only the first set, a run with --fdr 0.2 and --composition-only would fall back to the
        // composition default and lose the user's 0.2.
        options.compositionFalseDiscoveryRate = *command.fdr;
    }
    if (command.noExtend)
        options.extendPValue.reset();
    else if (command.extend)
        options.extendPValue = *command.extend;
    // The parser admits three names, so what is neither "pool" nor "each" is "auto".
    options.replicons = command.replicons == "pool"   ? RepliconRule::pooled
                        : command.replicons == "each" ? RepliconRule::eachRecord
                                                      : RepliconRule::plasmidsApart;
    options.evidence.enabled = !command.noEvidence;
    // Without the evidence there is no consensus: one scan, unless more are asked for (a usage error).
    if (command.noEvidence && command.app.count("--replicates") == 0) options.replicates = 1;
    options.evidence.searchTransferRna = !command.noTransferRna;
    options.evidence.searchRibosomalRna = !command.noRibosomalRna;
    options.evidence.rnaNearIslands = !command.wholeGenomeRna;
    // Composition-only calling does not weigh mobility genes, so the search for them is switched
    // off together with it.
    options.evidence.searchMobility = !command.noMobility && !command.compositionOnly;
    // Islands given with --islands are refined as given, not weighed as candidates.
    if (command.compositionOnly || command.noMobility || command.noEvidence || options.islandsFile)
        options.callByCompositionAlone();
    // A file the user names must exist, and the error_code form makes a failed lookup count as
    // missing instead of throwing. A shipped file that is not found is no error here: the option
    // keeps its earlier value, and the run can still go on by composition alone.
    if (command.app.count("--mobility-hmm") > 0) {
        std::error_code error;
        if (!std::filesystem::is_regular_file(command.mobilityHmm, error))
            usageError("--mobility-hmm " + command.mobilityHmm + ": no such file");
        options.evidence.mobilityHmm = command.mobilityHmm;
    } else if (const auto shipped = shippedDataFile(runningProgram(), mobilityHmmFileName)) {
        options.evidence.mobilityHmm = shipped->string();
    }
    // More threads than cores only cost memory and time; the run warns and uses the cores.
    if (options.threads > machineThreads()) {
        // Asking for 64 threads on 8 cores leaves 64 in threadsAsked and 8 in threads. The first
        // is set in this case alone, and its presence is what makes the run command print its
        // warning.
        options.threadsAsked = options.threads;
        options.threads = machineThreads();
    }
    // Copied after the limit above, so that the evidence search and the comparison with relatives
    // do not start more threads than the scan may use.
    options.evidence.threads = options.threads;
    options.relatives.threads = options.threads;
    for (const auto& genome : command.genomes_) options.genomes.emplace_back(genome);
    options.arguments = arguments;
    options.date = provenanceDate(std::getenv("SOURCE_DATE_EPOCH"), std::time(nullptr));
    // The cheap checks come before the relatives are read, so a wrong combination of options is
    // reported without first reading whole genomes.
    checkOptions(options);
    // Read once here, so that a relative that cannot be read is one message before any scan starts.
    for (const auto& relative : options.relativeFiles) {
        // The sequences are dropped at once; what counts is whether reading throws. The price is
        // one full read of each relative before the run begins.
        try {
            readSequenceFile(relative);
        } catch (const Failure& failure) {
            usageError("--relatives " + std::string(failure.what()));
        }
    }
    return options;
}

// Changes the rule and the rate together, since each rule has its own default rate. A second call
// changes nothing more, so the run command may call it again on a copy of the options when
// mobility genes turn out not to be searchable. --fdr must have been applied before the first
// call.
void RunOptions::callByCompositionAlone()
{
    calling = CallingRule::composition;
    falseDiscoveryRate = compositionFalseDiscoveryRate;
}

// The name from --name wins over the one derived from the file.
std::string RunOptions::genomeNameFor(const std::filesystem::path& genome) const
{
    return genomeName ? *genomeName : genomeNameOf(genome);
}

// Lists the files of --relatives first, then, with --relatives-within-run, the other genomes in
// command-line order. With genomes a, b and c and the relative r, b gets r, a and c. The genome
// itself is left out by comparing paths as they were written.
std::vector<std::filesystem::path> RunOptions::relativesOf(const std::filesystem::path& genome) const
{
    std::vector<std::filesystem::path> relatives = relativeFiles;
    if (relativesWithinRun)
        for (const auto& other : genomes)
            if (other != genome) relatives.push_back(other);
    return relatives;
}

// Returns one seed fewer than there are replicates, as the loop starts at 1: 5 replicates give 4
// seeds, and 1 gives none. The standard fixes the sequence of mt19937, so the same seed yields the
// same list on every platform, and asking for more replicates extends the list without changing
// its beginning.
std::vector<std::uint32_t> replicateSeeds(std::uint32_t seed, int replicates)
{
    std::mt19937 generator(seed);
    std::vector<std::uint32_t> seeds;
    for (int r = 1; r < replicates; ++r) seeds.push_back(static_cast<std::uint32_t>(generator()));
    return seeds;
}

}  // namespace tarnevo
