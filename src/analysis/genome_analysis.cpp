#include "analysis/genome_analysis.hpp"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>
#include <set>

#include "core/failure.hpp"
#include "core/parallel_for.hpp"
#include "formats/scan_result_file.hpp"
#include "reports/written_positions.hpp"
#include "results/known_islands.hpp"

namespace tarnevo {
namespace {

constexpr std::int64_t gcBinLetters = 5000;

void addIslands(GenomeResults& results, const SequenceRecord& record, ScanPhase phase,
                const std::vector<Island>& islands)
{
    for (const Island& island : islands) {
        const auto [start, end] = writtenBounds(record, island);
        const std::int64_t first = std::clamp<std::int64_t>(island.start, 0, record.baseCount());
        const std::int64_t last = std::clamp<std::int64_t>(island.end, first, record.baseCount());
        if (last <= first) continue;
        results.islands.push_back({record.name, phase, start, end, island.windows, island.bestPValue,
                                   gcFraction(std::string_view(record.letters).substr(
                                       static_cast<std::size_t>(first), static_cast<std::size_t>(last - first))),
                                   {}, {}, {}});
    }
}

void addWindows(GenomeResults& results, const SequenceRecord& record, ScanPhase phase,
                const std::vector<SignificantWindow>& windows)
{
    for (const SignificantWindow& window : windows) {
        const auto start = std::clamp<std::int64_t>(
            static_cast<std::int64_t>(windowStart(window, phase == ScanPhase::refinement)), 0, record.baseCount());
        const std::int64_t end = std::min<std::int64_t>(start + window.size, record.baseCount());
        results.windows.push_back({record.name, phase, window.size, start, end, window.centre, window.pValue});
    }
}

// The null models one phase fitted in one replicon, among the results.
void addInflations(GenomeResults& results, ScanPhase phase, const std::string& replicon,
                   const std::vector<SizeInflation>& inflations)
{
    for (const auto& [size, inflation] : inflations)
        results.inflations.push_back({phase, size, inflation.lambda, static_cast<long long>(inflation.nullWindows),
                                      inflation.model == NullModel::empirical, inflation.fitted, inflation.location,
                                      inflation.scale, replicon});
}

// The windows of a phase with their P-values as the phase's scan result file
// gives them back, so that the results and the file agree.
RecordPhase asRead(const RecordPhase& found)
{
    RecordPhase read{{}, found.islands};
    read.windows.reserve(found.windows.size());
    for (const SignificantWindow& window : found.windows) read.windows.push_back(windowAsRead(window));
    return read;
}

// One genome's analysis from its records to its numbered results.
class GenomeAnalyser {
public:
    GenomeAnalyser(const std::vector<SequenceRecord>& records, const GenomeAnalysisRequest& request,
                   const MobilityModels& mobility, GenomeAnalysisObserver& observer)
        : records_(records), request_(request), mobility_(mobility), observer_(observer)
    {
        GenomeResults& results = analysis_.results;
        results.name = request.name;
        results.seed = request.seeds.front();
        results.version = TARNEVO_VERSION;
        results.runSettings = request.settings;
        results.provenance = request.provenance;
        results.refined = request.scan.refinement.has_value();
        results.mobilityAsked = request.evidence.enabled && request.evidence.searchMobility;
        results.firstPhaseScanned = !request.givenIslands;
        results.contigEndMargin = request.scan.first.windowStep;
        for (const SequenceRecord& record : records) results.records.push_back(recordResultOf(record));
        results.replicons.resize(results.records.size());
        for (const std::vector<int>& replicon : request.scan.replicons)
            for (const int r : replicon)
                results.replicons[static_cast<std::size_t>(r)] = records[static_cast<std::size_t>(replicon.front())].name;
        if (!request.knownFile.empty()) addKnownIslands();
    }

