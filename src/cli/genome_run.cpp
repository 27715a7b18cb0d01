#include "cli/genome_run.hpp"

#include "cli/report_command.hpp"

#include <algorithm>
#include <chrono>
#include <climits>
#include <cmath>
#include <fstream>
#include <future>
#include <map>
#include <sstream>

#include "cli/deferred_signals.hpp"
#include "core/atomic_file.hpp"
#include "core/failure.hpp"
#include "core/owned_file.hpp"
#include "core/sha256.hpp"
#include "dialogue/dialogue_phases.hpp"
#include "formats/bed_file.hpp"
#include "formats/genome_report.hpp"
#include "formats/known_islands.hpp"
#include "formats/islands_file.hpp"
#include "formats/result_file_names.hpp"
#include "formats/scan_result_file.hpp"
#include "formats/scan_rows.hpp"
#include "formats/output_names.hpp"
#include "formats/sequence_file.hpp"
#include "formats/summary_table.hpp"
#include "evidence/island_evidence.hpp"
#include "islands/island_caller.hpp"
#include "formats/result_text.hpp"
#include "scan/calibration.hpp"
#include "scan/first_phase.hpp"
#include "scan/profile_hand_off.hpp"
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

Genome loadGenome(const std::filesystem::path& path, const RunOptions& options, Progress& progress)
{
    Genome genome{options.genomeNameFor(path), readSequenceFile(path), {}, {}, {}, {}};
    for (const std::string& notice : genome.file.notices) progress.line("tarnevo: " + notice);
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

// Significant windows of one phase, per record, in scan order; and the
// progress of the scan.
class CollectingObserver final : public ScanObserver {
public:
    // records maps the record index of a window in the scanned replicon to
    // the genome's.
    CollectingObserver(const Genome& genome, Progress& progress, IslandPhase phase, std::span<const int> records)
        : genome_(genome), progress_(progress), phase_(phase), map_(records.begin(), records.end()),
          records_(genome.file.records.size())
    {
    }

    void windowJudged(const WindowOutcome& outcome) override
    {
        const ProbingWindow& window = outcome.window;
        const auto record = static_cast<std::size_t>(map_[static_cast<std::size_t>(window.record)]);
        progress_.window(genome_.file.records[record].name, window.size);
        if (outcome.significant())
            records_[record].push_back(
                {ScanRecord{window.size, window.centre, outcome.result.probability}, window.localStart});
    }

    void notice(const std::string& line) override { progress_.line("tarnevo: " + genome_.name + ": " + line); }

    void inflationMeasured(int size, const Inflation& inflation) override
    {
        const bool empirical = inflation.model == NullModel::empirical;
        // Named only when the genome has several replicons, each with its own null.
        const std::string replicon =
            genome_.replicons.size() > 1
                ? genome_.file.records[static_cast<std::size_t>(map_.front())].name
                : std::string();
        inflations_.push_back({phase_, size, inflation.lambda, static_cast<long long>(inflation.nullWindows),
                               empirical, inflation.fitted, inflation.location, inflation.scale, replicon});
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
        progress_.line("tarnevo: " + genome_.name + ": " + (replicon.empty() ? "" : replicon + ", ") +
                       (phase_ == IslandPhase::first ? "first phase" : "refinement") + ", window " +
                       std::to_string(size) + ": " + fit);
    }
    const std::vector<InflationResult>& inflations() const { return inflations_; }

    struct Significant {
        ScanRecord record;  // in letter coordinates of its record
        int start;
    };
    const std::vector<std::vector<Significant>>& records() const { return records_; }

private:
    const Genome& genome_;
    Progress& progress_;
    IslandPhase phase_;
    std::vector<int> map_;
    std::vector<std::vector<Significant>> records_;
    std::vector<InflationResult> inflations_;
};

// The rows island calling reads: each record as its line reads back, so that
// the P-values are those of the file, rounded to six digits, as in the dialogue.
std::vector<ScanRow> rowsOf(const std::vector<CollectingObserver::Significant>& significant)
{
    std::string text;
    for (const auto& window : significant) text += formatScanRecord(window.record);
    std::istringstream in(text);
    std::vector<ScanRow> rows;
    ScanRow row;
    while (readScanRow(in, row)) rows.push_back(row);
    return rows;
}

double writtenCentre(const SequenceRecord& record, double centre)
{
    const double whole = std::floor(centre);
    return static_cast<double>(record.writtenPosition(static_cast<std::int64_t>(whole))) + (centre - whole);
}

std::string scanResultText(const SequenceRecord& record, const std::vector<CollectingObserver::Significant>& windows)
{
    std::string text;
    for (const auto& window : windows) {
        ScanRecord written = window.record;
        written.windowCentre = writtenCentre(record, written.windowCentre);
        text += formatScanRecord(written);
    }
    return text;
}

// An island's bounds in the record as written. Letter bounds are clamped to
// the record first: a window's half can reach one letter past its end.
std::pair<std::int64_t, std::int64_t> writtenBounds(const SequenceRecord& record, const CalledIsland& island)
{
    const std::int64_t start = std::clamp<std::int64_t>(island.start, 0, record.baseCount());
    const std::int64_t end = std::clamp<std::int64_t>(island.end, start, record.baseCount());
    return {record.writtenPosition(start), record.writtenEnd(end)};
}

std::string islandsText(const SequenceRecord& record, const std::vector<CalledIsland>& islands)
{
    std::string text;
    for (const CalledIsland& island : islands) {
        // The islands file keeps the merge's own bounds, as island calling writes them.
        const bool mapped = record.writtenLength != record.baseCount();
        std::int64_t start = island.start;
        std::int64_t end = island.end;
        if (mapped) std::tie(start, end) = writtenBounds(record, island);
        text += std::to_string(start == 0 ? 1 : start) + '\t' + std::to_string(end) + '\n';
    }
    return text;
}

// The first-phase islands as the refinement takes them from an islands file:
// a start of 0 reads back as 1, and the last end is clamped to the record.
IslandList refinementIslandsOf(const std::vector<CalledIsland>& islands, int recordLength)
{
    std::vector<int> integers;
    for (const CalledIsland& island : islands) {
        integers.push_back(static_cast<int>(island.start == 0 ? 1 : island.start));
        integers.push_back(static_cast<int>(std::min<std::int64_t>(island.end, INT_MAX)));
    }
    const IslandIntegers read{integers, true};
    if (const auto problem = islandListProblem(read, recordLength)) throw Failure("first-phase islands: " + *problem);
    return makeIslandList(integers, recordLength);
}

long long firstPhaseWindowCount(const std::vector<int>& lengths, const FirstPhaseParameters& p)
{
    long long windows = 0;
    const int longest = *std::max_element(lengths.begin(), lengths.end());
    for (const int size : firstPhaseWindowSizes(p.windowSize, p.windowIncrement, longest))
        for (const int length : lengths)
            windows += static_cast<long long>(probingWindowStarts(size, p.windowStep, length).size());
    return windows;
}

long long refinementWindowCount(const std::vector<IslandList>& islands, const RefinementParameters& p)
{
    long long windows = 0;
    for (const IslandList& list : islands)
        for (const Island& island : list)
            windows += static_cast<long long>(refinementWindowStarts(island, p.windowSize, p.windowStep).size());
    return windows;
}

// Islands given with --islands: BED (record, start, end; 0-based, end
// exclusive), or for a genome of one record the islands-file form.
// The file read is added to the inputs of provenance.
std::vector<IslandList> readGivenIslands(const std::filesystem::path& path, const Genome& genome,
                                         Provenance& provenance)
{
    const std::optional<std::string> text = readInputFile(path);
    if (!text) throw Failure(path.string() + ": no such islands file");
    provenance.inputs.push_back({path.string(), text->size(), sha256Hex(*text)});
    return parseGivenIslands(*text, path.string(), genome.file, genome.name);
}

// How the results are made: the command line as given, the genome file with
// its size and checksum (an islands file joins when it is read), the seed
// and the date.
Provenance provenanceOf(const RunOptions& options, const std::filesystem::path& path, const Genome& genome,
                        std::uint32_t seed)
{
    Provenance provenance{TARNEVO_VERSION, {"tarnevo", "run"}, {}, seed, options.date};
    provenance.command.insert(provenance.command.end(), options.arguments.begin(), options.arguments.end());
    provenance.inputs.push_back({path.string(), genome.file.inputBytes, genome.file.inputSha256});
    return provenance;
}

void addIslands(GenomeResults& results, const SequenceRecord& record, IslandPhase phase,
                const std::vector<CalledIsland>& islands)
{
    for (const CalledIsland& island : islands) {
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
                const std::vector<CollectingObserver::Significant>& windows)
{
    for (const auto& window : windows)
        results.windows.push_back({record.name, phase, window.record.windowSize,
                                   record.writtenPosition(window.start),
                                   record.writtenEnd(window.start + window.record.windowSize),
                                   writtenCentre(record, window.record.windowCentre),
                                   pValueAsWritten(window.record.pValue)});
}

// How one phase of one replicon calls its islands: by the cut-off given, or by
// cores whose P-value passes Benjamini-Hochberg over every window the phase
// tested in the replicon (the recorded rows of all its records among all the
// windows judged; the unrecorded ones count as P = 1), extended through the
// windows at or under the extension level. No threshold keeps no row: a
// cut-off below every P-value.
struct PhaseCalling {
    double core = 0;
    std::optional<double> extend;  // only with a false discovery rate
    std::string shown;             // the core cut-off, for the report's parameters
};

PhaseCalling phaseCalling(const RunOptions& options, const std::optional<double>& given,
                          const std::vector<std::vector<ScanRow>>& rows, long long windowsJudged)
{
    if (given) return {*given, std::nullopt, formatDefault(*given)};
    std::vector<double> pValues;
    for (const auto& record : rows)
        for (const ScanRow& row : record) pValues.push_back(row.pValue);
    const std::optional<double> threshold = benjaminiHochbergThreshold(
        pValues, static_cast<std::size_t>(windowsJudged), options.falseDiscoveryRate);
    if (!threshold) return {-1, std::nullopt, "none"};
    return {*threshold, options.extendPValue, formatShortest(*threshold)};
}

std::vector<CalledIsland> callIslandsOf(const std::vector<ScanRow>& rows, const PhaseCalling& calling,
                                        int overlapWindowCount)
{
    if (calling.extend) return callIslandsWithCores(rows, calling.core, *calling.extend, overlapWindowCount);
    return callIslandsFromRows(rows, calling.core, overlapWindowCount);
}

void addInflations(GenomeResults& results, const std::vector<InflationResult>& inflations)
{
    for (const InflationResult& inflation : inflations) {
        results.inflations.push_back(inflation);
        const std::string replicon = inflation.replicon.empty() ? "" : " " + inflation.replicon;
        if (inflation.empirical) {
            results.parameters.push_back(
                {std::string(inflation.phase == IslandPhase::first ? "null " : "refine-null ") +
                     std::to_string(inflation.size) + replicon,
                 inflation.fitted ? "location " + formatFixed(inflation.location, 3) + " scale " +
                                        formatFixed(inflation.scale, 3)
                                  : std::string("not fitted")});
            continue;
        }
        const std::string name =
            std::string(inflation.phase == IslandPhase::first ? "lambda " : "refine-lambda ") +
            std::to_string(inflation.size) + replicon;
        results.parameters.push_back({name, formatFixed(inflation.lambda, 3)});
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

// The letters of one replicon as the engine scans them: a view of the
// genome's letters when its records lie back to back there, a copy otherwise.
class RepliconLetters {
public:
    RepliconLetters(const Genome& genome, const std::vector<int>& records)
    {
        bool consecutive = true;
        for (std::size_t i = 1; i < records.size(); ++i) consecutive = consecutive && records[i] == records[i - 1] + 1;
        std::int64_t total = 0;
        for (const int r : records) {
            lengths_.push_back(genome.lengths[static_cast<std::size_t>(r)]);
            total += lengths_.back();
        }
        const auto first = static_cast<std::size_t>(genome.offsets[static_cast<std::size_t>(records.front())]);
        if (consecutive) {
            view_ = std::string_view(genome.letters).substr(first, static_cast<std::size_t>(total));
            return;
        }
        copy_.reserve(static_cast<std::size_t>(total));
        for (const int r : records)
            copy_ += std::string_view(genome.letters)
                         .substr(static_cast<std::size_t>(genome.offsets[static_cast<std::size_t>(r)]),
                                 static_cast<std::size_t>(genome.lengths[static_cast<std::size_t>(r)]));
        view_ = copy_;
    }
    RepliconLetters(const RepliconLetters&) = delete;
    RepliconLetters& operator=(const RepliconLetters&) = delete;

    std::string_view letters() const { return view_; }
    const std::vector<int>& lengths() const { return lengths_; }

private:
    std::string copy_;
    std::string_view view_;
    std::vector<int> lengths_;
};

// Writes the genome's folder whole into the output folder, with the
// interrupting signals held back while it is written: one that arrives
// gives the writing up between two files, which removes what was written.
void writeGenomeFolder(const RunOptions& options, const std::string& name, const std::vector<FolderFile>& files)
{
    const Folder output = openFolder(options.outputFolder, AbsentFolder::create);
    if (!output) throw Failure(cannotWriteMessage(options.outputFolder, errno));
    DeferredSignals signals;
    replaceFolderAtomically(output, name, files, [&] { signals.stopIfInterrupted(options.outputFolder / name); });
}

}  // namespace

SummaryRow summaryRowOf(const GenomeRun& run, std::string report)
{
    SummaryRow row = summaryRowOf(run.results, run.letters, run.gcFraction, std::move(report));
    for (const auto& [column, value] : run.settings) *column(row) = value;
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
    GenomeRunner(const RunOptions& options, const std::filesystem::path& path, std::uint32_t seed, Progress& progress)
        : options_(options),
          progress_(progress),
          seed_(seed),
          genome_(loadGenome(path, options, progress)),
          scanned_(genome_.file.records.size(), false)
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
        if (options.knownFile) {
            results.knownFile = options.knownFile->string();
            results.known = knownIslandsOf(options.known, results, results.knownFile);
        }
    }

    // The scans (one per replicate seed), the islands with their evidence,
    // then every file.
    GenomeRun run(std::chrono::steady_clock::time_point started)
    {
        // The RNA genes need nothing of the scan: they are searched meanwhile.
        std::future<RnaGenes> genes;
        if (options_.evidence.enabled)
            genes = std::async(std::launch::async,
                               [this] { return findRnaGenes(genome_.file.records, options_.evidence); });
        scan();
        std::vector<std::vector<IslandResult>> otherScans;
        for (const std::uint32_t seed : replicateSeeds(seed_, options_.replicates)) {
            scanLabel_ = " (scan " + std::to_string(otherScans.size() + 2) + " of " +
                         std::to_string(options_.replicates) + ")";
            otherScans.push_back(replicate(seed));
        }
        if (options_.evidence.enabled) {
            RnaGenes found = genes.get();
            for (const std::string& line : found.notices) progress_.line("tarnevo: " + genome_.name + ": " + line);
            annotateIslands(run_.results, genome_.file.records, std::move(found), options_.evidence, otherScans);
        }

        numberIslands(run_.results);
        const auto writing = std::chrono::steady_clock::now();
        run_.results.seconds = std::chrono::duration<double>(writing - started).count();
        // The record folders' files, the genome's own and its row of the table,
        // all made before anything is written; then the folder swapped in whole.
        for (const FolderFile& file : files_) run_.results.folderFiles.push_back(file.path);
        run_.results.folderFiles.push_back(std::string(summaryFileName));
        for (FolderFile& file : genomeReportTexts(run_.results)) files_.push_back(std::move(file));
        files_.push_back({std::string(summaryFileName),
                          std::string(summaryHeader) + "\n" + formatSummaryRow(summaryRowOf(run_, "report.html"))});
        writeGenomeFolder(options_, run_.results.name, files_);
        run_.writingSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - writing).count();
        return std::move(run_);
    }

private:
    // The first phase, or the islands given instead, then the refinement.
    void scan()
    {
        std::vector<IslandList> refinementIslands(genome_.file.records.size());
        if (options_.islandsFile) {
            refinementIslands = readGivenIslands(*options_.islandsFile, genome_, run_.results.provenance);
            if (refinementWindowCount(refinementIslands, options_.refinement()) == 0)
                throw Failure(options_.islandsFile->string() + ": no island is longer than the refinement window of " +
                              std::to_string(options_.refineWindow) + " letters, so no window would be tested");
            for (std::size_t r = 0; r < scanned_.size(); ++r) scanned_[r] = !refinementIslands[r].empty();
        } else {
            for (std::size_t r = 0; r < scanned_.size(); ++r)
                scanned_[r] = genome_.file.records[r].baseCount() > options_.first.windowSize;
            refinementIslands = firstPhase();
        }
        if (options_.refine) refinement(refinementIslands);
    }

    // The islands of one more scan with another seed; nothing else of it is kept.
    std::vector<IslandResult> replicate(std::uint32_t seed)
    {
        GenomeRun kept = std::move(run_);
        auto keptFiles = std::move(files_);
        const std::uint32_t keptSeed = seed_;
        run_ = GenomeRun{};
        run_.folder = kept.folder;
        run_.results.records = kept.results.records;
        seed_ = seed;
        scan();
        std::vector<IslandResult> islands = std::move(run_.results.islands);
        run_ = std::move(kept);
        files_ = std::move(keptFiles);
        seed_ = keptSeed;
        return islands;
    }

    // The first phase of every replicon, each scanned as a genome of its own
    // with the run's seed, and its island calling. Returns each record's
    // islands as the refinement takes them.
    std::vector<IslandList> firstPhase()
    {
        long long windows = 0;
        for (const std::vector<int>& replicon : genome_.replicons)
            windows += firstPhaseWindowCount(RepliconLetters(genome_, replicon).lengths(), options_.first);
        progress_.phaseStarted(genome_.name, "first phase" + scanLabel_, windows);
        std::vector<IslandList> refinementIslands(genome_.file.records.size());
        for (const std::vector<int>& replicon : genome_.replicons) {
            if (std::none_of(replicon.begin(), replicon.end(), [this](int r) { return scanned_[static_cast<std::size_t>(r)]; }))
                continue;
            const RepliconLetters letters(genome_, replicon);
            const ScanSequence sequence(letters.letters(), letters.lengths());
            MemoryHandOff handOff(options_.first.measure);
            CollectingObserver observer(genome_, progress_, IslandPhase::first, replicon);
            const FirstPhaseSummary summary = scanFirstPhase(sequence, options_.first, seed_, options_.threads,
                                                             handOff, observer, options_.calibration);
            run_.firstWindowsJudged += summary.windowsJudged;
            const auto islands = callIslands(observer, replicon, summary.windowsJudged, IslandPhase::first);
            for (const int r : replicon) {
                const auto record = static_cast<std::size_t>(r);
                if (scanned_[record])
                    refinementIslands[record] = refinementIslandsOf(islands[record], genome_.lengths[record]);
            }
        }
        progress_.phaseFinished();
        return refinementIslands;
    }

    // The refinement of every replicon that has islands, against the
    // background of that replicon alone.
    void refinement(const std::vector<IslandList>& islands)
    {
        const RefinementParameters parameters = options_.refinement();
        progress_.phaseStarted(genome_.name, "refinement" + scanLabel_, refinementWindowCount(islands, parameters));
        for (const std::vector<int>& replicon : genome_.replicons) {
            std::vector<IslandList> own;
            for (const int r : replicon) own.push_back(islands[static_cast<std::size_t>(r)]);
            if (std::all_of(own.begin(), own.end(), [](const IslandList& list) { return list.empty(); })) continue;
            const RepliconLetters letters(genome_, replicon);
            const ScanSequence sequence(letters.letters(), letters.lengths());
            MemoryHandOff handOff(parameters.measure);
            CollectingObserver observer(genome_, progress_, IslandPhase::refined, replicon);
            RefinementSummary summary;
            try {
                summary = scanRefinement(sequence, own, parameters, seed_, options_.threads, handOff, observer,
                                         options_.calibration);
            } catch (const BackgroundTooShort& problem) {
                throw Failure(describeProblem(problem));
            }
            run_.refinedWindowsJudged += summary.windowsJudged;
            callIslands(observer, replicon, summary.windowsJudged, IslandPhase::refined);
        }
        progress_.phaseFinished();
    }

    // Island calling of one phase over the scanned records of one replicon:
    // its cut-off (or the false-discovery cut-off over every window the phase
    // judged in the replicon), each record's result and islands files, and
    // the windows and islands of the model. Returns the islands by the
    // genome's record index (empty for records of other replicons).
    std::vector<std::vector<CalledIsland>> callIslands(const CollectingObserver& observer,
                                                       const std::vector<int>& replicon, long long judged,
                                                       IslandPhase phase)
    {
        const bool first = phase == IslandPhase::first;
        const DistanceMeasure measure = options_.first.measure;
        GenomeResults& results = run_.results;
        addInflations(results, observer.inflations());
        std::vector<std::vector<ScanRow>> rows(observer.records().size());
        for (const int r : replicon) {
            const auto record = static_cast<std::size_t>(r);
            rows[record] = rowsOf(observer.records()[record]);
        }
        const PhaseCalling calling =
            phaseCalling(options_, first ? options_.cutOffPValue : options_.refineCutOffPValue, rows, judged);
        if (first ? options_.firstByFdr() : options_.refinementByFdr()) {
            const std::string name = first ? "fdr-cutoff" : "refine-fdr-cutoff";
            results.parameters.push_back(
                {genome_.replicons.size() > 1
                     ? name + " " + genome_.file.records[static_cast<std::size_t>(replicon.front())].name
                     : name,
                 calling.shown});
        }

        std::vector<std::vector<CalledIsland>> islands(rows.size());
        for (const int r : replicon) {
            const auto index = static_cast<std::size_t>(r);
            if (!scanned_[index]) continue;
            const SequenceRecord& record = genome_.file.records[index];
            const auto& windows = observer.records()[index];
            islands[index] =
                callIslandsOf(rows[index], calling, first ? options_.overlapWindowCount : options_.refineOverlapWindowCount);
            const std::string folder = recordFolderName(record.name) + "/";
            files_.push_back({folder + (first ? firstPhaseResultFileName(measure) : refinementResultFileName(measure)),
                              scanResultText(record, windows)});
            files_.push_back({folder + (first ? firstPhaseIslandsFileName(measure) : refinementIslandsFileName(measure)),
                              islandsText(record, islands[index])});
            addWindows(results, record, phase, windows);
            addIslands(results, record, phase, islands[index]);
        }
        return islands;
    }

    const RunOptions& options_;
    Progress& progress_;
    std::uint32_t seed_;
    const Genome genome_;
    std::vector<bool> scanned_;  // records with probing windows: each gets a folder of its own
    GenomeRun run_;
    std::vector<FolderFile> files_;  // the record folders' files, by their path in the genome's folder
    std::string scanLabel_;  // which of the replicate scans runs, for the progress lines
};

}  // namespace

GenomeRun runGenome(const RunOptions& options, const std::filesystem::path& path, std::uint32_t seed,
                    Progress& progress)
{
    const auto started = std::chrono::steady_clock::now();
    GenomeRunner runner(options, path, seed, progress);
    return runner.run(started);
}

}  // namespace tarnevo
