// The refinement (Island-II): every first-phase island rescanned with one
// fixed window size, against samples drawn from the genome with all islands
// cut out (the background). Within a record the background's stretches are
// joined, so a sample may span the place where an island was cut out; it never
// spans two records.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "findings/island_list.hpp"
#include "scan/null_windows.hpp"
#include "scan/profile_hand_off.hpp"
#include "scan/scan_parameters.hpp"
#include "scan/scan_sequence.hpp"
#include "scan/window_scanner.hpp"

namespace tarnevo {

// The starts of the probing windows inside one island: start, + windowStep, ...
// while below end - windowSize.
std::vector<int> refinementWindowStarts(const Island& island, int windowSize, int windowStep);

// The probing windows inside all these islands (islands[r] are record r's).
long long refinementWindowCount(const std::vector<IslandList>& islands, int windowSize, int windowStep);

// The background outside the islands has no stretch within one record long
// enough for a sample window of windowSize letters (windowSize + 2 are
// needed), so the refinement cannot judge the windows inside the islands.
// Thrown by scanRefinement; each front end words it.
class BackgroundTooShort : public std::runtime_error {
public:
    BackgroundTooShort(int windowSize, int longestStretch);
    int windowSize() const { return windowSize_; }
    int longestStretch() const { return longestStretch_; }  // the background's longest stretch in one record

private:
    int windowSize_;
    int longestStretch_;
};

struct RefinementSummary {
    long long windowsJudged = 0;
    long long backgroundLength = 0;
    std::optional<Inflation> inflation;  // measured only when calibrated and there were windows to scan
};

// Scans the windows of every island of every record (islands[r] holds record
// r's islands, in its own coordinates, ordered and inside the record), the
// generator seeded once with seed, reporting every judged window to observer
// in scan order. Throws BackgroundTooShort when there are windows to scan but
// no background sample window of their size can be placed. With a calibration
// and windows to scan, the inflation is measured first on null windows drawn
// from the background itself (window and samples both outside the islands,
// the samples clear of the window, nullGenerator(seed, refinement, size)),
// reported to observer.inflationMeasured and taken out of every window's test.
RefinementSummary scanRefinement(const ScanSequence& genome, const std::vector<IslandList>& islands,
                                 const RefinementParameters& parameters, std::uint32_t seed, int threads,
                                 ProfileHandOff& handOff, ScanObserver& observer,
                                 const std::optional<Calibration>& calibration = std::nullopt);

}  // namespace tarnevo
