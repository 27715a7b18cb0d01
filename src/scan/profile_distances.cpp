#include "scan/profile_distances.hpp"

#include <cassert>
#include <cmath>

namespace tarnevo {

namespace {

constexpr double smallestRatio = 0.001;
constexpr double largestRatio = 1000;

// ln of numerator / denominator, the ratio first clamped to [0.001, 1000].
// Only called with a non-zero denominator.
double clampedLogRatio(double numerator, double denominator)
{
    double ratio = numerator / denominator;
    if (ratio <= smallestRatio) ratio = smallestRatio;
    if (ratio >= largestRatio) ratio = largestRatio;
    return std::log(ratio);
}

}  // namespace

ProfileDistances profileDistances(std::span<const double> first, std::span<const double> second,
                                  Divergence divergence)
{
    if (divergence == Divergence::skipped) {
        double absolute = 0;
        double squares = 0;
        for (std::size_t j = 0; j < first.size(); ++j) {
            const double difference = std::abs(first[j] - second[j]);
            absolute += difference;
            squares += difference * difference;
        }
        return {absolute, std::sqrt(squares), 0};
    }
    assert(first.size() == second.size());
    // A word absent from one profile makes that side's ratio 1000 by definition;
    // a word absent from the other side contributes 0 · ln(0.001) = 0. Both cases
    // are common in sparse profiles of large k and need no logarithm.
    const double logLargestRatio = std::log(largestRatio);
    double absolute = 0;
    double squares = 0;
    double kullbackLeibler = 0;
    for (std::size_t j = 0; j < first.size(); ++j) {
        const double x = first[j];
        const double y = second[j];
        const double difference = std::abs(x - y);
        absolute += difference;
        squares += difference * difference;
        if (x == y) continue;  // both ratios are 1: nothing to add
        const double firstPart = x == 0 ? 0 : x * (y == 0 ? logLargestRatio : clampedLogRatio(x, y));
        const double secondPart = y == 0 ? 0 : y * (x == 0 ? logLargestRatio : clampedLogRatio(y, x));
        kullbackLeibler += firstPart + secondPart;
    }
    return {absolute, std::sqrt(squares), kullbackLeibler};
}

namespace {

// Pairs that go through the words together: twelve running sums, enough to
// keep the adders busy while each sum waits for its previous addition.
constexpr std::size_t pairsAtOnce = 6;

void sixPairs(const ProfilePair* pairs, std::size_t words, ProfileDistances* distances)
{
    const double* first[pairsAtOnce];
    const double* second[pairsAtOnce];
    for (std::size_t p = 0; p < pairsAtOnce; ++p) {
        first[p] = pairs[p].first;
        second[p] = pairs[p].second;
    }
    double absolute[pairsAtOnce] = {};
    double squares[pairsAtOnce] = {};
    for (std::size_t j = 0; j < words; ++j) {
        // Unrolled whole, so that the twelve sums stay in registers.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC unroll 6
#endif
        for (std::size_t p = 0; p < pairsAtOnce; ++p) {
            const double difference = std::abs(first[p][j] - second[p][j]);
            absolute[p] += difference;
            squares[p] += difference * difference;
        }
    }
    for (std::size_t p = 0; p < pairsAtOnce; ++p) distances[p] = {absolute[p], std::sqrt(squares[p]), 0};
}

}  // namespace

void profileDistancesWithoutDivergence(std::span<const ProfilePair> pairs, std::size_t words,
                                       std::span<ProfileDistances> distances)
{
    assert(distances.size() >= pairs.size());
    std::size_t i = 0;
    for (; i + pairsAtOnce <= pairs.size(); i += pairsAtOnce) sixPairs(&pairs[i], words, &distances[i]);
    for (; i < pairs.size(); ++i)
        distances[i] = profileDistances(std::span<const double>(pairs[i].first, words),
                                        std::span<const double>(pairs[i].second, words), Divergence::skipped);
}

}  // namespace tarnevo
