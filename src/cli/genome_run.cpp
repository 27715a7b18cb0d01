#include "cli/genome_run.hpp"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cerrno>
#include <map>

#include "cli/deferred_signals.hpp"
#include "cli/run_output.hpp"
#include "core/atomic_file.hpp"
#include "core/failure.hpp"
#include "core/owned_file.hpp"
#include "core/sha256.hpp"
#include "formats/given_islands.hpp"
#include "wording/engine_facts.hpp"
#include "reports/bed_file.hpp"
#include "reports/genome_report.hpp"
#include "formats/islands_file.hpp"
#include "formats/result_file_names.hpp"
#include "formats/scan_result_file.hpp"
#include "reports/output_names.hpp"
#include "formats/sequence_file.hpp"
#include "formats/sequence_names.hpp"
#include "analysis/genome_analysis.hpp"
#include "reports/summary_index.hpp"
#include "reports/summary_table.hpp"
#include "evidence/mobility_genes.hpp"
#include "reports/result_text.hpp"
#include "reports/written_positions.hpp"
#include "scan/refinement.hpp"
#include "scan/replicons.hpp"

namespace tarnevo {
namespace {

// The records of a genome as read, and how they are scanned.
struct Genome {
    std::string name;
    SequenceFile file;
    // The indexes point into file.records; the first record of each inner list gives the replicon
    // its name.
    std::vector<std::vector<int>> replicons;  // record indexes scanned together
};

Genome readRunGenome(const std::filesystem::path& path, const RunOptions& options, Progress& progress)
{
    Genome genome{options.genomeNameFor(path), readSequenceFile(path), {}};
    for (const std::string& notice : genome.file.notices) progress.warning("tarnevo: " + notice);
    std::int64_t total = 0;
    for (const SequenceRecord& record : genome.file.records) total += record.baseCount();
    if (total > INT_MAX)
        throw Failure(path.string() + ": " + std::to_string(total) + " letters; genomes of at most " +
                      std::to_string(INT_MAX) + " letters can be scanned");
    std::vector<std::string> titles;
    for (const SequenceRecord& record : genome.file.records) titles.push_back(record.title);
    genome.replicons = groupReplicons(titles, options.replicons);
    bool anyLongEnough = false;
    const int window = options.islandsFile ? options.refineWindow : options.first.windowSize;
    // A line for each of the first few short records, and one for the rest:
    // a draft assembly of thousands of tiny contigs must not flood the log.
    constexpr long long namedShortRecords = 10;
    long long shortRecords = 0;
    for (const std::vector<int>& replicon : genome.replicons)
        for (const int r : replicon) {
            const SequenceRecord& record = genome.file.records[static_cast<std::size_t>(r)];
            if (record.baseCount() > window)
                anyLongEnough = true;
            else if (!options.islandsFile && ++shortRecords <= namedShortRecords)
                progress.line("tarnevo: " + path.string() + ": record " + shortenedForMessages(record.name) + " (" +
                              std::to_string(record.baseCount()) + " letters) is not longer than the first window (" +
                              std::to_string(window) + "); " +
                              (replicon.size() > 1 ? "it serves only as sample material"
                                                   : "it is a replicon of its own and is not scanned"));
        }
    if (shortRecords > namedShortRecords)
        progress.line("tarnevo: " + path.string() + ": " + std::to_string(shortRecords - namedShortRecords) +
                      " more records are not longer than the first window (" + std::to_string(window) +
                      "); they serve only as sample material");
    // Records are kept apart in folders named after them: two names may not share one.
    std::map<std::string, std::string> folders;
    for (const SequenceRecord& record : genome.file.records) {
        if (const auto problem = recordNameProblem(record.name))
            throw Failure(path.string() + ": record " + shortenedForMessages(record.name) + ": " + *problem);
        const auto [at, fresh] = folders.emplace(recordFolderName(record.name), record.name);
        if (!fresh)
            throw Failure(path.string() + ": records " + shortenedForMessages(at->second) + " and " +
                          shortenedForMessages(record.name) + " would share the result folder " +
                          shortenedForMessages(at->first));
    }
    if (!anyLongEnough)
        throw Failure(path.string() + ": no record is longer than the window of " + std::to_string(window) +
                      " letters");
    return genome;
}

// The replicon's first record, which names the replicon when the genome has
// several, each with its own null and cut-off; empty for one replicon.
std::string repliconName(const Genome& genome, int replicon)
{
    // Callers take an empty name to mean that no replicon needs telling apart, and then leave it
    // out of progress lines and parameter names.
    if (genome.replicons.size() < 2) return {};
    const int first = genome.replicons[static_cast<std::size_t>(replicon)].front();
    return genome.file.records[static_cast<std::size_t>(first)].name;
}

// The progress of the engine's analysis in the run's words.
class ProgressObserver final : public GenomeAnalysisObserver {
public:
    ProgressObserver(const RunOptions& options, const std::filesystem::path& path, const Genome& genome,
                     Progress& progress)
        : options_(options), path_(path), genome_(genome), scans_(options.replicates), progress_(progress)
    {
    }

