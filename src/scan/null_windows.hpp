// Null windows: probing windows placed at random over the sequence a phase
// samples from, each tested against its own 3·b sample windows exactly as the
// scan tests a window. Their t values measure how far the window test is
// inflated under the genome's own background (genomic control, see
// calibration.hpp). They draw from a generator stream of their own, never the
// scan's, so a calibrated scan makes the same draws as one without it.
#pragma once

#include <cstdint>
#include <optional>
#include <random>

#include "composition/kmer_count_index.hpp"
#include "scan/calibration.hpp"
#include "scan/profile_hand_off.hpp"
#include "scan/scan_sequence.hpp"
#include "scan/window_scanner.hpp"

namespace tarnevo {

// Enough null windows that their median and quartiles of t, and genomic
// control's median t^2, vary by only a few per cent from one seed to the next
// (docs/genomic-control.md and docs/calling.md have the measurements).
inline constexpr int defaultNullWindows = 1000;

// A calibrated scan: fit the null of the model on nullWindows null windows
// before each window size (and before the refinement) and judge every
// window's t by it before its significance is decided.
struct Calibration {
    int nullWindows = defaultNullWindows;  // at least 1
    NullModel model = NullModel::medianInflation;
};

// The inflation measured for one window size of a phase.
struct SizeInflation {
    int size = 0;
    Inflation inflation;
};

// Which phase a null stream belongs to: each phase and size draws its own.
enum class NullStream : std::uint32_t { firstPhase = 1, refinement = 2 };

// The null windows' generator for one phase and window size, derived from the
// run's seed by std::seed_seq, whose mixing the C++ standard fixes, so the
// stream is the same on every platform and for every thread count.
std::mt19937 nullGenerator(std::uint32_t seed, NullStream stream, int size);

// A uniform integer in 0 .. m-1 (m >= 1) from one 32-bit draw, by
// multiplication rather than a library distribution, whose results may
// differ between standard libraries.
int uniformBelow(std::mt19937& generator, int m);

// Fits the null of calibration's model for windows of size letters over
// sequence (index counts its words): up to calibration.nullWindows windows,
// each inside one record, at uniform random
// starts from which a sample window clear of it can be drawn, and for each
// 3·b sample windows inside one record that do not overlap it, all from
// generator. They are judged on the threads of settings through a
// WindowScanner of their own and handOff; no observer sees them. When no start
// can be sampled around after 100 tries per window, fewer windows are used
// (nullWindows of the result says how many). Throws as a scan does when a
// window's test cannot be evaluated.
Inflation measureInflation(const ScanSequence& sequence, const KmerCountIndex& index, int size,
                           const ScanSettings& settings, const Calibration& calibration, std::mt19937& generator,
                           ProfileHandOff& handOff);

}  // namespace tarnevo
