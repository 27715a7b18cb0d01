/*
 * Checks the three distances between two profiles, first on small inputs worked out by hand and
 * then on random ones. The divergence is held against a plain restatement of its definition, which
 * settles how zeros and extreme ratios count. The batch function that leaves the divergence out is
 * held bit for bit against the function for one pair, so a change to the order of additions in one
 * has to be matched in the other. The random generators have fixed seeds, so a failing case comes
 * back on the next run.
 */
#include "scan/profile_distances.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace tarnevo {
namespace {

// Logarithm of the upper bound on a ratio; the lower bound, 0.001, gives the same size with a
// minus sign.
const double ln1000 = std::log(1000.0);

TEST(ProfileDistances, IdenticalProfilesAreZeroApart)
{
    // The zeros matter: a word absent from both profiles has its ratio taken as 1000, not 1, yet
    // its weight of 0 still makes the term 0. Where a value is present the ratio is 1 and its
    // logarithm 0.
    const std::vector<double> profile{0, 0.25, 1.5, 0, 0.000001, 3};
    const ProfileDistances distances = profileDistances(profile, profile);
    EXPECT_EQ(distances.absolute, 0);
    EXPECT_EQ(distances.euclidean, 0);
    EXPECT_EQ(distances.kullbackLeibler, 0);
}

TEST(ProfileDistances, AbsoluteAndEuclideanSumTheDifferences)
{
    const std::vector<double> first{1, 5, 2};
    const std::vector<double> second{4, 1, 2};  // differences 3, 4, 0
    const ProfileDistances distances = profileDistances(first, second);
    EXPECT_DOUBLE_EQ(distances.absolute, 7);
    EXPECT_DOUBLE_EQ(distances.euclidean, 5);
}

struct DivergenceCase {
    const char* name;
    std::vector<double> first;
    std::vector<double> second;
    double expected;
};

TEST(ProfileDistances, DivergenceClampsTheRatios)
{
    // Each logarithm is weighted by the value on top of its ratio. With both clamped, 0.002 / 4 =
    // 0.0005 is raised to 0.001 and 4 / 0.002 = 2000 is lowered to 1000.
    const DivergenceCase cases[] = {
        {"value against zero", {0.5}, {0}, 0.5 * ln1000},
        {"zero against value", {0}, {0.5}, 0.5 * ln1000},
        {"zero against zero", {0, 0.5}, {0, 0}, 0.5 * ln1000},
        {"both ratios clamped", {0.002}, {4}, 0.002 * std::log(0.001) + 4 * ln1000},
        {"ratio of exactly 1000", {1000}, {1}, 1000 * ln1000 + 1 * std::log(0.001)},
        {"ratio of exactly 0.001", {0.5}, {500}, 0.5 * std::log(0.001) + 500 * ln1000},
        {"ratios inside the bounds", {0.2, 0.3}, {0.1, 0.6},
         0.2 * std::log(2.0) + 0.1 * std::log(0.5) + 0.3 * std::log(0.5) + 0.6 * std::log(2.0)},
    };
    for (const DivergenceCase& c : cases) {
        EXPECT_DOUBLE_EQ(profileDistances(c.first, c.second).kullbackLeibler, c.expected) << c.name;
    }
}

// The divergence exactly as it is defined, for comparison with the one-pass code.
double literalDivergence(const std::vector<double>& x, const std::vector<double>& y)
{
    double sum = 0;
    for (std::size_t j = 0; j < x.size(); ++j) {
        // A zero divisor takes the upper bound directly, so nothing is divided by zero.
        double r = y[j] == 0 ? 1000 : x[j] / y[j];
        double s = x[j] == 0 ? 1000 : y[j] / x[j];
        // For x[j] = 0 against a positive y[j] the ratio is 0. Raising it to 0.001 keeps the
        // logarithm finite; 0 times minus infinity would make the whole sum NaN.
        if (r <= 0.001) r = 0.001;
        if (r >= 1000) r = 1000;
        if (s <= 0.001) s = 0.001;
        if (s >= 1000) s = 1000;
        sum += x[j] * std::log(r) + y[j] * std::log(s);
    }
    return sum;
}

// A sparse profile like those of large k: many words absent, some tiny, some large.
std::vector<double> randomProfile(std::mt19937& random, std::size_t size)
{
    std::uniform_int_distribution<int> kind(0, 3);
    std::uniform_real_distribution<double> value(0, 2);
    std::vector<double> profile(size);
    for (double& entry : profile) {
        // A quarter of the entries are 0, a quarter lie below 0.0002 and half are spread up to 2.
        // A pair such as 1 against 0.0001 has the ratio 10000, so the clamps come into play.
        switch (kind(random)) {
        case 0: entry = 0; break;
        case 1: entry = value(random) * 1e-4; break;
        default: entry = value(random); break;
        }
    }
    return profile;
}

TEST(ProfileDistances, AreSymmetricAndMatchTheLiteralDefinition)
{
    std::mt19937 random{20240611};  // fixed seed: a failure replays exactly
    for (const std::size_t size : {4u, 64u, 16384u}) {
        const std::vector<double> x = randomProfile(random, size);
        const std::vector<double> y = randomProfile(random, size);
        SCOPED_TRACE(testing::Message() << "size=" << size);
        const ProfileDistances forward = profileDistances(x, y);
        const ProfileDistances backward = profileDistances(y, x);
        // Equality is exact because swapping the profiles only swaps the two products within a
        // term, and their sum does not depend on that order.
        EXPECT_EQ(forward.absolute, backward.absolute);
        EXPECT_EQ(forward.euclidean, backward.euclidean);
        EXPECT_EQ(forward.kullbackLeibler, backward.kullbackLeibler);
        EXPECT_EQ(forward.kullbackLeibler, literalDivergence(x, y));
        EXPECT_GT(forward.kullbackLeibler, 0);
    }
}

}  // namespace
}  // namespace tarnevo