    void phaseStarted(int scan, ScanPhase phase, long long windows) override
    {
        progress_.phaseStarted(genome_.name, phaseWords(phase) + label(scan), windows);
    }

    // The record number is an index over the whole genome, not within its replicon.
    void windowJudged(int /*scan*/, int record, const WindowOutcome& outcome) override
    {
        progress_.window(genome_.file.records[static_cast<std::size_t>(record)].name, outcome.window.size);
    }

    // The replicate scans meet what the run's own scan met (a window size
    // too large for a record) once more: said once, and again under --verbose.
    void notice(int scan, const std::string& line) override
    {
        if (scan == 0)
            progress_.line("tarnevo: " + genome_.name + ": " + line);
        else
            progress_.detail("tarnevo: " + genome_.name + label(scan) + ": " + line);
    }

    void inflationMeasured(int /*scan*/, ScanPhase phase, int replicon, int size,
                           const Inflation& inflation) override
    {
        const bool empirical = inflation.model == NullModel::empirical;
        const std::string name = repliconName(genome_, replicon);
        const std::string over = " over " + std::to_string(inflation.nullWindows) + " null windows";
        const std::string fit =
            !empirical ? "lambda " + formatFixed(inflation.lambda, 3) + " (median t^2 " +
                             formatFixed(inflation.medianTSquared, 3) + over + ")"
            : inflation.fitted
                ? "null location " + formatFixed(inflation.location, 3) + ", scale " +
                      formatFixed(inflation.scale, 3) + over
                : "no null fitted, for more than a quarter of the " + std::to_string(inflation.nullWindows) +
                      " null windows have samples without any spread; no window of this size is judged "
                      "significant";
        // A null fitted is a detail of the scan; one that could not be is news.
        const std::string text = "tarnevo: " + genome_.name + ": " + (name.empty() ? "" : name + ", ") +
                                 phaseWords(phase) + ", window " + std::to_string(size) + ": " + fit;
        if (empirical && !inflation.fitted)
            progress_.line(text);
        else
            progress_.detail(text);
    }

    void phaseFinished(int /*scan*/, ScanPhase /*phase*/) override { progress_.phaseFinished(); }

    // Lines whose record is none of the genome's may belong to another genome
    // of the run; they are named in a warning when the run has no other
    // genome, or when no line is the genome's.
    void knownIslandsLeftOut(const std::vector<std::string>& unmatched, bool anyKept) override
    {
        if (options_.genomes.size() > 1 && anyKept) return;
        std::vector<std::string> names;
        for (const SequenceRecord& record : genome_.file.records) names.push_back(record.name);
        const bool one = unmatched.size() == 1;
        progress_.warning("tarnevo: " + genome_.name + ": warning: --known " + options_.knownFile->string() +
                          ": the lines of " + recordNameList(unmatched) + " are left out: " +
                          (one ? "it names" : "they name") + " no record of " + genome_.name +
                          " (its records: " + recordNameList(names) + "), neither by the record's name nor by a "
                          "word of its title");
    }

    // One line for a replicon a phase could not judge, naming the file and the replicon.
    void repliconUnjudged(const UnjudgedReplicon& left, std::size_t scan, std::size_t scans) override
    {
        const int first = genome_.replicons[static_cast<std::size_t>(left.replicon)].front();
        const std::string& name = genome_.file.records[static_cast<std::size_t>(first)].name;
        const std::string which = scan == 0 ? "" : " in scan " + std::to_string(scan + 1) + " of " + std::to_string(scans);
        progress_.warning("tarnevo: " + path_.string() + ": replicon " + shortenedForMessages(name) +
                          ": the t-test cannot be evaluated on its windows (" + left.reason + ")" + which +
                          ", as on a sequence of low complexity: " +
                          (left.phase == ScanPhase::first ? "it is not scanned" : "its islands are not refined") +
                          ", and the other replicons' results are written");
    }

