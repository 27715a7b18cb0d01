/*
 * Reduces a window's profile and its 3·b sample profiles to one paired t-test. judgeWindow fills
 * two groups of b distances in the caller's scratch, window to sample and sample to sample, and
 * tests the pair of arrays that belongs to the measure. Measures without divergence compare all
 * pairs in one call; the Kullback-Leibler family goes pair by pair. isSignificant then applies the
 * decision rule to the result.
 */
#include "scan/window_judgement.hpp"

#include <cassert>

#include "scan/profile_distances.hpp"

namespace tarnevo {

bool isSignificant(const TTestResult& result)
{
    // A NaN in either field fails its comparison, so such a result is not significant. Neither is
    // t = -3 with a probability of 0.01, as the sign is wrong.
    return result.t >= 0 && result.probability <= recordingLevel;
}

JudgementScratch::JudgementScratch(int sampleCount)
{
    // A negative count gives empty arrays instead of a huge size.
    const std::size_t b = sampleCount > 0 ? static_cast<std::size_t>(sampleCount) : 0;
    for (auto& group : windowGroup) group.assign(b, 0.0);
    for (auto& group : sampleGroup) group.assign(b, 0.0);
    pairs.assign(2 * b, ProfilePair{});
    distances.assign(2 * b, ProfileDistances{});
}

TTestResult judgeWindow(std::span<const double> windowProfile, std::span<const double> sampleProfiles,
                        int sampleCount, DistanceMeasure measure, JudgementScratch& scratch)
{
    assert(measure.isValid());
    // The family's number is the index into both groups, so the enumeration must keep their order:
    // absolute, Euclidean, Kullback-Leibler.
    const auto family = static_cast<std::size_t>(measure.family());
    // Only the measure's own pair of arrays goes to the test; the divergence
    // costs two logarithms a word and is left at 0 unless it is the one tested.
    const Divergence divergence =
        measure.family() == DistanceFamily::kullbackLeibler ? Divergence::computed : Divergence::skipped;
    const std::size_t n = windowProfile.size();
    const std::size_t b = static_cast<std::size_t>(sampleCount > 0 ? sampleCount : 0);
    assert(sampleProfiles.size() >= 3 * b * n && scratch.windowGroup[0].size() == b);
    // A view, not a copy: with n = 16, sample(7) covers values 112 to 127.
    const auto sample = [&](std::size_t j) { return sampleProfiles.subspan(j * n, n); };
    if (divergence == Divergence::skipped) {
        // Pairs 0..b-1 set the window against its samples, b..2b-1 the samples
        // against each other.
        assert(scratch.pairs.size() == 2 * b && scratch.distances.size() == 2 * b);
        for (std::size_t i = 0; i < b; ++i) {
            // With b = 5 and i = 2, pair 2 is the window and sample 2, and pair 7 is samples 7 and
            // 12. No sample enters both groups.
            scratch.pairs[i] = {windowProfile.data(), sample(i).data()};
            scratch.pairs[b + i] = {sample(b + i).data(), sample(2 * b + i).data()};
        }
        profileDistancesWithoutDivergence(scratch.pairs, n, scratch.distances);
        for (std::size_t i = 0; i < b; ++i) {
            scratch.windowGroup[0][i] = scratch.distances[i].absolute;
            scratch.windowGroup[1][i] = scratch.distances[i].euclidean;
            // Overwritten so that no divergence from an earlier judgement stays in the scratch.
            scratch.windowGroup[2][i] = 0;
            scratch.sampleGroup[0][i] = scratch.distances[b + i].absolute;
            scratch.sampleGroup[1][i] = scratch.distances[b + i].euclidean;
            scratch.sampleGroup[2][i] = 0;
        }
        return pairedTTest(scratch.windowGroup[family], scratch.sampleGroup[family]);
    }
    for (std::size_t i = 0; i < b; ++i) {
        const ProfileDistances fromWindow = profileDistances(windowProfile, sample(i), divergence);
        const ProfileDistances betweenSamples = profileDistances(sample(b + i), sample(2 * b + i), divergence);
        scratch.windowGroup[0][i] = fromWindow.absolute;
        scratch.windowGroup[1][i] = fromWindow.euclidean;
        scratch.windowGroup[2][i] = fromWindow.kullbackLeibler;
        scratch.sampleGroup[0][i] = betweenSamples.absolute;
        scratch.sampleGroup[1][i] = betweenSamples.euclidean;
        scratch.sampleGroup[2][i] = betweenSamples.kullbackLeibler;
    }
    return pairedTTest(scratch.windowGroup[family], scratch.sampleGroup[family]);
}

}  // namespace tarnevo
