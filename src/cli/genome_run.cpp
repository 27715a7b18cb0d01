#include "cli/genome_run.hpp"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <cerrno>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <set>

#include "cli/deferred_signals.hpp"
#include "cli/run_output.hpp"
#include "core/atomic_file.hpp"
#include "core/failure.hpp"
#include "core/owned_file.hpp"
#include "core/parallel_for.hpp"
#include "core/sha256.hpp"
#include "dialogue/dialogue_phases.hpp"
#include "reports/bed_file.hpp"
#include "reports/genome_report.hpp"
#include "reports/known_islands.hpp"
#include "formats/islands_file.hpp"
#include "formats/result_file_names.hpp"
#include "formats/scan_result_file.hpp"
#include "reports/output_names.hpp"
#include "formats/sequence_file.hpp"
#include "formats/sequence_names.hpp"
#include "reports/summary_index.hpp"
#include "reports/summary_table.hpp"
#include "evidence/island_evidence.hpp"
#include "evidence/island_score.hpp"
#include "evidence/mobility_genes.hpp"
#include "evidence/relatives.hpp"
#include "islands/genome_scan.hpp"
#include "reports/result_text.hpp"
#include "scan/refinement.hpp"
#include "scan/replicons.hpp"

namespace tarnevo {
namespace {

constexpr std::int64_t gcBinLetters = 5000;

// The records of a genome as the engine scans them: their letters back to back.
struct Genome {
    std::string name;
    SequenceFile file;
    std::string letters;
    std::vector<int> lengths;
    std::vector<std::int64_t> offsets;          // where each record's letters begin in letters
    std::vector<std::vector<int>> replicons;  // record indexes scanned together
};

Genome readRunGenome(const std::filesystem::path& path, const RunOptions& options, Progress& progress)
{
    Genome genome{options.genomeNameFor(path), readSequenceFile(path), {}, {}, {}, {}};
    for (const std::string& notice : genome.file.notices) progress.warning("tarnevo: " + notice);
    std::int64_t total = 0;
    for (const SequenceRecord& record : genome.file.records) total += record.baseCount();
    if (total > INT_MAX)
        throw Failure(path.string() + ": " + std::to_string(total) + " letters; genomes of at most " +
                      std::to_string(INT_MAX) + " letters can be scanned");
    genome.letters.reserve(static_cast<std::size_t>(total));
    std::vector<std::string> titles;
    for (const SequenceRecord& record : genome.file.records) {
        genome.offsets.push_back(static_cast<std::int64_t>(genome.letters.size()));
        genome.letters += record.letters;
        genome.lengths.push_back(static_cast<int>(record.baseCount()));
        titles.push_back(record.title);
    }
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
    if (genome.replicons.size() < 2) return {};
    const int first = genome.replicons[static_cast<std::size_t>(replicon)].front();
    return genome.file.records[static_cast<std::size_t>(first)].name;
}

// The progress of the engine's scans in the run's words.
class ProgressObserver final : public GenomeScanObserver {
public:
    ProgressObserver(const Genome& genome, int scans, Progress& progress)
        : genome_(genome), scans_(scans), progress_(progress)
    {
    }

    void phaseStarted(int scan, GenomePhaseKind phase, long long windows) override
    {
        progress_.phaseStarted(genome_.name, phaseWords(phase) + label(scan), windows);
    }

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

