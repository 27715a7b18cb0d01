// The judgement of one probing window from its profiles alone: how far the
// window lies from samples 0..b-1, how far samples b+i and 2b+i lie from each
// other, and the paired t-test of the two groups of distances under the
// measure's distance. No file, no console: every front end and every thread
// calls it the same way.
#pragma once

#include <array>
#include <span>
#include <vector>

#include "composition/distance_measure.hpp"
#include "scan/paired_t_test.hpp"
#include "scan/profile_distances.hpp"

namespace tarnevo {

// The decision rule of both phases: t >= 0 and a probability of at most 0.1,
// both bounds included. A two-sided probability with only t >= 0 counting is a
// one-sided test at level 0.05 that the window lies farther from its samples.
inline constexpr double recordingLevel = 0.1;
bool isSignificant(const TTestResult& result);

// The six distance arrays of one judgement, kept for a whole phase so that no
// judgement allocates. Each thread owns one.
struct JudgementScratch {
    explicit JudgementScratch(int sampleCount);
    std::array<std::vector<double>, 3> windowGroup;  // absolute, Euclidean, Kullback-Leibler
    std::array<std::vector<double>, 3> sampleGroup;
    std::vector<ProfilePair> pairs;            // the 2·b pairs of profiles compared
    std::vector<ProfileDistances> distances;   // and their distances
};

// windowProfile holds 4^k values, sampleProfiles 3·b profiles of as many,
// back to back (b = sampleCount). Throws NumericalFailure when the t-test
// cannot be evaluated (b below 2, or no spread at all). measure must be valid.
TTestResult judgeWindow(std::span<const double> windowProfile, std::span<const double> sampleProfiles,
                        int sampleCount, DistanceMeasure measure, JudgementScratch& scratch);

}  // namespace tarnevo