    // The scans (one per seed), the islands with their evidence, numbered.
    GenomeAnalysis run()
    {
        // Prodigal's gene model and the relatives need nothing of the scan:
        // they are made meanwhile, the scan, the training and the relatives
        // (each read, indexed and mapped onto in turn) each on a thread (and
        // with --whole-genome-rna the RNA search, else the versions of its
        // programs, for the provenance); the RNA and mobility genes
        // are searched near the islands once they are called. A failure of any is carried here once all are
        // done; a failed scan gives up the tools still running, which are
        // bounded in time besides.
        std::vector<GenomeScan> scans;
        RnaGenes found;
        GeneModel geneModel;
        Relatives compared;
        const bool withRelatives = request_.relativeCount > 0;
        const auto scanFailed = std::make_shared<std::atomic<bool>>(false);
        EvidenceOptions evidence = request_.evidence;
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
        RnaToolVersions rnaVersions;
        if (request_.evidence.enabled) {
            if (!request_.evidence.rnaNearIslands)
                tasks.emplace_back([&] { found = findRnaGenes(records_, evidence); });
            // The versions after the training, on its thread: both end well
            // before the scans (0.2 s against 0.3 s on E. coli 536), and a
            // thread of their own raised a batch's peak memory by a quarter.
            tasks.emplace_back([&] {
                geneModel = learnGeneModel(mobility_, records_, evidence.tools);
                if (request_.evidence.rnaNearIslands) rnaVersions = askRnaToolVersions(evidence);
            });
        }
        if (withRelatives) tasks.emplace_back([&] { compared = compareWithRelatives(); });
        parallelFor(tasks.size(), static_cast<int>(tasks.size()), [&](std::size_t task, int) { tasks[task](); });
        GenomeResults& results = analysis_.results;
        // One report per replicon and phase, from the first scan that met it.
        std::set<std::pair<int, ScanPhase>> told;
        for (std::size_t i = 0; i < scans.size(); ++i)
            for (const UnjudgedReplicon& left : scans[i].unjudged)
                if (told.insert({left.replicon, left.phase}).second) observer_.repliconUnjudged(left, i, scans.size());
        addScan(scans.front());
        std::vector<std::vector<IslandResult>> otherScans;
        for (std::size_t i = 1; i < scans.size(); ++i) otherScans.push_back(islandsOf(scans[i]));
        // The stretches the relatives lack join every scan's calls of the last
        // phase, so that the evidence merges them with the composition's.
        std::vector<std::vector<CoveredStretch>> comparative;
        const ScanPhase last = request_.scan.refinement ? ScanPhase::refinement : ScanPhase::first;
        if (withRelatives) {
            std::vector<std::int64_t> lengths;
            for (const RecordResult& record : results.records) lengths.push_back(record.length);
            comparative = comparativeStretches(compared.covers, lengths, request_.comparative);
            const std::vector<IslandResult> added = comparativeIslands(results, comparative, last);
            results.islands.insert(results.islands.end(), added.begin(), added.end());
            for (std::vector<IslandResult>& islands : otherScans) islands.insert(islands.end(), added.begin(), added.end());
        }
        if (request_.evidence.enabled && request_.evidence.rnaNearIslands) {
            std::vector<const std::vector<IslandResult>*> candidates{&results.islands};
            for (const std::vector<IslandResult>& islands : otherScans) candidates.push_back(&islands);
            found = findRnaGenes(records_, evidence, rnaSearchStretches(records_, candidates, request_.evidence),
                                 rnaVersions);
        }
        if (request_.evidence.enabled) {
            for (const std::string& line : found.notices) observer_.evidenceNotice(line);
            results.provenance.tools = found.tools;
            annotateIslands(results, records_, std::move(found), request_.evidence, otherScans);
            if (request_.evidence.searchMobility) {
                // A failed search is news, however quiet the run.
                for (const std::string& line : geneModel.notices) observer_.evidenceNotice(line);
                MobilityGenes mobile = findMobilityGenes(mobility_, geneModel, records_, results, request_.evidence);
                for (const std::string& line : mobile.notices) observer_.evidenceNotice(line);
                annotateMobility(results, std::move(mobile), request_.evidence.mobilityFlank);
            }
            // What the relatives carry enters the island score.
            if (withRelatives) addRelativeEvidence(results, compared.covers);
            if (request_.calling == CallingRule::evidence) callByScore();
        }
        if (withRelatives) {
            for (InputFileRecord& input : compared.inputs) results.provenance.inputs.push_back(std::move(input));
            for (const RelativeCover& cover : compared.covers) results.relatives.push_back(trackOf(cover));
            addRelativeEvidence(results, compared.covers);
            markComparative(results, comparative, last);
        }
        numberIslands(results);
        if (results.scoredCalls) setUncalledApart(results);
        analysis_.scan = std::move(scans.front());
        return std::move(analysis_);
    }

private:
    // The candidates scored and classed by their evidence; those of the
    // classes called are set apart from the rest once they are numbered. A
    // mobility search that failed leaves nothing to score them by: the
    // candidates are then all called, as composition alone calls them.
    void callByScore()
    {
        GenomeResults& results = analysis_.results;
        if (results.mobilitySearch != GeneSearch::searched) {
            observer_.scoreCallingUnavailable();
            return;
        }
        scoreIslands(results);
        reachMobilityGenes(results, records_);
        results.scoredCalls = true;
    }

    // The known islands on the genome's records; the lines whose record is
    // none of them are told to the observer.
    void addKnownIslands()
    {
        GenomeResults& results = analysis_.results;
        results.knownFile = request_.knownFile;
        std::vector<std::string> titles;
        for (const SequenceRecord& record : records_) titles.push_back(record.title);
        GenomeKnownIslands found = knownIslandsOf(request_.known, results, titles, results.knownFile);
        results.known = std::move(found.kept);
        if (!found.unmatched.empty()) observer_.knownIslandsLeftOut(found.unmatched, !results.known.empty());
    }

