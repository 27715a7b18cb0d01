#include "islands/genome_scan.hpp"

#include <algorithm>
#include <cassert>
#include <climits>
#include <cstddef>
#include <optional>
#include <string>

#include "core/failure.hpp"
#include "findings/read_back.hpp"
#include "islands/island_caller.hpp"
#include "scan/first_phase.hpp"
#include "scan/profile_hand_off.hpp"
#include "scan/refinement.hpp"
#include "scan/scan_sequence.hpp"

namespace tarnevo {
namespace {

// The letters of one replicon as the scans take them: a view of the genome's
// letters when its records lie back to back there, a copy otherwise.
class RepliconLetters {
public:
    RepliconLetters(const GenomeScanRequest& request, std::span<const std::int64_t> offsets,
                    const std::vector<int>& records)
    {
        bool consecutive = true;
        for (std::size_t i = 1; i < records.size(); ++i)
            consecutive = consecutive && records[i] == records[i - 1] + 1;
        std::int64_t total = 0;
        for (const int r : records) {
            lengths_.push_back(request.recordLengths[static_cast<std::size_t>(r)]);
            total += lengths_.back();
        }
        const auto first = static_cast<std::size_t>(offsets[static_cast<std::size_t>(records.front())]);
        if (consecutive) {
            view_ = request.letters.substr(first, static_cast<std::size_t>(total));
            return;
        }
        copy_.reserve(static_cast<std::size_t>(total));
        for (const int r : records)
            copy_ += request.letters.substr(
                static_cast<std::size_t>(offsets[static_cast<std::size_t>(r)]),
                static_cast<std::size_t>(request.recordLengths[static_cast<std::size_t>(r)]));
        view_ = copy_;
    }
    RepliconLetters(const RepliconLetters&) = delete;
    RepliconLetters& operator=(const RepliconLetters&) = delete;

    ScanSequence sequence() const { return ScanSequence(view_, lengths_); }
    const std::vector<int>& lengths() const { return lengths_; }

private:
    std::string copy_;
    std::string_view view_;
    std::vector<int> lengths_;
};

// The scan's observer for one phase of one replicon: each judged window passed
// on with the genome's record index, the significant ones kept per record.
class RepliconObserver final : public ScanObserver {
public:
    RepliconObserver(GenomeScanObserver& observer, int scan, ScanPhase phase, int replicon,
                     const std::vector<int>& records, PhaseScan& result)
        : observer_(observer),
          scan_(scan),
          phase_(phase),
          replicon_(replicon),
          records_(records),
          result_(result)
    {
    }

    void windowJudged(const WindowOutcome& outcome) override
    {
        const ProbingWindow& window = outcome.window;
        const int record = records_[static_cast<std::size_t>(window.record)];
        observer_.windowJudged(scan_, record, outcome);
        if (outcome.significant())
            result_.records[static_cast<std::size_t>(record)].windows.push_back(
                {window.size, window.centre, outcome.result.probability});
    }

    void notice(const std::string& line) override { observer_.notice(scan_, line); }

    void inflationMeasured(int size, const Inflation& inflation) override
    {
        inflations.push_back({size, inflation});
        observer_.inflationMeasured(scan_, phase_, replicon_, size, inflation);
    }

    std::vector<SizeInflation> inflations;

private:
    GenomeScanObserver& observer_;
    int scan_;
    ScanPhase phase_;
    int replicon_;
    const std::vector<int>& records_;
    PhaseScan& result_;
};

// One scan of the genome with one seed.
class GenomeScanner {
public:
    GenomeScanner(const GenomeScanRequest& request, std::uint32_t seed, int scan,
                  GenomeScanObserver& observer)
        : request_(request), seed_(seed), scan_(scan), observer_(observer)
    {
        std::int64_t offset = 0;
        for (const int length : request.recordLengths) {
            offsets_.push_back(offset);
            offset += length;
        }
        assert(offset == static_cast<std::int64_t>(request.letters.size()));
    }