namespace tarnevo {
namespace {

// Pairs taken six at a time give each pair's distances bit for bit as one
// pair at a time does, whatever is left over after the last six.
TEST(ProfileDistancesWithoutDivergence, EqualsTheDistancesOfEachPairAlone)
{
    std::mt19937 random(1234);
    std::uniform_real_distribution<double> value(0, 0.02);
    // Counts around six, then 13 = 2 * 6 + 1 and 60 = 10 * 6, so runs with and without a remainder
    // both occur.
    for (const std::size_t pairCount : {1u, 5u, 6u, 7u, 13u, 60u}) {
        const std::size_t words = 256;
        std::vector<std::vector<double>> profiles(2 * pairCount, std::vector<double>(words));
        for (auto& profile : profiles)
            for (double& v : profile) v = random() % 4 == 0 ? 0 : value(random);
        std::vector<ProfilePair> pairs;
        // The pairs point into profiles, which must stay alive and unresized until the batch call
        // is done.
        for (std::size_t i = 0; i < pairCount; ++i) pairs.push_back({profiles[2 * i].data(), profiles[2 * i + 1].data()});
        // No distance is negative, so a -1 that survives shows an entry the call did not write.
        std::vector<ProfileDistances> together(pairCount, ProfileDistances{-1, -1, -1});
        profileDistancesWithoutDivergence(pairs, words, together);
        for (std::size_t i = 0; i < pairCount; ++i) {
            const ProfileDistances alone = profileDistances(profiles[2 * i], profiles[2 * i + 1], Divergence::skipped);
            // Comparing bits is stricter than ==, which takes 0.0 and -0.0 as equal.
            EXPECT_EQ(std::bit_cast<std::uint64_t>(together[i].absolute), std::bit_cast<std::uint64_t>(alone.absolute))
                << "pair " << i << " of " << pairCount;
            EXPECT_EQ(std::bit_cast<std::uint64_t>(together[i].euclidean), std::bit_cast<std::uint64_t>(alone.euclidean))
                << "pair " << i << " of " << pairCount;
            EXPECT_EQ(together[i].kullbackLeibler, 0);
        }
    }
}

}  // namespace
}  // namespace tarnevo
