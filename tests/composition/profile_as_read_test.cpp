// The profile a scan hands over in memory, made with reciprocals, equals the
// exact profile rounded value by value as the profile files round it.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "composition/kmer_codes.hpp"
#include "composition/window_profile.hpp"
#include "composition/profile_codec.hpp"
#include "support/window_words.hpp"

namespace tarnevo {
namespace {

using testing_support::countWindowWords;

// Counts the words of windows cut from random letters and turns each set of counts into a profile
// twice: exactly, then rounded by profileValueAsRead, and in one go by computeProfileAsRead. The
// two must compare equal without tolerance.
TEST(ComputeProfileAsRead, EqualsTheExactProfileRoundedAsTheFilesRoundIt)
{
    std::mt19937 random(20261222);
    std::uniform_int_distribution<int> letter(0, 3);
    std::string letters(30000, 'a');
    for (char& c : letters) c = "acgt"[letter(random)];
    // Skewed stretches give uneven counts, so the Markov weights vary.
    for (std::size_t i = 10000; i < 14000; ++i) letters[i] = letter(random) < 3 ? 'g' : 't';

    long long values = 0;
    // Lengths 0 and k - 1 hold no whole word, k holds one and k + 1 two.
    for (int k = 1; k <= 7; ++k)
        for (const ProfileModel model : {ProfileModel::plain, ProfileModel::markov})
            for (const int length : {0, k - 1, k, k + 1, 7, 100, 999, 5000, 20000}) {
                if (length < 0) continue;
                ProfileScratch scratch(k);
                std::vector<double> exact(wordCount(k)), fused(wordCount(k));
                for (int trial = 0; trial < 6; ++trial) {
                    // Starts run from 0 to 8500, so the longest window ends at 28500, inside the
                    // 30000 letters; past the end, substr would shorten it and length would no
                    // longer match.
                    const std::size_t start = static_cast<std::size_t>(trial) * 1700;
                    std::ranges::fill(scratch.counts, 0u);
                    countWindowWords(std::string_view(letters).substr(start, static_cast<std::size_t>(length)), k,
                                     scratch.counts);
                    computeProfile(length, model, scratch, exact);
                    for (double& value : exact) value = profileValueAsRead(value);
                    // Reuses the counts without a refill, so computeProfile must leave them
                    // unchanged.
                    computeProfileAsRead(length, model, scratch, fused);
                    for (std::size_t code = 0; code < exact.size(); ++code, ++values)
                        ASSERT_EQ(fused[code], exact[code])
                            << "k " << k << " length " << length << " code " << code << " trial " << trial;
                }
            }
    // Guards against loops that compare almost nothing.
    EXPECT_GT(values, 100000);
}

}  // namespace
}  // namespace tarnevo
