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

}  // namespace tarnevo