    // A failed tool is a warning, said under --quiet too.
    void evidenceNotice(const std::string& line) override { progress_.warning("tarnevo: " + genome_.name + ": " + line); }

    void scoreCallingUnavailable() override
    {
        progress_.warning("tarnevo: " + genome_.name +
                          ": mobility genes not searched, so the islands are the composition scan's candidates "
                          "at --fdr " + formatDefault(options_.falseDiscoveryRate) +
                          ", not called by their evidence");
    }

private:
    static std::string phaseWords(ScanPhase phase)
    {
        return phase == ScanPhase::first ? "first phase" : "refinement";
    }
    // Which of the replicate scans runs: the first is the run's own.
    std::string label(int scan) const
    {
        return scan == 0 ? std::string()
                         : " (scan " + std::to_string(scan + 1) + " of " + std::to_string(scans_) + ")";
    }

    const RunOptions& options_;
    const std::filesystem::path& path_;
    const Genome& genome_;
    int scans_;
    Progress& progress_;
};

// Islands given with --islands: BED (record, start, end; 0-based, end
// exclusive), or for a genome of one record the islands-file form, with the
// file read for the inputs of the provenance. Throws Failure when no island
// is longer than the refinement window.
GivenIslands readGivenIslands(const RunOptions& options, const Genome& genome)
{
    const std::filesystem::path& path = *options.islandsFile;
    const std::optional<std::string> text = readInputFile(path);
    if (!text) throw Failure(path.string() + ": cannot be opened for reading: " + systemReason(ENOENT));
    GivenIslands given{parseGivenIslands(*text, path.string(), genome.file, genome.name),
                       {path.string(), text->size(), sha256Hex(*text)}};
    const RefinementParameters refinement = options.refinement();
    if (refinementWindowCount(given.islands, refinement.windowSize, refinement.windowStep) == 0)
        throw Failure(path.string() + ": no island is longer than the refinement window of " +
                      std::to_string(options.refineWindow) + " letters, so no window would be tested");
    return given;
}

std::string scanResultText(const SequenceRecord& record, const std::vector<SignificantWindow>& windows)
{
    std::string text;
    // The loop variable is a copy on purpose. The caller's windows must keep their letter
    // positions, because addPhase passes the same ones to addWindows, which maps them itself;
    // changing them here would map them twice.
    for (SignificantWindow written : windows) {
        written.centre = writtenCentre(record, written.centre);
        text += formatScanLine(written);
    }
    return text;
}

// Takes the islands by value, since the bounds are overwritten here while addIslands still needs
// the originals. When written length and letter count agree, the bounds are left as they are and
// not clamped, so an end in this file can differ by a letter from the one in the results.
// writtenBounds returns both values before either bound is assigned.
std::string islandsText(const SequenceRecord& record, std::vector<Island> islands)
{
    // The islands file keeps the merge's own bounds, as island calling writes them.
    if (record.writtenLength != record.baseCount())
        for (Island& island : islands) std::tie(island.start, island.end) = writtenBounds(record, island);
    return islandsFileText(islands);
}

// How the results are made: the command line as given, the genome file with
// its size and checksum (an islands file joins when it is read), the seed
// and the date.
Provenance provenanceOf(const RunOptions& options, const std::filesystem::path& path, const Genome& genome,
                        std::uint32_t seed)
{
    Provenance provenance{TARNEVO_VERSION, {"tarnevo", "run"}, {}, {}, seed, options.date};
    provenance.command.insert(provenance.command.end(), options.arguments.begin(), options.arguments.end());
    provenance.inputs.push_back({path.string(), genome.file.inputBytes, genome.file.inputSha256});
    return provenance;
}

// The run's settings as the results keep them.
RunSettings runSettingsOf(const RunOptions& o)
{
    RunSettings settings;
    settings.measure = o.first.measure.number();
    settings.kmerLength = o.first.kmerLength;
    settings.windowSize = o.first.windowSize;
    settings.windowIncrement = o.first.windowIncrement;
    settings.windowStep = o.first.windowStep;
    settings.sampleCount = o.first.sampleCount;
    settings.cutOffPValue = o.cutOffPValue;
    settings.overlapWindowCount = o.overlapWindowCount;
    if (o.refine)
        settings.refinement = {o.refineWindow, o.refineStep, o.refineCutOffPValue, o.refineOverlapWindowCount};
    settings.byFdr = o.firstByFdr() || (o.refine && o.refinementByFdr());
    settings.falseDiscoveryRate = o.falseDiscoveryRate;
    settings.extendPValue = o.extendPValue;
    if (o.calibration) {
        settings.nullWindows = o.calibration->nullWindows;
        settings.empiricalNull = o.calibration->model == NullModel::empirical;
    }
    settings.eachRecordAReplicon = o.replicons == RepliconRule::eachRecord;
    if (o.islandsFile) settings.islandsFile = o.islandsFile->string();
    settings.replicates = o.replicates;
    if (!o.relativeFiles.empty() || o.relativesWithinRun)
        settings.relatives = RunSettings::Relatives{o.relatives.preset, o.comparative.absentShare};
    return settings;
}

// The settings columns of the genome's row in summary.tsv.
std::vector<std::pair<std::string* (*)(SummaryRow&), std::string>> summarySettings(const RunOptions& o)
{
    const bool byFdr = (!o.islandsFile && o.firstByFdr()) || (o.refine && o.refinementByFdr());
    const std::string nullModel = !o.calibration ? "none"
                                  : o.calibration->model == NullModel::empirical ? "empirical"
                                                                                  : "median";
    return {{[](SummaryRow& r) { return &r.measure; }, std::to_string(o.first.measure.number())},
            {[](SummaryRow& r) { return &r.k; }, std::to_string(o.first.kmerLength)},
            {[](SummaryRow& r) { return &r.window; }, std::to_string(o.first.windowSize)},
            {[](SummaryRow& r) { return &r.increment; }, std::to_string(o.first.windowIncrement)},
            {[](SummaryRow& r) { return &r.step; }, std::to_string(o.first.windowStep)},
            {[](SummaryRow& r) { return &r.samples; }, std::to_string(o.first.sampleCount)},
            {[](SummaryRow& r) { return &r.fdr; }, byFdr ? formatDefault(o.falseDiscoveryRate) : "-"},
            {[](SummaryRow& r) { return &r.cutoff; }, o.cutOffPValue ? formatDefault(*o.cutOffPValue) : "-"},
            {[](SummaryRow& r) { return &r.refineCutoff; },
             o.refine && o.refineCutOffPValue ? formatDefault(*o.refineCutOffPValue) : "-"},
            {[](SummaryRow& r) { return &r.nullModel; }, nullModel},
            {[](SummaryRow& r) { return &r.replicates; }, std::to_string(o.replicates)},
            {[](SummaryRow& r) { return &r.nullWindows; },
             o.calibration ? std::to_string(o.calibration->nullWindows) : "-"},
            // The islands reach out from their cores only where a phase calls by the rate.
            {[](SummaryRow& r) { return &r.extend; }, byFdr && o.extendPValue ? formatDefault(*o.extendPValue) : "-"},
            {[](SummaryRow& r) { return &r.replicons; }, o.replicons == RepliconRule::pooled       ? "pool"
                                                         : o.replicons == RepliconRule::eachRecord ? "each"
                                                                                                   : "auto"}};
}

// Writes the genome's folder whole into the output folder and its row into
// the folder's summary.tsv (and the folder's index.html anew from the
// table), with the interrupting signals held back while it is written: one
// that arrives gives the writing up between two files, which removes what was
// written. The folder's lock is held from before the temporary folder is made
// until the row is in, so that runs writing into one output folder at once
// swap and index one genome after the other, and the row of a genome always
// comes from the run whose folder is in place. A folder of the user's own
// that has appeared at the genome's name meanwhile is kept
// (checkReplaceableAtSwap). Returns whether something lay at its name before
// (an earlier run's folder).
bool writeGenomeFolder(const RunOptions& options, const std::string& name, const std::vector<FolderFile>& files,
                       const SummaryRow& row)
{
    const Folder output = openFolder(options.outputFolder, AbsentFolder::create);
    if (!output) throw Failure(cannotWriteMessage(options.outputFolder, errno));
    struct stat earlier {};
    const bool replacing = ::fstatat(output.descriptor(), name.c_str(), &earlier, AT_SYMLINK_NOFOLLOW) == 0;
    DeferredSignals signals;
    const FolderLock lock(output);
    replaceFolderAtomically(
        output, name, files, [&] { signals.stopIfInterrupted(options.outputFolder / name); },
        [&](const Folder& old) { checkReplaceableAtSwap(old, name); });
    // The folder's index page follows its table, made by the code summarize uses.
    replaceSummaryRow(output, row, lock, [&output](std::span<const SummaryRow> rows) {
        writeFileAtomically(output, indexFileName, summaryIndexPage(rows));
    });
    return replacing;
}

}  // namespace

SummaryRow summaryRowOf(const GenomeRun& run, std::string report)
{
    SummaryRow row = summaryRowOf(run.results, run.letters, run.gcFraction, std::move(report));
    for (const auto& [column, value] : run.settings) *column(row) = value;
    // The relatives compared, with the SHA-256 their input record holds.
    std::vector<SummaryRelative> relatives;
    for (const RelativeTrack& relative : run.results.relatives)
        for (const InputFileRecord& input : run.results.provenance.inputs)
            if (input.path == relative.name) {
                relatives.push_back({input.path, input.sha256});
                break;
            }
    row.relatives = relativesColumn(relatives);
    // What was searched, as the results say: a tool that could not run is left out.
    const GenomeResults& r = run.results;
    row.evidence = evidenceColumn({.enabled = r.evidence,
                                   .scoredCalls = r.scoredCalls,
                                   .transferRna = r.transferRnaSearch == GeneSearch::searched,
                                   .ribosomalRna = r.ribosomalRnaSearch == GeneSearch::searched,
                                   .mobility = r.mobilitySearch == GeneSearch::searched});
    return row;
}

SummaryRow summaryRowOf(const GenomeResults& results, std::int64_t letters, double gcFraction, std::string report)
{
    SummaryRow row;
    row.genome = results.name;
    row.records = static_cast<int>(results.records.size());
    row.letters = letters;
    row.gcFraction = gcFraction;
    std::int64_t length = 0;
    for (const RecordResult& record : results.records) length += record.length;
    row.length = std::to_string(length);
    row.refinedIslands = results.refined ? 0 : notRefined;
    row.refinedIslandBases = results.refined ? 0 : notRefined;
    for (const IslandResult& island : results.islands) {
        if (island.phase == ScanPhase::first) {
            ++row.firstIslands;
            row.firstIslandBases += island.end - island.start;
        } else {
            ++row.refinedIslands;
            row.refinedIslandBases += island.end - island.start;
        }
    }
    row.seed = results.seed;
    row.seconds = results.seconds;
    row.report = std::move(report);
    return row;
}

namespace {

// The dialogue's own files of every record the run's scan scanned, by their
// path in the genome's folder: for each phase, its scan result file and its
// islands file, in the record's written positions.
std::vector<FolderFile> recordFolderFiles(const Genome& genome, const GenomeScan& scan, DistanceMeasure measure)
{
    std::vector<FolderFile> files;
    for (const auto& [phase, first] : {std::pair{&scan.first, true}, std::pair{&scan.refinement, false}})
        for (const RepliconPhase& replicon : phase->replicons)
            for (const int r : genome.replicons[static_cast<std::size_t>(replicon.replicon)]) {
                const auto index = static_cast<std::size_t>(r);
                if (!scan.scanned[index]) continue;
                const SequenceRecord& record = genome.file.records[index];
                const RecordPhase& found = phase->records[index];
                const std::string folder = recordFolderName(record.name) + "/";
                files.push_back({folder + (first ? firstPhaseResultFileName(measure) : refinementResultFileName(measure)),
                                 scanResultText(record, found.windows)});
                files.push_back({folder + (first ? firstPhaseIslandsFileName(measure) : refinementIslandsFileName(measure)),
                                 islandsText(record, found.islands)});
            }
    return files;
}

// What the engine is asked for one genome of the run.
GenomeAnalysisRequest analysisRequest(const RunOptions& options, const std::filesystem::path& path,
                                      const Genome& genome, std::uint32_t seed)
{
    GenomeAnalysisRequest request;
    request.name = genome.name;
    request.scan.replicons = genome.replicons;
    request.seeds = {seed};
    for (const std::uint32_t replicate : replicateSeeds(seed, options.replicates)) request.seeds.push_back(replicate);
    request.scan.first = options.first;
    if (options.refine) request.scan.refinement = options.refinement();
    request.scan.firstCalling = {options.cutOffPValue, options.overlapWindowCount};
    request.scan.refinementCalling = {options.refineCutOffPValue, options.refineOverlapWindowCount};
    request.scan.falseDiscoveryRate = options.falseDiscoveryRate;
    request.scan.extendPValue = options.extendPValue;
    request.scan.calibration = options.calibration;
    request.scan.threads = options.threads;
    if (options.islandsFile) request.givenIslands = [&options, &genome] { return readGivenIslands(options, genome); };
    request.evidence = options.evidence;
    request.calling = options.calling;
    const std::vector<std::filesystem::path> relatives = options.relativesOf(path);
    request.relativeCount = relatives.size();
    request.readRelative = [relatives](std::size_t i) {
        SequenceFile relative = readSequenceFile(relatives[i]);
        return RelativeInput{{relatives[i].string(), std::move(relative.records)},
                             {relatives[i].string(), relative.inputBytes, relative.inputSha256}};
    };
    request.relatives = options.relatives;
    request.comparative = options.comparative;
    if (options.knownFile) {
        request.knownFile = options.knownFile->string();
        request.known = options.known;
    }
    request.settings = runSettingsOf(options);
    request.provenance = provenanceOf(options, path, genome, seed);
    return request;
}

// The engine's analysis of the genome, its facts worded for the run.
GenomeAnalysis analyseRunGenome(const RunOptions& options, const MobilityModels& mobility,
                                const std::filesystem::path& path, const Genome& genome, std::uint32_t seed,
                                Progress& progress)
{
    ProgressObserver observer(options, path, genome, progress);
    try {
        return analyseGenome(genome.file.records, analysisRequest(options, path, genome, seed), mobility, observer);
    } catch (const BackgroundTooShort& problem) {
        throw Failure(describeProblem(problem));
    } catch (const NumericalFailure& problem) {
        throw Failure(path.string() + ": the t-test cannot be evaluated on the windows of " +
                      (genome.replicons.size() > 1 ? "any of its replicons" : "its sequence") + " (" +
                      problem.message + "), as on a sequence of low complexity such as a repeat of a few "
                      "letters: nothing in it can be scanned");
    }
}

}  // namespace

GenomeRun runGenome(const RunOptions& options, const MobilityModels& mobility, const std::filesystem::path& path,
                    std::uint32_t seed, Progress& progress)
{
    const auto started = std::chrono::steady_clock::now();
    const Genome genome = readRunGenome(path, options, progress);
    GenomeAnalysis analysis = analyseRunGenome(options, mobility, path, genome, seed, progress);
    GenomeRun run;
    run.results = writtenResults(std::move(analysis.results), genome.file.records);
    run.folder = options.outputFolder / genome.name;
    BaseCounts bases;
    for (const RecordResult& record : run.results.records) {
        bases.gc += record.bases.gc;
        bases.bases += record.bases.bases;
    }
    for (const SequenceRecord& record : genome.file.records) run.letters += record.baseCount();
    run.gcFraction = gcFraction(bases);
    run.settings = summarySettings(options);
    run.firstWindowsJudged = analysis.scan.first.windowsJudged;
    run.refinedWindowsJudged = analysis.scan.refinement.windowsJudged;
    const auto writing = std::chrono::steady_clock::now();
    run.results.seconds = std::chrono::duration<double>(writing - started).count();
    // The record folders' files, the genome's own and its row of the table,
    // all made before anything is written; then the folder swapped in whole.
    std::vector<FolderFile> files = recordFolderFiles(genome, analysis.scan, options.first.measure);
    for (const FolderFile& file : files) run.results.folderFiles.push_back(file.path);
    run.results.folderFiles.push_back(std::string(summaryFileName));
    for (FolderFile& file : genomeReportTexts(run.results)) files.push_back(std::move(file));
    files.push_back({std::string(summaryFileName),
                     std::string(summaryHeader) + "\n" + formatSummaryRow(summaryRowOf(run, "report.html"))});
    run.replacedEarlier =
        writeGenomeFolder(options, run.results.name, files, summaryRowOf(run, run.results.name + "/report.html"));
    run.writingSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - writing).count();
    return run;
}

GenomeRun runGenome(const RunOptions& options, const std::filesystem::path& path, std::uint32_t seed,
                    Progress& progress)
{
    const MobilityModels mobility = prepareMobilityModels(options.evidence);
    for (const std::string& line : mobility.notices) progress.warning("tarnevo: " + line);
    return runGenome(options, mobility, path, seed, progress);
}

}  // namespace tarnevo