    void inflationMeasured(int /*scan*/, GenomePhaseKind phase, int replicon, int size,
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

    void phaseFinished(int /*scan*/, GenomePhaseKind /*phase*/) override { progress_.phaseFinished(); }

private:
    static std::string phaseWords(GenomePhaseKind phase)
    {
        return phase == GenomePhaseKind::first ? "first phase" : "refinement";
    }
    // Which of the replicate scans runs: the first is the run's own.
    std::string label(int scan) const
    {
        return scan == 0 ? std::string()
                         : " (scan " + std::to_string(scan + 1) + " of " + std::to_string(scans_) + ")";
    }

    const Genome& genome_;
    int scans_;
    Progress& progress_;
};

double writtenCentre(const SequenceRecord& record, double centre)
{
    const double whole = std::floor(centre);
    return static_cast<double>(record.writtenPosition(static_cast<std::int64_t>(whole))) + (centre - whole);
}

std::string scanResultText(const SequenceRecord& record, const std::vector<SignificantWindow>& windows)
{
    std::string text;
    for (SignificantWindow written : windows) {
        written.centre = writtenCentre(record, written.centre);
        text += formatScanLine(written);
    }
    return text;
}

// An island's bounds in the record as written. Letter bounds are clamped to
// the record first: a window's half can reach one letter past its end.
std::pair<std::int64_t, std::int64_t> writtenBounds(const SequenceRecord& record, const Island& island)
{
    const std::int64_t start = std::clamp<std::int64_t>(island.start, 0, record.baseCount());
    const std::int64_t end = std::clamp<std::int64_t>(island.end, start, record.baseCount());
    return {record.writtenPosition(start), record.writtenEnd(end)};
}

std::string islandsText(const SequenceRecord& record, std::vector<Island> islands)
{
    // The islands file keeps the merge's own bounds, as island calling writes them.
    if (record.writtenLength != record.baseCount())
        for (Island& island : islands) std::tie(island.start, island.end) = writtenBounds(record, island);
    return islandsFileText(islands);
}

// Islands given with --islands: BED (record, start, end; 0-based, end
// exclusive), or for a genome of one record the islands-file form.
// The file read is added to the inputs of provenance.
std::vector<IslandList> readGivenIslands(const std::filesystem::path& path, const Genome& genome,
                                         Provenance& provenance)
{
    const std::optional<std::string> text = readInputFile(path);
    if (!text) throw Failure(path.string() + ": cannot be opened for reading: " + systemReason(ENOENT));
    provenance.inputs.push_back({path.string(), text->size(), sha256Hex(*text)});
    return parseGivenIslands(*text, path.string(), genome.file, genome.name);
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

void addIslands(GenomeResults& results, const SequenceRecord& record, IslandPhase phase,
                const std::vector<Island>& islands)
{
    for (const Island& island : islands) {
        const auto [start, end] = writtenBounds(record, island);
        const std::int64_t first = std::clamp<std::int64_t>(island.start, 0, record.baseCount());
        const std::int64_t last = std::clamp<std::int64_t>(island.end, first, record.baseCount());
        results.islands.push_back({record.name, phase, start, end, island.windows, island.bestPValue,
                                   gcFraction(std::string_view(record.letters).substr(
                                       static_cast<std::size_t>(first), static_cast<std::size_t>(last - first))),
                                   {}, {}, {}});
    }
}

void addWindows(GenomeResults& results, const SequenceRecord& record, IslandPhase phase,
                const std::vector<SignificantWindow>& windows)
{
    for (const SignificantWindow& window : windows) {
        const auto start = static_cast<std::int64_t>(windowStart(window, phase == IslandPhase::refined));
        results.windows.push_back({record.name, phase, window.size, record.writtenPosition(start),
                                   record.writtenEnd(start + window.size), writtenCentre(record, window.centre),
                                   pValueAsRead(window.pValue)});
    }
}

// The null models one phase fitted in one replicon, among the results and
// their parameters.
void addInflations(GenomeResults& results, IslandPhase phase, const std::string& replicon,
                   const std::vector<SizeInflation>& inflations)
{
    const std::string named = replicon.empty() ? "" : " " + replicon;
    for (const auto& [size, inflation] : inflations) {
        const bool empirical = inflation.model == NullModel::empirical;
        results.inflations.push_back({phase, size, inflation.lambda, static_cast<long long>(inflation.nullWindows),
                                      empirical, inflation.fitted, inflation.location, inflation.scale, replicon});
        if (empirical) {
            results.parameters.push_back(
                {std::string(phase == IslandPhase::first ? "null " : "refine-null ") + std::to_string(size) + named,
                 inflation.fitted ? "location " + formatFixed(inflation.location, 3) + " scale " +
                                        formatFixed(inflation.scale, 3)
                                  : std::string("not fitted")});
            continue;
        }
        results.parameters.push_back(
            {std::string(phase == IslandPhase::first ? "lambda " : "refine-lambda ") + std::to_string(size) + named,
             formatFixed(inflation.lambda, 3)});
    }
}

std::vector<std::pair<std::string, std::string>> parameterList(const RunOptions& o)
{
    std::vector<std::pair<std::string, std::string>> list = {
        {"measure", std::to_string(o.first.measure.number())},
        {"k", std::to_string(o.first.kmerLength)},
        {"window", std::to_string(o.first.windowSize)},
        {"increment", std::to_string(o.first.windowIncrement)},
        {"step", std::to_string(o.first.windowStep)},
        {"samples", std::to_string(o.first.sampleCount)},
        {"min-windows", std::to_string(o.overlapWindowCount)}};
    if (o.cutOffPValue) list.insert(list.end() - 1, {"cutoff", formatDefault(*o.cutOffPValue)});
    bool byFdr = o.firstByFdr();
    if (o.refine) {
        list.push_back({"refine-window", std::to_string(o.refineWindow)});
        list.push_back({"refine-step", std::to_string(o.refineStep)});
        if (o.refineCutOffPValue) list.push_back({"refine-cutoff", formatDefault(*o.refineCutOffPValue)});
        if (o.refineOverlapWindowCount != 1)
            list.push_back({"refine-min-windows", std::to_string(o.refineOverlapWindowCount)});
        byFdr = byFdr || o.refinementByFdr();
    }
    if (byFdr) {
        list.push_back({"fdr", formatDefault(o.falseDiscoveryRate)});
        if (o.extendPValue) list.push_back({"extend", formatDefault(*o.extendPValue)});
    }
    if (o.calibration) {
        list.push_back({"null-windows", std::to_string(o.calibration->nullWindows)});
        if (o.calibration->model == NullModel::empirical) list.push_back({"null-model", "empirical"});
    }
    if (o.replicons == RepliconRule::eachRecord)
        list.push_back({"replicons", "each"});
    if (o.islandsFile) list.push_back({"islands", o.islandsFile->string()});
    if (o.replicates > 1) list.push_back({"replicates", std::to_string(o.replicates)});
    if (!o.relativeFiles.empty() || o.relativesWithinRun) {
        list.push_back({"relatives-preset", o.relatives.preset});
        list.push_back({"relatives-absent", formatDefault(o.comparative.absentShare)});
    }
    return list;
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
            {[](SummaryRow& r) { return &r.nullModel; }, nullModel}};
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
        if (island.phase == IslandPhase::first) {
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

// One genome's run from its records to its files. Every text is made first and
// written at the end, each file whole.
class GenomeRunner {
public:
    GenomeRunner(const RunOptions& options, const MobilityModels& mobility, const std::filesystem::path& path,
                 std::uint32_t seed, Progress& progress)
        : options_(options),
          mobility_(mobility),
          progress_(progress),
          seed_(seed),
          path_(path),
          genome_(readRunGenome(path, options, progress))
    {
        run_.folder = options.outputFolder / genome_.name;
        run_.letters = static_cast<std::int64_t>(genome_.letters.size());
        run_.settings = summarySettings(options);
        run_.gcFraction = gcFraction(genome_.letters);
        GenomeResults& results = run_.results;
        results.name = genome_.name;
        results.seed = seed;
        results.version = TARNEVO_VERSION;
        results.parameters = parameterList(options);
        results.provenance = provenanceOf(options, path, genome_, seed);
        results.refined = options.refine;
        results.mobilityAsked = options.evidence.enabled && options.evidence.searchMobility;
        results.firstPhaseScanned = !options.islandsFile;
        results.contigEndMargin = options.first.windowStep;
        for (const SequenceRecord& record : genome_.file.records)
            results.records.push_back(
                {record.name, record.writtenLength, gcFraction(record.letters),
                 gcTrack(record.letters, [&record](std::int64_t i) { return record.writtenPosition(i); },
                         gcBinLetters)});
        results.replicons.resize(results.records.size());
        for (const std::vector<int>& replicon : genome_.replicons)
            for (const int r : replicon)
                results.replicons[static_cast<std::size_t>(r)] =
                    genome_.file.records[static_cast<std::size_t>(replicon.front())].name;
        if (options.knownFile) addKnownIslands(options);
    }

    // The scans (one per replicate seed), the islands with their evidence,
    // then every file.
    GenomeRun run(std::chrono::steady_clock::time_point started)
    {
        // The RNA genes, prodigal's gene model and the relatives need nothing
        // of the scan: they are made meanwhile, the scan, the search, the
        // training and the relatives (each read, indexed and mapped onto in
        // turn) each on a thread; the genes are predicted near the islands
        // once they are called. A failure of any is carried here once all are
        // done; a failed scan gives up the tools still running, which are
        // bounded in time besides.
        std::vector<GenomeScan> scans;
        RnaGenes found;
        GeneModel geneModel;
        Relatives compared;
        const std::vector<std::filesystem::path> relativeFiles = options_.relativesOf(path_);
        const auto scanFailed = std::make_shared<std::atomic<bool>>(false);
        EvidenceOptions evidence = options_.evidence;
        evidence.tools.givenUp = scanFailed;
        std::vector<std::function<void()>> tasks;
        tasks.emplace_back([&] {
            try {
                scans = scan();
            } catch (...) {
                scanFailed->store(true);
                throw;
            }
        });
        if (options_.evidence.enabled) {
            tasks.emplace_back([&] { found = findRnaGenes(genome_.file.records, evidence); });
            tasks.emplace_back([&] { geneModel = learnGeneModel(mobility_, genome_.file.records, evidence.tools); });
        }
        if (!relativeFiles.empty()) tasks.emplace_back([&] { compared = compareWith(relativeFiles); });
        parallelFor(tasks.size(), static_cast<int>(tasks.size()), [&](std::size_t task, int) { tasks[task](); });
        // One line per replicon and phase, from the first scan that met it.
        std::set<std::pair<int, GenomePhaseKind>> told;
        for (std::size_t i = 0; i < scans.size(); ++i)
            for (const UnjudgedReplicon& left : scans[i].unjudged)
                if (told.insert({left.replicon, left.phase}).second)
                    progress_.warning(unjudgedLine(left, i, scans.size()));
        addScan(scans.front());
        std::vector<std::vector<IslandResult>> otherScans;
        for (std::size_t i = 1; i < scans.size(); ++i) otherScans.push_back(islandsOf(scans[i]));
        // The stretches the relatives lack join every scan's calls of the last
        // phase, so that the evidence merges them with the composition's.
        std::vector<std::vector<CoveredStretch>> comparative;
        const IslandPhase last = options_.refine ? IslandPhase::refined : IslandPhase::first;
        if (!relativeFiles.empty()) {
            std::vector<std::int64_t> lengths;
            for (const RecordResult& record : run_.results.records) lengths.push_back(record.length);
            comparative = comparativeStretches(compared.covers, lengths, options_.comparative);
            const std::vector<IslandResult> added = comparativeIslands(run_.results, comparative, last);
            run_.results.islands.insert(run_.results.islands.end(), added.begin(), added.end());
            for (std::vector<IslandResult>& islands : otherScans) islands.insert(islands.end(), added.begin(), added.end());
        }
        if (options_.evidence.enabled) {
            for (const std::string& line : found.notices) progress_.warning("tarnevo: " + genome_.name + ": " + line);
            run_.results.provenance.tools = found.tools;
            annotateIslands(run_.results, genome_.file.records, std::move(found), options_.evidence, otherScans);
            if (options_.evidence.searchMobility) {
                // A failed search is a warning, said under --quiet too.
                for (const std::string& line : geneModel.notices)
                    progress_.warning("tarnevo: " + genome_.name + ": " + line);
                MobilityGenes mobile =
                    findMobilityGenes(mobility_, geneModel, genome_.file.records, run_.results, options_.evidence);
                for (const std::string& line : mobile.notices)
                    progress_.warning("tarnevo: " + genome_.name + ": " + line);
                annotateMobility(run_.results, std::move(mobile), options_.evidence.mobilityFlank);
            }
            // What the relatives carry enters the island score.
            if (!relativeFiles.empty()) addRelativeEvidence(run_.results, compared.covers);
            if (options_.calling == CallingRule::evidence) callByScore();
        }
        if (!relativeFiles.empty()) {
            for (InputFileRecord& input : compared.inputs) run_.results.provenance.inputs.push_back(std::move(input));
            for (const RelativeCover& cover : compared.covers) run_.results.relatives.push_back(trackOf(cover));
            addRelativeEvidence(run_.results, compared.covers);
            markComparative(run_.results, comparative, last);
        }

        numberIslands(run_.results);
        if (run_.results.scoredCalls) setUncalledApart(run_.results);
        const auto writing = std::chrono::steady_clock::now();
        run_.results.seconds = std::chrono::duration<double>(writing - started).count();
        // The record folders' files, the genome's own and its row of the table,
        // all made before anything is written; then the folder swapped in whole.
        for (const FolderFile& file : files_) run_.results.folderFiles.push_back(file.path);
        run_.results.folderFiles.push_back(std::string(summaryFileName));
        for (FolderFile& file : genomeReportTexts(run_.results)) files_.push_back(std::move(file));
        files_.push_back({std::string(summaryFileName),
                          std::string(summaryHeader) + "\n" + formatSummaryRow(summaryRowOf(run_, "report.html"))});
        run_.replacedEarlier = writeGenomeFolder(options_, run_.results.name, files_,
                                                 summaryRowOf(run_, run_.results.name + "/report.html"));
        run_.writingSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - writing).count();
        return std::move(run_);
    }

private:
    // The candidates scored and classed by their evidence; those of the
    // classes called are set apart from the rest once they are numbered. A
    // mobility search that failed leaves nothing to score them by: the
    // candidates are then all called, as composition alone calls them.
    void callByScore()
    {
        if (run_.results.mobilitySearch != GeneSearch::searched) {
            progress_.warning("tarnevo: " + genome_.name +
                              ": mobility genes not searched, so the islands are the composition scan's candidates "
                              "at --fdr " + formatDefault(options_.falseDiscoveryRate) +
                              ", not called by their evidence");
            return;
        }
        scoreIslands(run_.results);
        reachMobilityGenes(run_.results, genome_.file.records);
        run_.results.scoredCalls = true;
        run_.results.parameters.push_back({"calls", "island score: high and medium"});
    }

    // The known islands on the genome's records. Lines whose record is none of
    // them may belong to another genome of the run; they are named in a
    // warning when the run has no other genome, or when no line is the
    // genome's.
    void addKnownIslands(const RunOptions& options)
    {
        GenomeResults& results = run_.results;
        results.knownFile = options.knownFile->string();
        std::vector<std::string> names, titles;
        for (const SequenceRecord& record : genome_.file.records) {
            names.push_back(record.name);
            titles.push_back(record.title);
        }
        GenomeKnownIslands found = knownIslandsOf(options.known, results, titles, results.knownFile);
        results.known = std::move(found.kept);
        if (found.unmatched.empty() || (options.genomes.size() > 1 && !results.known.empty())) return;
        const bool one = found.unmatched.size() == 1;
        progress_.warning("tarnevo: " + genome_.name + ": warning: --known " + results.knownFile + ": the lines of " +
                          recordNameList(found.unmatched) + " are left out: " + (one ? "it names" : "they name") +
                          " no record of " + genome_.name + " (its records: " + recordNameList(names) +
                          "), neither by the record's name nor by a word of its title");
    }

    // What the relatives cover of the genome, and their files for the provenance.
    struct Relatives {
        std::vector<RelativeCover> covers;
        std::vector<InputFileRecord> inputs;
    };

    // Each relative read, indexed, mapped onto and let go in turn.
    Relatives compareWith(const std::vector<std::filesystem::path>& files) const
    {
        Relatives relatives;
        const auto read = [&](std::size_t i) {
            SequenceFile relative = readSequenceFile(files[i]);
            relatives.inputs.push_back({files[i].string(), relative.inputBytes, relative.inputSha256});
            return NamedRelative{files[i].string(), std::move(relative.records)};
        };
        relatives.covers = coversOf(files.size(), read, genome_.file.records, options_.relatives);
        return relatives;
    }

    // The engine's scans of the genome: the run's own seed, then one per
    // replicate; the first phase, or the islands given instead, then the
    // refinement.
    std::vector<GenomeScan> scan()
    {
        GenomeScanRequest request;
        request.letters = genome_.letters;
        request.recordLengths = genome_.lengths;
        request.replicons = genome_.replicons;
        request.first = options_.first;
        if (options_.refine) request.refinement = options_.refinement();
        request.firstCalling = {options_.cutOffPValue, options_.overlapWindowCount};
        request.refinementCalling = {options_.refineCutOffPValue, options_.refineOverlapWindowCount};
        request.falseDiscoveryRate = options_.falseDiscoveryRate;
        request.extendPValue = options_.extendPValue;
        request.calibration = options_.calibration;
        request.threads = options_.threads;
        if (options_.islandsFile) {
            request.givenIslands = readGivenIslands(*options_.islandsFile, genome_, run_.results.provenance);
            const RefinementParameters refinement = options_.refinement();
            if (refinementWindowCount(*request.givenIslands, refinement.windowSize, refinement.windowStep) == 0)
                throw Failure(options_.islandsFile->string() + ": no island is longer than the refinement window of " +
                              std::to_string(options_.refineWindow) + " letters, so no window would be tested");
        }
        std::vector<std::uint32_t> seeds{seed_};
        for (const std::uint32_t seed : replicateSeeds(seed_, options_.replicates)) seeds.push_back(seed);
        ProgressObserver observer(genome_, options_.replicates, progress_);
        try {
            return scanGenome(request, seeds, observer);
        } catch (const BackgroundTooShort& problem) {
            throw Failure(describeProblem(problem));
        } catch (const NumericalFailure& problem) {
            throw Failure(path_.string() + ": the t-test cannot be evaluated on the windows of " +
                          (genome_.replicons.size() > 1 ? "any of its replicons" : "its sequence") + " (" +
                          problem.message + "), as on a sequence of low complexity such as a repeat of a few "
                          "letters: nothing in it can be scanned");
        }
    }

    // One line for a replicon a phase could not judge, naming the file and the replicon.
    std::string unjudgedLine(const UnjudgedReplicon& left, std::size_t scan, std::size_t scans) const
    {
        const int first = genome_.replicons[static_cast<std::size_t>(left.replicon)].front();
        const std::string& name = genome_.file.records[static_cast<std::size_t>(first)].name;
        const std::string which = scan == 0 ? "" : " in scan " + std::to_string(scan + 1) + " of " + std::to_string(scans);
        return "tarnevo: " + path_.string() + ": replicon " + shortenedForMessages(name) +
               ": the t-test cannot be evaluated on its windows (" + left.reason + ")" + which +
               ", as on a sequence of low complexity: " +
               (left.phase == GenomePhaseKind::first ? "it is not scanned" : "its islands are not refined") +
               ", and the other replicons' results are written";
    }

    // The run's own scan among the results: for each phase and replicon it
    // scanned, its null models and cut-off, and for each scanned record its
    // windows and islands in written positions and its two files.
    void addScan(const GenomeScan& scan)
    {
        run_.firstWindowsJudged = scan.first.windowsJudged;
        run_.refinedWindowsJudged = scan.refinement.windowsJudged;
        addPhase(scan, scan.first, IslandPhase::first);
        addPhase(scan, scan.refinement, IslandPhase::refined);
    }

    void addPhase(const GenomeScan& scan, const PhaseScan& phase, IslandPhase which)
    {
        const bool first = which == IslandPhase::first;
        const DistanceMeasure measure = options_.first.measure;
        GenomeResults& results = run_.results;
        for (const RepliconPhase& replicon : phase.replicons) {
            const std::string name = repliconName(genome_, replicon.replicon);
            addInflations(results, which, name, replicon.inflations);
            const std::optional<double> given = first ? options_.cutOffPValue : options_.refineCutOffPValue;
            if (!given) {
                const std::string parameter = first ? "fdr-cutoff" : "refine-fdr-cutoff";
                results.parameters.push_back({name.empty() ? parameter : parameter + " " + name,
                                              replicon.coreCutOff ? formatShortest(*replicon.coreCutOff) : "none"});
            }
            for (const int r : genome_.replicons[static_cast<std::size_t>(replicon.replicon)]) {
                const auto index = static_cast<std::size_t>(r);
                if (!scan.scanned[index]) continue;
                const SequenceRecord& record = genome_.file.records[index];
                const RecordPhase& found = phase.records[index];
                const std::string folder = recordFolderName(record.name) + "/";
                files_.push_back({folder + (first ? firstPhaseResultFileName(measure) : refinementResultFileName(measure)),
                                  scanResultText(record, found.windows)});
                files_.push_back({folder + (first ? firstPhaseIslandsFileName(measure) : refinementIslandsFileName(measure)),
                                  islandsText(record, found.islands)});
                addWindows(results, record, which, found.windows);
                addIslands(results, record, which, found.islands);
            }
        }
    }

    // The islands of one more scan with another seed, as the run's own are
    // among the results; nothing else of it is kept.
    std::vector<IslandResult> islandsOf(const GenomeScan& scan) const
    {
        GenomeResults results;
        for (const auto& [phase, which] : {std::pair{&scan.first, IslandPhase::first},
                                           std::pair{&scan.refinement, IslandPhase::refined}})
            for (const RepliconPhase& replicon : phase->replicons)
                for (const int r : genome_.replicons[static_cast<std::size_t>(replicon.replicon)])
                    if (scan.scanned[static_cast<std::size_t>(r)])
                        addIslands(results, genome_.file.records[static_cast<std::size_t>(r)], which,
                                   phase->records[static_cast<std::size_t>(r)].islands);
        return std::move(results.islands);
    }

    const RunOptions& options_;
    const MobilityModels& mobility_;
    Progress& progress_;
    std::uint32_t seed_;
    std::filesystem::path path_;  // the genome's file, as messages name it
    const Genome genome_;
    GenomeRun run_;
    std::vector<FolderFile> files_;  // the record folders' files, by their path in the genome's folder
};

}  // namespace

GenomeRun runGenome(const RunOptions& options, const MobilityModels& mobility, const std::filesystem::path& path,
                    std::uint32_t seed, Progress& progress)
{
    const auto started = std::chrono::steady_clock::now();
    GenomeRunner runner(options, mobility, path, seed, progress);
    return runner.run(started);
}

GenomeRun runGenome(const RunOptions& options, const std::filesystem::path& path, std::uint32_t seed,
                    Progress& progress)
{
    const MobilityModels mobility = prepareMobilityModels(options.evidence);
    for (const std::string& line : mobility.notices) progress.warning("tarnevo: " + line);
    return runGenome(options, mobility, path, seed, progress);
}

}  // namespace tarnevo