    GenomeScan run()
    {
        const std::size_t records = request_.recordLengths.size();
        result_.seed = seed_;
        result_.scanned.assign(records, false);
        std::vector<IslandList> refinementIslands(records);
        if (request_.givenIslands) {
            refinementIslands = *request_.givenIslands;
            for (std::size_t r = 0; r < records; ++r) result_.scanned[r] = !refinementIslands[r].empty();
        } else {
            for (std::size_t r = 0; r < records; ++r)
                result_.scanned[r] = request_.recordLengths[r] > request_.first.windowSize;
            refinementIslands = firstPhase();
        }
        if (request_.refinement) refinement(refinementIslands);
        return std::move(result_);
    }

private:
    // The first phase of every replicon with a scanned record, each scanned as
    // a genome of its own, and its island calling. Returns each record's
    // islands as the refinement takes them.
    std::vector<IslandList> firstPhase()
    {
        PhaseScan& phase = result_.first;
        phase.records.resize(request_.recordLengths.size());
        long long windows = 0;
        for (const std::vector<int>& replicon : request_.replicons) {
            std::vector<int> lengths;
            for (const int r : replicon)
                lengths.push_back(request_.recordLengths[static_cast<std::size_t>(r)]);
            windows += firstPhaseWindowCount(request_.first, lengths);
        }
        observer_.phaseStarted(scan_, ScanPhase::first, windows);
        std::vector<IslandList> refinementIslands(request_.recordLengths.size());
        int judged = 0;
        std::optional<NumericalFailure> lastFailure;
        for (std::size_t i = 0; i < request_.replicons.size(); ++i) {
            const std::vector<int>& replicon = request_.replicons[i];
            if (std::none_of(replicon.begin(), replicon.end(), [this](int r) { return scanned(r); }))
                continue;
            const RepliconLetters letters(request_, offsets_, replicon);
            MemoryHandOff handOff(request_.first.measure);
            RepliconObserver observer(observer_, scan_, ScanPhase::first, static_cast<int>(i), replicon,
                                      phase);
            FirstPhaseSummary summary;
            try {
                summary = scanFirstPhase(letters.sequence(), request_.first, seed_, request_.threads, handOff,
                                         observer, request_.calibration);
            } catch (const NumericalFailure& failure) {
                leaveOut(phase, static_cast<int>(i), ScanPhase::first, failure);
                for (const int r : replicon) result_.scanned[static_cast<std::size_t>(r)] = false;
                if (!lastFailure) lastFailure = failure;
                continue;
            }
            ++judged;
            callRepliconIslands(phase, static_cast<int>(i), summary.windowsJudged, std::move(observer.inflations),
                        request_.firstCalling, ScanPhase::first);
            for (const int r : replicon)
                if (scanned(r))
                    refinementIslands[static_cast<std::size_t>(r)] =
                        islandsAsRead(phase.records[static_cast<std::size_t>(r)].islands,
                                      request_.recordLengths[static_cast<std::size_t>(r)]);
        }
        if (judged == 0 && lastFailure) throw *lastFailure;  // nothing of the genome could be judged
        observer_.phaseFinished(scan_, ScanPhase::first);
        return refinementIslands;
    }

    // A replicon whose phase stopped at a t-test that cannot be evaluated:
    // whatever it had found is dropped, and the fact kept.
    void leaveOut(PhaseScan& phase, int repliconIndex, ScanPhase kind, const NumericalFailure& failure)
    {
        for (const int r : request_.replicons[static_cast<std::size_t>(repliconIndex)])
            phase.records[static_cast<std::size_t>(r)] = {};
        result_.unjudged.push_back({repliconIndex, kind, failure.message});
    }

    // The refinement of every replicon that has islands, against the
    // background of that replicon alone.
    void refinement(const std::vector<IslandList>& islands)
    {
        const RefinementParameters& parameters = *request_.refinement;
        PhaseScan& phase = result_.refinement;
        phase.records.resize(request_.recordLengths.size());
        observer_.phaseStarted(scan_, ScanPhase::refinement,
                               refinementWindowCount(islands, parameters.windowSize, parameters.windowStep));
        for (std::size_t i = 0; i < request_.replicons.size(); ++i) {
            const std::vector<int>& replicon = request_.replicons[i];
            std::vector<IslandList> own;
            for (const int r : replicon) own.push_back(islands[static_cast<std::size_t>(r)]);
            if (std::all_of(own.begin(), own.end(), [](const IslandList& list) { return list.empty(); }))
                continue;
            const RepliconLetters letters(request_, offsets_, replicon);
            MemoryHandOff handOff(parameters.measure);
            RepliconObserver observer(observer_, scan_, ScanPhase::refinement, static_cast<int>(i),
                                      replicon, phase);
            RefinementSummary summary;
            try {
                summary = scanRefinement(letters.sequence(), own, parameters, seed_, request_.threads, handOff,
                                         observer, request_.calibration);
            } catch (const NumericalFailure& failure) {
                leaveOut(phase, static_cast<int>(i), ScanPhase::refinement, failure);
                continue;
            }
            callRepliconIslands(phase, static_cast<int>(i), summary.windowsJudged, std::move(observer.inflations),
                        request_.refinementCalling, ScanPhase::refinement);
        }
        observer_.phaseFinished(scan_, ScanPhase::refinement);
    }

