#include "composition/window_profile.hpp"

#include <gtest/gtest.h>

#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "composition/kmer_codes.hpp"
#include "composition/kmer_dictionary.hpp"
#include "support/literal_profile.hpp"
#include "support/window_words.hpp"

namespace tarnevo {
namespace {

using testing_support::countWindowWords;

using testing_support::countPrefixSuffix;
using testing_support::countWord;
using testing_support::literalProfile;

std::string randomLetters(std::mt19937& random, std::size_t length)
{
    static constexpr char letters[] = "acgtACGT";
    std::uniform_int_distribution<int> pick(0, 7);
    std::string window(length, 'a');
    for (char& letter : window) letter = letters[pick(random)];
    return window;
}

// ---- The profile from counts against the word-by-word walk

TEST(ComputeProfile, GivesTheValuesOfTheWordByWordWalkExactly)
{
    std::mt19937 random{20240611};  // fixed seed: a failure replays exactly
    for (int k = 1; k <= longestKmerLength; ++k) {
        for (const DistanceMeasure measure : {1, 4}) {
            KmerDictionary literal;
            buildDictionary(literal, k);
            ProfileScratch scratch(k);
            std::vector<double> profile(wordCount(k), -1.0);
            for (int round = 0; round < 6; ++round) {
                // From shorter than k (the empty profile) through exactly k letters to a few hundred.
                const int windowLength = round == 0 ? k - 1
                                         : round == 1
                                             ? k
                                             : k + std::uniform_int_distribution<int>(1, 300)(random);
                const std::string window = randomLetters(random, static_cast<std::size_t>(windowLength));
                SCOPED_TRACE(testing::Message()
                             << "k=" << k << " measure=" << measure << " window=" << window);
                std::ranges::fill(scratch.counts, 0u);
                countWindowWords(window, k, scratch.counts);
                computeProfile(windowLength, measure.profileModel(), scratch, profile);
                resetCounts(literal);
                EXPECT_EQ(profile, literalProfile(k, window, windowLength, literal, measure));
            }
        }
    }
}

TEST(ComputeProfile, MarkovWeightsDivideByOnePlusTheWordsSharingPrefixAndSuffix)
{
    // "aac", k = 2: words aa and ac, w = 2. Plain: 2c / w. Markov: both words
    // have prefix a, shared by 2 words (p = 3); aa has suffix a and ac suffix c,
    // each of 1 word (s = 2).
    ProfileScratch scratch(2);
    countWindowWords("aac", 2, scratch.counts);
    std::vector<double> profile(16);
    computeProfile(3, ProfileModel::plain, scratch, profile);
    EXPECT_EQ(profile[0b0000], 1.0);  // aa
    EXPECT_EQ(profile[0b0001], 1.0);  // ac
    computeProfile(3, ProfileModel::markov, scratch, profile);
    EXPECT_EQ(profile[0b0000], (1.0 / 2 + 1.0 / 3) / 2);
    EXPECT_EQ(profile[0b0001], (1.0 / 2 + 1.0 / 3) / 2);
    for (std::size_t code = 2; code < profile.size(); ++code) EXPECT_EQ(profile[code], 0.0) << code;
}

TEST(ProfileScratch, RejectsAWordLengthOutsideOneToSeven)
{
    EXPECT_THROW(ProfileScratch(0), std::out_of_range);
    EXPECT_THROW(ProfileScratch(8), std::out_of_range);
}

// ---- The word-by-word building blocks of the oracle (support/literal_profile.hpp)

TEST(CountWord, CountsTheNodeOfTheWordAndNothingElse)
{
    KmerDictionary dictionary;
    buildDictionary(dictionary, 3);
    countWord(dictionary, "acg");
    countWord(dictionary, "acg");
    countWord(dictionary, "ttt");
    countWord(dictionary, "ACG");  // not a dictionary word: the node words are lower case
    countWord(dictionary, "ac");
    for (std::size_t code = 0; code < dictionary.size(); ++code) {
        const KmerNode& node = dictionary.nodeOfCode(code);
        const int expected = node.word == "acg" ? 2 : node.word == "ttt" ? 1 : 0;
        EXPECT_EQ(node.count, expected) << node.word;
        EXPECT_EQ(node.prefixCount, 1) << node.word;
        EXPECT_EQ(node.suffixCount, 1) << node.word;
    }
}

TEST(CountPrefixSuffix, AddsToTheFourNodesOfThePrefixAndTheFourOfTheSuffix)
{
    KmerDictionary dictionary;
    buildDictionary(dictionary, 3);
    countPrefixSuffix(dictionary, "ac", "cg");
    for (std::size_t code = 0; code < dictionary.size(); ++code) {
        const KmerNode& node = dictionary.nodeOfCode(code);
        EXPECT_EQ(node.prefixCount, node.word.starts_with("ac") ? 2 : 1) << node.word;
        EXPECT_EQ(node.suffixCount, node.word.ends_with("cg") ? 2 : 1) << node.word;
        EXPECT_EQ(node.count, 0) << node.word;
    }
}

}  // namespace
}  // namespace tarnevo
