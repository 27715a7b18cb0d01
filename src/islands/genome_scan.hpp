// A genome scanned from end to end in one call: the first phase of every
// replicon, its island calling (by a fixed cut-off, or by cores that pass
// Benjamini-Hochberg extended through weaker neighbours), the refinement of
// every replicon that has islands against that replicon's island-free
// background, and the refined island calling; once per seed, the first seed
// the run's own scan and the others its replicates. Everything is in letter
// coordinates of the records as given; mapping them to positions of a file,
// and every text, is the caller's. The scan never prints: it tells an
// observer how it goes.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "findings/island_list.hpp"
#include "findings/scan_phase.hpp"
#include "findings/significant_window.hpp"
#include "scan/calibration.hpp"
#include "scan/null_windows.hpp"
#include "scan/scan_parameters.hpp"
#include "scan/window_scanner.hpp"

namespace tarnevo {

// How one phase calls its islands from its significant windows.
struct PhaseCalling {
    // Every window at or under this P-value, merged; unset: cores that pass
    // Benjamini-Hochberg at the false discovery rate over every window the
    // phase judged in a replicon, extended through the windows at or under
    // extendPValue.
    std::optional<double> cutOffPValue;
    int overlapWindowCount = 1;  // fewest windows an island merges
};

struct GenomeScanRequest {
    std::string_view letters;                 // every record's letters, back to back
    std::vector<int> recordLengths;           // in order; they sum to letters.size()
    std::vector<std::vector<int>> replicons;  // record indexes scanned together (groupReplicons)
    FirstPhaseParameters first;
    std::optional<RefinementParameters> refinement;  // unset: no refinement
    PhaseCalling firstCalling;
    PhaseCalling refinementCalling;
    double falseDiscoveryRate = 0.1;
    std::optional<double> extendPValue = 0.1;  // unset: islands of the cores alone
    std::optional<Calibration> calibration;    // unset: the window test's own P-values
    // Per record, islands to refine instead of the first phase's (in its own
    // coordinates, ordered, inside the record); unset: the first phase runs.
    std::optional<std::vector<IslandList>> givenIslands;
    int threads = 1;  // the results are the same for every count
};

// One phase in one replicon.
struct RepliconPhase {
    int replicon = 0;  // index into GenomeScanRequest::replicons
    long long windowsJudged = 0;
    std::vector<SizeInflation> inflations;  // per size scanned, in order; empty unless calibrated
    // The Benjamini-Hochberg core cut-off, when the phase calls by it;
    // unset then means no window passed.
    std::optional<double> coreCutOff;
};

// One phase in one record.
struct RecordPhase {
    std::vector<SignificantWindow> windows;  // in scan order, P-values as the test gave them
    std::vector<Island> islands;             // the merge's bounds, in order
};

struct PhaseScan {
    std::vector<RepliconPhase> replicons;  // the replicons the phase scanned, in order
    std::vector<RecordPhase> records;      // by record index; empty for records not scanned
    long long windowsJudged = 0;           // over all replicons
};

// A replicon whose windows one phase could not judge: the t-test cannot be
// evaluated on them (a sequence of low complexity, such as a repeat of a few
// letters, whose sample windows do not vary). The phase has no results for
// it; the other replicons are scanned as usual.
struct UnjudgedReplicon {
    int replicon = 0;  // index into GenomeScanRequest::replicons
    ScanPhase phase = ScanPhase::first;
    std::string reason;  // the t-test's own words ("Bad x in routine betai")
};

struct GenomeScan {
    std::uint32_t seed = 0;
    // Records with probing windows: those longer than the first window, or
    // with given islands; none of a replicon the first phase could not judge.
    std::vector<bool> scanned;
    std::vector<UnjudgedReplicon> unjudged;  // in the order met
    PhaseScan first;       // empty with given islands
    PhaseScan refinement;  // empty without the refinement
};

// What a scan tells as it goes; every call comes from the thread that called
// scanGenome. scan is the index of the seed.
class GenomeScanObserver {
public:
    virtual ~GenomeScanObserver() = default;
    // A phase begins, with this many probing windows in all.
    virtual void phaseStarted(int /*scan*/, ScanPhase /*phase*/, long long /*windows*/) {}
    // A window of record (an index of the genome's records) was judged.
    virtual void windowJudged(int /*scan*/, int /*record*/, const WindowOutcome& /*outcome*/) {}
    // A line about the scan itself (windows skipped, a size that cannot be sampled).
    virtual void notice(int /*scan*/, const std::string& /*line*/) {}
    // A calibrated scan measured this inflation for a replicon (an index of
    // the request's replicons) and window size.
    virtual void inflationMeasured(int /*scan*/, ScanPhase /*phase*/, int /*replicon*/, int /*size*/,
                                   const Inflation& /*inflation*/)
    {
    }
    // A phase's windows are judged and its islands called.
    virtual void phaseFinished(int /*scan*/, ScanPhase /*phase*/) {}
};

// Scans the genome once per seed, in order. A replicon on whose windows the
// t-test cannot be evaluated is left out of that phase (UnjudgedReplicon);
// when that leaves no replicon judged in the first phase, the scan throws the
// test's NumericalFailure. A refinement whose background leaves no sample
// window throws BackgroundTooShort.
std::vector<GenomeScan> scanGenome(const GenomeScanRequest& request, std::span<const std::uint32_t> seeds,
                                   GenomeScanObserver& observer);

}  // namespace tarnevo