    // Island calling of one phase over the scanned records of one replicon:
    // by the cut-off given, or by cores whose P-value passes Benjamini-Hochberg
    // over every window the phase judged in the replicon (the significant
    // windows of all its records among all the windows judged; the others
    // count as P = 1), extended through the windows at or under the extension
    // level. No threshold keeps no window. Every P-value is taken as the scan
    // result file gives it back, so that the calls are the dialogue's.
    void callRepliconIslands(PhaseScan& phase, int repliconIndex, long long judged,
                     std::vector<SizeInflation> inflations, const PhaseCalling& calling, ScanPhase kind)
    {
        const std::vector<int>& replicon = request_.replicons[static_cast<std::size_t>(repliconIndex)];
        RepliconPhase done{repliconIndex, judged, std::move(inflations), std::nullopt};
        phase.windowsJudged += judged;
        std::vector<std::vector<SignificantWindow>> asRead;
        std::vector<double> pValues;
        for (const int r : replicon) {
            std::vector<SignificantWindow>& windows = asRead.emplace_back();
            for (const SignificantWindow& window : phase.records[static_cast<std::size_t>(r)].windows) {
                windows.push_back(windowAsRead(window));
                pValues.push_back(windows.back().pValue);
            }
        }
        double core = 0;
        std::optional<double> extend;
        if (calling.cutOffPValue) {
            core = *calling.cutOffPValue;
        } else {
            done.coreCutOff = benjaminiHochbergThreshold(pValues, static_cast<std::size_t>(judged),
                                                         request_.falseDiscoveryRate);
            core = done.coreCutOff.value_or(-1);
            if (done.coreCutOff) extend = request_.extendPValue;
        }
        for (std::size_t i = 0; i < replicon.size(); ++i) {
            if (!scanned(replicon[i])) continue;
            const int fewest = fewestWindows(calling, kind, replicon, replicon[i]);
            phase.records[static_cast<std::size_t>(replicon[i])].islands =
                extend ? callIslandsWithCores(std::move(asRead[i]), core, *extend, fewest)
                       : callIslandsFromRows(std::move(asRead[i]), core, fewest);
        }
        phase.replicons.push_back(std::move(done));
    }

    // The fewest windows a first-phase island of a record must merge. A contig
    // of a draft (a record of a replicon of several records) that holds fewer
    // probing windows than the phase asks for could never hold an island,
    // though it is scanned: a contig of 5 to 10 kb holds one or two windows
    // of the first phase's defaults, four are asked for, and such contigs are
    // often pieces of islands that the assembly broke at their repeats. There
    // an island needs as many windows as the contig holds. A record alone in
    // its replicon (a chromosome, a plasmid) keeps the rule.
    int fewestWindows(const PhaseCalling& calling, ScanPhase kind, const std::vector<int>& replicon,
                      int record) const
    {
        if (kind != ScanPhase::first || replicon.size() < 2) return calling.overlapWindowCount;
        const int length = request_.recordLengths[static_cast<std::size_t>(record)];
        const long long holds = firstPhaseWindowCount(request_.first, std::span<const int>(&length, 1));
        return static_cast<int>(std::clamp<long long>(holds, 1, std::max(1, calling.overlapWindowCount)));
    }

    bool scanned(int record) const { return result_.scanned[static_cast<std::size_t>(record)]; }

    const GenomeScanRequest& request_;
    std::uint32_t seed_;
    int scan_;
    GenomeScanObserver& observer_;
    std::vector<std::int64_t> offsets_;  // where each record's letters begin
    GenomeScan result_;
};

}  // namespace

std::vector<GenomeScan> scanGenome(const GenomeScanRequest& request, std::span<const std::uint32_t> seeds,
                                   GenomeScanObserver& observer)
{
    // One after another, each on every thread: side by side on shares of the
    // threads the three scans of a 5 Mbp genome took 0.54 s instead of 0.72 s
    // without the RNA gene search, but at the defaults that search beside them
    // sets the time, larger genomes gained nothing and a 100 Mbp one needed
    // 890 MB instead of 513 MB.
    std::vector<GenomeScan> scans;
    for (std::size_t i = 0; i < seeds.size(); ++i)
        scans.push_back(GenomeScanner(request, seeds[i], static_cast<int>(i), observer).run());
    return scans;
}

}  // namespace tarnevo
