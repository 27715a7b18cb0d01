// The first phase (Island-I): probing windows of growing size slid over every
// record of the genome, each compared with 3·b random windows of the same size
// drawn from the whole genome that do not overlap it and do not cross from one
// record into the next.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "scan/null_windows.hpp"
#include "scan/profile_hand_off.hpp"
#include "scan/scan_parameters.hpp"
#include "scan/scan_sequence.hpp"
#include "scan/window_scanner.hpp"

namespace tarnevo {

struct FirstPhaseSummary {
    std::vector<int> windowSizes;  // the sizes scanned, in order
    long long windowsJudged = 0;
    long long windowsSkipped = 0;  // no sample window can be drawn clear of them
    std::vector<SizeInflation> inflations;  // per size scanned, in order; empty unless calibrated
};

// Scans every window size and start, the generator seeded once with seed, and
// reports every judged window to observer in scan order. The parameters must
// be free of problems (parameterProblems). A t-test that cannot be evaluated
// ends the scan with the kit's Failure. With a calibration, the inflation of
// each size is measured on null windows over the genome before the size is
// scanned (measureInflation, with nullGenerator(seed, firstPhase, size)),
// reported to observer.inflationMeasured, and taken out of every window's
// test before observer sees it; the scan's own draws are those of a scan
// without it.
FirstPhaseSummary scanFirstPhase(const ScanSequence& genome, const FirstPhaseParameters& parameters,
                                 std::uint32_t seed, int threads, ProfileHandOff& handOff, ScanObserver& observer,
                                 const std::optional<Calibration>& calibration = std::nullopt);

// The window sizes of the scan: windowSize, + windowIncrement, ... while at most
// 20000 and below the genome length (for several records: the longest record).
std::vector<int> firstPhaseWindowSizes(int windowSize, int windowIncrement, int genomeLength);

// The starts of the probing windows of one size: 0, windowStep, ... while below
// genomeLength - windowSize.
std::vector<int> probingWindowStarts(int windowSize, int windowStep, int genomeLength);

// The probing windows of one size over records of these lengths.
long long probingWindowCount(int windowSize, int windowStep, std::span<const int> recordLengths);

// The probing windows of every size over records of these lengths scanned
// together (the sizes by the longest record): what the first phase probes
// when no window has to be skipped.
long long firstPhaseWindowCount(const FirstPhaseParameters& parameters, std::span<const int> recordLengths);

}  // namespace tarnevo
