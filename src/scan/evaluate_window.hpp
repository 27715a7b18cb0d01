// The evaluation of one probing window: read the profiles back from freqOutgp
// and freqOther, measure how far the window lies from samples 0..b-1 and how far
// samples b+i and 2b+i lie from each other, and run the paired t-test on the two
// groups of distances. A window with t >= 0 and a probability of at most 0.1 is
// appended to the measure's scan result file.
#pragma once

#include <array>
#include <span>
#include <string>
#include <vector>

#include "core/environment.hpp"
#include "scan/paired_t_test.hpp"
#include "scan/scan_parameters.hpp"

namespace tarnevo {

// The six distance arrays and the read buffer, kept for a whole phase so that
// no evaluation allocates.
struct EvaluationScratch {
    explicit EvaluationScratch(int sampleCount);
    std::array<std::vector<double>, 3> windowGroup;  // absolute, Euclidean, Kullback-Leibler
    std::array<std::vector<double>, 3> sampleGroup;
    std::string readBuffer;
};

// The decision rule of both phases: t >= 0 and a probability of at most 0.1,
// both bounds included. A two-sided probability with only t >= 0 counting is a
// one-sided test at level 0.05 that the window lies farther from its samples.
bool isSignificant(const TTestResult& result);

// First phase. A profile file that cannot be opened is reported as "Unable to
// open " and its name on the error stream; its array keeps what it held. A
// t-test that cannot be evaluated ends the run with the numerical kit's three
// lines and status 1.
void evaluateWindow(const Environment& environment, int kmerLength, int windowSize, int sampleCount,
                    std::span<double> windowProfile, std::span<double> sampleProfiles, double windowCentre,
                    DistanceMeasure measure, EvaluationScratch& scratch);

// Refinement phase: the same test against background samples, appended to the
// refinement result file; unreadable profile files are passed over silently.
// Ends with a cleared screen and the line "A window of W at position C is running".
void evaluateRefinementWindow(const Environment& environment, int kmerLength, int windowSize, int sampleCount,
                              std::span<double> windowProfile, std::span<double> sampleProfiles,
                              double windowCentre, DistanceMeasure measure, EvaluationScratch& scratch);

}  // namespace tarnevo
