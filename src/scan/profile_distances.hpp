// ProfileDistances: how far apart two composition profiles lie, by the three
// measures the scans offer, computed together in one pass over the words.
#pragma once

#include <cstddef>
#include <span>

namespace tarnevo {

struct ProfileDistances {
    double absolute = 0;         // sum of |x_j - y_j|
    double euclidean = 0;        // square root of the sum of (x_j - y_j)^2
    double kullbackLeibler = 0;  // sum of x_j ln r_j + y_j ln s_j with clamped ratios
};

// first and second have the same length. For the divergence r_j = x_j / y_j
// (1000 when y_j = 0) and s_j = y_j / x_j (1000 when x_j = 0), each clamped to
// [0.001, 1000]. All three distances are symmetric.
// The divergence costs two logarithms a word, more than the other two distances
// together; a caller that will not use it may skip it (it is then left at 0).
enum class Divergence { computed, skipped };

ProfileDistances profileDistances(std::span<const double> first, std::span<const double> second,
                                  Divergence divergence = Divergence::computed);

// Two profiles of the same length, by their first values.
struct ProfilePair {
    const double* first;
    const double* second;
};

// distances[i] = profileDistances(pairs[i], Divergence::skipped) for profiles
// of `words` values, bit for bit: each pair's sums are taken word by word in
// the same order, but several pairs go through the words together, so that
// their sums do not wait for one another.
void profileDistancesWithoutDivergence(std::span<const ProfilePair> pairs, std::size_t words,
                                       std::span<ProfileDistances> distances);

}  // namespace tarnevo