    // What the relatives cover of the genome, and their files for the provenance.
    struct Relatives {
        std::vector<RelativeCover> covers;
        std::vector<InputFileRecord> inputs;
    };

    // Each relative read, indexed, mapped onto and let go in turn.
    Relatives compareWithRelatives() const
    {
        Relatives relatives;
        const auto read = [&](std::size_t i) {
            RelativeInput relative = request_.readRelative(i);
            relatives.inputs.push_back(std::move(relative.input));
            return std::move(relative.relative);
        };
        relatives.covers = coversOf(request_.relativeCount, read, records_, request_.relatives);
        return relatives;
    }

    // The engine's scans of the genome: the run's own seed, then one per
    // replicate; the first phase, or the islands given instead, then the
    // refinement.
    std::vector<GenomeScan> scan()
    {
        std::string letters;
        GenomeScanRequest request = request_.scan;
        std::int64_t total = 0;
        for (const SequenceRecord& record : records_) total += record.baseCount();
        letters.reserve(static_cast<std::size_t>(total));
        for (const SequenceRecord& record : records_) {
            letters += record.letters;
            request.recordLengths.push_back(static_cast<int>(record.baseCount()));
        }
        request.letters = letters;
        if (request_.givenIslands) {
            GivenIslands given = request_.givenIslands();
            analysis_.results.provenance.inputs.push_back(std::move(given.input));
            request.givenIslands = std::move(given.islands);
        }
        return scanGenome(request, request_.seeds, observer_);
    }

    // The replicon's first record, which names the replicon when the genome
    // has several, each with its own null and cut-off; empty for one replicon.
    std::string repliconName(int replicon) const
    {
        if (request_.scan.replicons.size() < 2) return {};
        const int first = request_.scan.replicons[static_cast<std::size_t>(replicon)].front();
        return records_[static_cast<std::size_t>(first)].name;
    }

    // The run's own scan among the results: for each phase and replicon it
    // scanned, its null models and cut-off, and for each scanned record its
    // windows and islands.
    void addScan(const GenomeScan& scan)
    {
        addPhase(scan, scan.first, ScanPhase::first);
        addPhase(scan, scan.refinement, ScanPhase::refinement);
    }

    void addPhase(const GenomeScan& scan, const PhaseScan& phase, ScanPhase which)
    {
        const bool first = which == ScanPhase::first;
        GenomeResults& results = analysis_.results;
        for (const RepliconPhase& replicon : phase.replicons) {
            const std::string name = repliconName(replicon.replicon);
            addInflations(results, which, name, replicon.inflations);
            const std::optional<double> given =
                first ? request_.scan.firstCalling.cutOffPValue : request_.scan.refinementCalling.cutOffPValue;
            results.callings.push_back({which, name, !given, replicon.coreCutOff});
            for (const int r : request_.scan.replicons[static_cast<std::size_t>(replicon.replicon)]) {
                const auto index = static_cast<std::size_t>(r);
                if (scan.scanned[index]) addRecordPhase(results, records_[index], which, asRead(phase.records[index]));
            }
        }
    }

    // The islands of one more scan with another seed, as the run's own are
    // among the results; nothing else of it is kept.
    std::vector<IslandResult> islandsOf(const GenomeScan& scan) const
    {
        GenomeResults results;
        for (const auto& [phase, which] : {std::pair{&scan.first, ScanPhase::first},
                                           std::pair{&scan.refinement, ScanPhase::refinement}})
            for (const RepliconPhase& replicon : phase->replicons)
                for (const int r : request_.scan.replicons[static_cast<std::size_t>(replicon.replicon)])
                    if (scan.scanned[static_cast<std::size_t>(r)])
                        addIslands(results, records_[static_cast<std::size_t>(r)], which,
                                   phase->records[static_cast<std::size_t>(r)].islands);
        return std::move(results.islands);
    }

    const std::vector<SequenceRecord>& records_;
    const GenomeAnalysisRequest& request_;
    const MobilityModels& mobility_;
    GenomeAnalysisObserver& observer_;
    GenomeAnalysis analysis_;
};

}  // namespace

GenomeAnalysis analyseGenome(const std::vector<SequenceRecord>& records, const GenomeAnalysisRequest& request,
                             const MobilityModels& mobility, GenomeAnalysisObserver& observer)
{
    if (request.seeds.empty()) throw Failure("analyseGenome: no seed given; the run's own scan needs one");
    GenomeAnalyser analyser(records, request, mobility, observer);
    return analyser.run();
}

RecordResult recordResultOf(const SequenceRecord& record)
{
    const BaseCounts bases = countBases(record.letters);
    return {record.name, record.writtenLength, gcFraction(bases), gcTrack(record.letters, gcBinLetters), bases};
}

void addRecordPhase(GenomeResults& results, const SequenceRecord& record, ScanPhase phase, const RecordPhase& found)
{
    addWindows(results, record, phase, found.windows);
    addIslands(results, record, phase, found.islands);
}

}  // namespace tarnevo
