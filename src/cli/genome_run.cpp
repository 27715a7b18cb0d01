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

#include "core/atomic_file.hpp"
#include "core/failure.hpp"
#include "core/owned_file.hpp"
#include "formats/genome_report.hpp"
#include "formats/islands_file.hpp"
#include "formats/result_file_names.hpp"
#include "formats/scan_result_file.hpp"
#include "formats/scan_rows.hpp"
#include "formats/sequence_file.hpp"
#include "evidence/island_evidence.hpp"
#include "islands/island_caller.hpp"
#include "formats/result_text.hpp"
#include "scan/calibration.hpp"
#include "scan/first_phase.hpp"
#include "scan/profile_hand_off.hpp"
#include "scan/refinement.hpp"

namespace tarnevo {
namespace {

constexpr std::int64_t gcBinLetters = 5000;

// The records of a genome as the engine scans them: their letters back to back.
struct Genome {
    std::string name;
    SequenceFile file;
    std::string letters;
    std::vector<int> lengths;
};

Genome loadGenome(const std::filesystem::path& path, const RunOptions& options, Progress& progress)
{
    Genome genome{genomeNameOf(path), readSequenceFile(path), {}, {}};
    std::int64_t total = 0;
    for (const SequenceRecord& record : genome.file.records) total += record.baseCount();
    if (total > INT_MAX)
        throw Failure(path.string() + ": " + std::to_string(total) + " letters; genomes of at most " +
                      std::to_string(INT_MAX) + " letters can be scanned");
    genome.letters.reserve(static_cast<std::size_t>(total));
    bool anyLongEnough = false;
    const int window = options.islandsFile ? options.refineWindow : options.first.windowSize;
    for (const SequenceRecord& record : genome.file.records) {
        genome.letters += record.letters;
        genome.lengths.push_back(static_cast<int>(record.baseCount()));
        if (record.baseCount() > window)
            anyLongEnough = true;
        else if (!options.islandsFile)
            progress.line("tarnevo: " + path.string() + ": record " + record.name + " (" +
                          std::to_string(record.baseCount()) + " letters) is not longer than the first window (" +
                          std::to_string(window) + "); it serves only as sample material");
    }
    // Records are kept apart in folders named after them: two names may not share one.
    std::map<std::string, std::string> folders;
    for (const SequenceRecord& record : genome.file.records) {
        const auto [at, fresh] = folders.emplace(safeRecordFolderName(record.name), record.name);
        if (!fresh)
            throw Failure(path.string() + ": records " + at->second + " and " + record.name +
                          " would share the result folder " + at->first);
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
    CollectingObserver(const Genome& genome, Progress& progress, IslandPhase phase)
        : genome_(genome), progress_(progress), phase_(phase), records_(genome.file.records.size())
    {
    }

    void windowJudged(const WindowOutcome& outcome) override
    {
        const ProbingWindow& window = outcome.window;
        progress_.window(genome_.file.records[static_cast<std::size_t>(window.record)].name, window.size);
        if (outcome.significant())
            records_[static_cast<std::size_t>(window.record)].push_back(
                {ScanRecord{window.size, window.centre, outcome.result.probability}, window.localStart});
    }

    void notice(const std::string& line) override { progress_.line("tarnevo: " + genome_.name + ": " + line); }

    void inflationMeasured(int size, const Inflation& inflation) override
    {
        inflations_.push_back({phase_, size, inflation.lambda, static_cast<long long>(inflation.nullWindows)});
        progress_.line("tarnevo: " + genome_.name + ": " +
                       (phase_ == IslandPhase::first ? "first phase" : "refinement") + ", window " +
                       std::to_string(size) + ": lambda " + formatFixed(inflation.lambda, 3) + " (median t^2 " +
                       formatFixed(inflation.medianTSquared, 3) + " over " + std::to_string(inflation.nullWindows) +
                       " null windows)");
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

long long firstPhaseWindowCount(const Genome& genome, const FirstPhaseParameters& p)
{
    long long windows = 0;
    const int longest = *std::max_element(genome.lengths.begin(), genome.lengths.end());
    for (const int size : firstPhaseWindowSizes(p.windowSize, p.windowIncrement, longest))
        for (const int length : genome.lengths)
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

std::int64_t baseIndexOf(const SequenceRecord& record, std::int64_t written)
{
    // The number of bases written before position `written`.
    std::int64_t low = 0, high = record.baseCount();
    while (low < high) {
        const std::int64_t middle = low + (high - low) / 2;
        if (record.writtenPosition(middle) < written) low = middle + 1; else high = middle;
    }
    return low;
}

// Start and end pairs ordered by start, overlapping or touching ones merged.
std::vector<int> orderedAndMerged(const std::vector<int>& pairs)
{
    std::vector<std::pair<int, int>> islands;
    for (std::size_t i = 0; i + 1 < pairs.size(); i += 2) islands.emplace_back(pairs[i], pairs[i + 1]);
    std::ranges::sort(islands);
    std::vector<int> merged;
    for (const auto& [start, end] : islands) {
        if (!merged.empty() && start <= merged.back()) {
            merged.back() = std::max(merged.back(), end);
            continue;
        }
        merged.push_back(start);
        merged.push_back(end);
    }
    return merged;
}

// Islands given with --islands: BED (record, start, end; 0-based, end
// exclusive), or for a genome of one record the islands-file form.
std::vector<IslandList> readGivenIslands(const std::filesystem::path& path, const Genome& genome)
{
    const std::optional<std::string> text = readInputFile(path);
    if (!text) throw Failure(path.string() + ": no such islands file");
    std::istringstream in(*text);
    std::vector<std::vector<int>> integers(genome.file.records.size());
    std::string line;
    int lineNumber = 0;
    bool bed = false;
    std::string islandsForm;  // the whole file, when it is not BED
    while (std::getline(in, line)) {
        ++lineNumber;
        if (line.empty() || line[0] == '#' || line.rfind("track", 0) == 0 || line.rfind("browser", 0) == 0) continue;
        std::istringstream fields(line);
        std::string first;
        fields >> first;
        const bool numeric = !first.empty() && (std::isdigit(static_cast<unsigned char>(first[0])) || first[0] == '-');
        if (numeric && !bed) {
            islandsForm += line + '\n';
            continue;
        }
        bed = true;
        long long start = 0, end = 0;
        if (!(fields >> start >> end) || start < 0 || end < start)
            throw Failure(path.string() + ":" + std::to_string(lineNumber) + ": not a BED line (record, start, end)");
        std::size_t record = 0;
        while (record < genome.file.records.size() && genome.file.records[record].name != first) ++record;
        if (record == genome.file.records.size())
            throw Failure(path.string() + ":" + std::to_string(lineNumber) + ": no record named " + first + " in " +
                          genome.name);
        const SequenceRecord& sequence = genome.file.records[record];
        integers[record].push_back(static_cast<int>(baseIndexOf(sequence, start)));
        integers[record].push_back(static_cast<int>(baseIndexOf(sequence, end)));
    }
    if (!islandsForm.empty()) {
        if (bed) throw Failure(path.string() + ": mixes BED lines with start TAB end lines");
        if (genome.file.records.size() != 1)
            throw Failure(path.string() + ": islands without record names need a genome of one record, and " +
                          genome.name + " has " + std::to_string(genome.file.records.size()));
        std::istringstream values(islandsForm);
        for (int value = 0; values >> value;) integers[0].push_back(static_cast<int>(baseIndexOf(genome.file.records[0], value)));
    }
    if (bed)  // BED lines come in any order and may overlap: order them and merge what overlaps
        for (std::vector<int>& pairs : integers) pairs = orderedAndMerged(pairs);
    std::vector<IslandList> islands;
    for (std::size_t record = 0; record < integers.size(); ++record) {
        const IslandIntegers read{integers[record], true};
        const int length = genome.lengths[record];
        if (const auto problem = islandListProblem(read, length))
            throw Failure(path.string() + ": record " + genome.file.records[record].name + ": " + *problem);
        islands.push_back(makeIslandList(integers[record], length));
    }
    return islands;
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

// The cut-off of one phase's island calling: the one given, or with --fdr the
// Benjamini-Hochberg threshold over the P-values of the rows (every recorded
// window of the phase, in all records) among all windows the phase tested;
// the unrecorded ones count as P = 1. No threshold keeps no row: a cut-off
// below every P-value.
struct PhaseCutOff {
    double value = 0;
    std::string shown;  // for the report's parameters
};

PhaseCutOff phaseCutOff(const RunOptions& options, double given, const std::vector<std::vector<ScanRow>>& rows,
                        long long windowsJudged)
{
    if (!options.falseDiscoveryRate) return {given, formatDefault(given)};
    std::vector<double> pValues;
    for (const auto& record : rows)
        for (const ScanRow& row : record) pValues.push_back(row.pValue);
    const std::optional<double> threshold = benjaminiHochbergThreshold(
        pValues, static_cast<std::size_t>(windowsJudged), *options.falseDiscoveryRate);
    if (!threshold) return {-1, "none"};
    return {*threshold, formatShortest(*threshold)};
}

void addInflations(GenomeResults& results, const std::vector<InflationResult>& inflations)
{
    for (const InflationResult& inflation : inflations) {
        results.inflations.push_back(inflation);
        const std::string name =
            std::string(inflation.phase == IslandPhase::first ? "lambda " : "refine-lambda ") +
            std::to_string(inflation.size);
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
    if (!o.falseDiscoveryRate) list.insert(list.end() - 1, {"cutoff", formatDefault(o.cutOffPValue)});
    if (o.refine) {
        list.push_back({"refine-window", std::to_string(o.refineWindow)});
        list.push_back({"refine-step", std::to_string(o.refineStep)});
        if (!o.falseDiscoveryRate) list.push_back({"refine-cutoff", formatDefault(o.refineCutOffPValue)});
    }
    if (o.falseDiscoveryRate) list.push_back({"fdr", formatDefault(*o.falseDiscoveryRate)});
    if (o.calibration) list.push_back({"null-windows", std::to_string(o.calibration->nullWindows)});
    if (o.islandsFile) list.push_back({"islands", o.islandsFile->string()});
    if (o.replicates > 1) list.push_back({"replicates", std::to_string(o.replicates)});
    return list;
}

}  // namespace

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
          sequence_(genome_.letters, genome_.lengths),
          scanned_(genome_.file.records.size(), false)
    {
        run_.folder = options.outputFolder / genome_.name;
        run_.letters = static_cast<std::int64_t>(genome_.letters.size());
        run_.gcFraction = gcFraction(genome_.letters);
        GenomeResults& results = run_.results;
        results.name = genome_.name;
        results.seed = seed;
        results.version = TARNEVO_VERSION;
        results.parameters = parameterList(options);
        results.refined = options.refine;
        for (const SequenceRecord& record : genome_.file.records)
            results.records.push_back(
                {record.name, record.writtenLength, gcFraction(record.letters),
                 gcTrack(record.letters, [&record](std::int64_t i) { return record.writtenPosition(i); },
                         gcBinLetters)});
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
        for (const auto& [file, text] : files_) {
            std::filesystem::create_directories(file.parent_path());
            writeFileAtomically(file, text);
        }
        writeGenomeReport(run_.results, run_.folder);
        run_.writingSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - writing).count();
        return std::move(run_);
    }

private:
    // The first phase, or the islands given instead, then the refinement.
    void scan()
    {
        std::vector<IslandList> refinementIslands(genome_.file.records.size());
        if (options_.islandsFile) {
            refinementIslands = readGivenIslands(*options_.islandsFile, genome_);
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

    std::vector<IslandList> firstPhase()
    {
        MemoryHandOff handOff(options_.first.measure);
        CollectingObserver observer(genome_, progress_, IslandPhase::first);
        progress_.phaseStarted(genome_.name, "first phase" + scanLabel_, firstPhaseWindowCount(genome_, options_.first));
        const FirstPhaseSummary summary = scanFirstPhase(sequence_, options_.first, seed_, options_.threads, handOff,
                                                         observer, options_.calibration);
        progress_.phaseFinished();
        run_.firstWindowsJudged = summary.windowsJudged;
        const auto islands = callIslands(observer, summary.windowsJudged, IslandPhase::first);
        std::vector<IslandList> refinementIslands(islands.size());
        for (std::size_t r = 0; r < islands.size(); ++r)
            if (scanned_[r]) refinementIslands[r] = refinementIslandsOf(islands[r], genome_.lengths[r]);
        return refinementIslands;
    }

    void refinement(const std::vector<IslandList>& islands)
    {
        const RefinementParameters parameters = options_.refinement();
        MemoryHandOff handOff(parameters.measure);
        CollectingObserver observer(genome_, progress_, IslandPhase::refined);
        progress_.phaseStarted(genome_.name, "refinement" + scanLabel_, refinementWindowCount(islands, parameters));
        const RefinementSummary summary = scanRefinement(sequence_, islands, parameters, seed_, options_.threads,
                                                         handOff, observer, options_.calibration);
        progress_.phaseFinished();
        run_.refinedWindowsJudged = summary.windowsJudged;
        callIslands(observer, summary.windowsJudged, IslandPhase::refined);
    }

    // Island calling of one phase over every scanned record: its cut-off (or the
    // false-discovery cut-off over every window the phase judged), each
    // record's result and islands files, and the windows and islands of the
    // model. Returns each record's islands.
    std::vector<std::vector<CalledIsland>> callIslands(const CollectingObserver& observer, long long judged,
                                                       IslandPhase phase)
    {
        const bool first = phase == IslandPhase::first;
        const DistanceMeasure measure = options_.first.measure;
        GenomeResults& results = run_.results;
        addInflations(results, observer.inflations());
        std::vector<std::vector<ScanRow>> rows;
        for (const auto& windows : observer.records()) rows.push_back(rowsOf(windows));
        const PhaseCutOff cutOff =
            phaseCutOff(options_, first ? options_.cutOffPValue : options_.refineCutOffPValue, rows, judged);
        if (options_.falseDiscoveryRate)
            results.parameters.push_back({first ? "fdr-cutoff" : "refine-fdr-cutoff", cutOff.shown});

        std::vector<std::vector<CalledIsland>> islands(rows.size());
        for (std::size_t r = 0; r < rows.size(); ++r) {
            if (!scanned_[r]) continue;
            const SequenceRecord& record = genome_.file.records[r];
            const auto& windows = observer.records()[r];
            islands[r] = callIslandsFromRows(rows[r], cutOff.value, first ? options_.overlapWindowCount : 1);
            const std::filesystem::path folder = run_.folder / safeRecordFolderName(record.name);
            files_.emplace_back(folder / (first ? firstPhaseResultFileName(measure) : refinementResultFileName(measure)),
                                scanResultText(record, windows));
            files_.emplace_back(folder / (first ? firstPhaseIslandsFileName(measure) : refinementIslandsFileName(measure)),
                                islandsText(record, islands[r]));
            addWindows(results, record, phase, windows);
            addIslands(results, record, phase, islands[r]);
        }
        return islands;
    }

    const RunOptions& options_;
    Progress& progress_;
    std::uint32_t seed_;
    const Genome genome_;
    const ScanSequence sequence_;
    std::vector<bool> scanned_;  // records with probing windows: each gets a folder of its own
    GenomeRun run_;
    std::vector<std::pair<std::filesystem::path, std::string>> files_;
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
