/*
 * Checks the numbering of k-mers by two-bit letter codes and the count tables indexed by it.
 * codeOf builds a word's code from baseCode alone; the first test holds it against the
 * dictionary's order, and the counting test then uses it to find cells. The last test sums such
 * counts by a word's first and last k-1 letters.
 */
#include "composition/kmer_codes.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "composition/kmer_dictionary.hpp"
#include "support/window_words.hpp"

namespace tarnevo {
namespace {

using testing_support::countWindowWords;

// Each letter takes two bits, the first the most significant: "gt" is 2 * 4 + 3 = 11. The word may
// hold only bases, and at most 16 of them fit.
std::uint32_t codeOf(std::string_view word)
{
    std::uint32_t code = 0;
    for (const char letter : word) code = (code << 2) | baseCode[static_cast<unsigned char>(letter)];
    return code;
}

TEST(KmerCodes, ACodeIsTheWordsLexicalRankInEitherCase)
{
    KmerDictionary dictionary;
    buildDictionary(dictionary, 3);
    for (std::size_t code = 0; code < dictionary.size(); ++code) {
        std::string word = dictionary.nodeOfCode(code).word;
        EXPECT_EQ(codeOf(word), code) << word;
        for (char& letter : word) letter = static_cast<char>(letter - 'a' + 'A');
        EXPECT_EQ(codeOf(word), code) << word;
    }
    for (const char other : {'n', 'N', 'u', '\n', '>', '\0'})
        EXPECT_EQ(baseCode[static_cast<unsigned char>(other)], noBase);
}

TEST(CountWindowWords, AddsEveryWordAndStartsAgainAfterANonBase)
{
    std::vector<std::uint32_t> counts(wordCount(2), 1);  // adds to what is there
    countWindowWords("acgTnac", 2, counts);              // ac cg gt | ac
    std::vector<std::uint32_t> expected(wordCount(2), 1);
    expected[codeOf("ac")] += 2;
    expected[codeOf("cg")] += 1;
    expected[codeOf("gt")] += 1;
    EXPECT_EQ(counts, expected);

    std::vector<std::uint32_t> none(wordCount(3), 0);
    countWindowWords("ac", 3, none);
    // Five letters, but no run of three bases on either side of the N.
    countWindowWords("acNgt", 3, none);
    EXPECT_EQ(none, std::vector<std::uint32_t>(wordCount(3), 0));
}

TEST(CountPrefixesAndSuffixes, SumsTheWordsSharingEachPrefixAndSuffix)
{
    std::vector<std::uint32_t> counts(wordCount(2), 0);
    countWindowWords("acgtac", 2, counts);  // ac cg gt ta ac
    // Filled with 9 so that sums added to old contents, not replacing them, would show.
    std::vector<std::uint32_t> prefixHits(4, 9), suffixHits(4, 9);
    countPrefixesAndSuffixes(counts, prefixHits, suffixHits);
    EXPECT_EQ(prefixHits, (std::vector<std::uint32_t>{2, 1, 1, 1}));  // a: ac ac, c: cg, g: gt, t: ta
    EXPECT_EQ(suffixHits, (std::vector<std::uint32_t>{1, 2, 1, 1}));  // a: ta, c: ac ac, g: cg, t: gt

    std::vector<std::uint32_t> single(wordCount(1), 0);
    countWindowWords("gattaca", 1, single);
    // For k = 1 the prefix has no letters, leaving one cell that takes all seven words of
    // "gattaca".
    std::vector<std::uint32_t> empty(1), alsoEmpty(1);
    countPrefixesAndSuffixes(single, empty, alsoEmpty);
    EXPECT_EQ(empty[0], 7u);  // every word has the empty prefix
    EXPECT_EQ(alsoEmpty[0], 7u);
}

}  // namespace
}  // namespace tarnevo
