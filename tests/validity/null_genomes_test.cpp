// The island-free genomes of the validity kit: the same seed gives the same
// letters, the G+C content is the one asked for, the order-5 chain counts both
// strands and never writes a word it has not seen, and the shuffled chromosome
// keeps every letter outside the islands and none inside.
#include "null_genomes.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/scratch_directory.hpp"

namespace tarnevo::validity {
namespace {

using testing_support::ScratchDirectory;

double gcShare(const std::string& letters)
{
    const auto strong =
        std::count_if(letters.begin(), letters.end(), [](char c) { return c == 'G' || c == 'C'; });
    return static_cast<double>(strong) / static_cast<double>(letters.size());
}

int wordCode(std::string_view word)
{
    int code = 0;
    for (const char c : word) code = code * 4 + static_cast<int>(std::string_view("ACGT").find(c));
    return code;
}

SequenceRecord recordOf(std::string letters)
{
    SequenceRecord record;
    record.name = "chromosome";
    record.writtenLength = static_cast<std::int64_t>(letters.size());
    record.letters = std::move(letters);
    return record;
}

TEST(NullGenomes, TheSameSeedGivesTheSameLettersAndAnotherSeedOthers)
{
    EXPECT_EQ(uniformLetters(5000, 0.5, 7), uniformLetters(5000, 0.5, 7));
    EXPECT_NE(uniformLetters(5000, 0.5, 7), uniformLetters(5000, 0.5, 8));
    const MarkovCounts model = countWords(uniformLetters(20000, 0.4, 1));
    EXPECT_EQ(markovLetters(model, 5000, 3), markovLetters(model, 5000, 3));
    EXPECT_NE(markovLetters(model, 5000, 3), markovLetters(model, 5000, 4));
    const SequenceRecord record = recordOf(uniformLetters(10000, 0.5, 2));
    EXPECT_EQ(shuffledOutside(record, {{100, 900}}, 50, 5), shuffledOutside(record, {{100, 900}}, 50, 5));
    EXPECT_NE(shuffledOutside(record, {{100, 900}}, 50, 5), shuffledOutside(record, {{100, 900}}, 50, 6));
}

TEST(NullGenomes, UniformLettersHaveTheGcAskedFor)
{
    for (const double gc : {0.0, 0.3, 0.5, 0.72, 1.0}) {
        const std::string letters = uniformLetters(200000, gc, 11);
        ASSERT_EQ(letters.size(), 200000U);
        EXPECT_NEAR(gcShare(letters), gc, 0.005) << gc;
        // G and C, and A and T, are equally likely.
        const auto g = std::count(letters.begin(), letters.end(), 'G');
        const auto a = std::count(letters.begin(), letters.end(), 'A');
        EXPECT_NEAR(static_cast<double>(g) / 200000.0, gc / 2, 0.004) << gc;
        EXPECT_NEAR(static_cast<double>(a) / 200000.0, (1 - gc) / 2, 0.004) << gc;
    }
}

TEST(NullGenomes, TheChainCountsTheWordsOfBothStrandsAndNoneAcrossABreak)
{
    const MarkovCounts model = countWords("AAAAAACnAAAAAA");
    std::vector<int> expected(MarkovCounts::words, 0);
    ++expected[wordCode("AAAAAA")];  // forward, twice: before and after the break
    ++expected[wordCode("AAAAAA")];
    ++expected[wordCode("AAAAAC")];
    ++expected[wordCode("TTTTTT")];  // reverse complement GTTTTTT and TTTTTT
    ++expected[wordCode("TTTTTT")];
    ++expected[wordCode("GTTTTT")];
    for (int word = 0; word < MarkovCounts::words; ++word)
        EXPECT_EQ(model.counts[static_cast<std::size_t>(word)],
                  static_cast<std::uint64_t>(expected[static_cast<std::size_t>(word)]))
            << word;
}

TEST(NullGenomes, TheChainWritesOnlyWordsItHasSeenInProportion)
{
    std::string training;
    for (int i = 0; i < 400; ++i) training += "AACGTAGGCT";
    const MarkovCounts model = countWords(training);
    const std::string letters = markovLetters(model, 20000, 9);
    ASSERT_EQ(letters.size(), 20000U);
    for (std::size_t i = 0; i + 6 <= letters.size(); ++i)
        ASSERT_GT(model.counts[static_cast<std::size_t>(wordCode(std::string_view(letters).substr(i, 6)))],
                  0U)
            << "unseen word at " << i;

    // The chain's G+C follows the training letters' (both strands: the same share).
    const MarkovCounts gcRich = countWords(uniformLetters(400000, 0.7, 3));
    EXPECT_NEAR(gcShare(markovLetters(gcRich, 200000, 1)), 0.7, 0.01);
}

TEST(NullGenomes, TheShuffledChromosomeKeepsTheLettersOutsideTheIslandsInBlocks)
{
    // Letters without G outside the islands, G inside.
    std::string outside;
    for (int i = 0; i < 64; ++i)
        for (int shift = 4; shift >= 0; shift -= 2) outside += "ACT"[(i >> shift) % 3];
    // Islands of G at 10-19 and 40-59 (0-based, end excluded) and one overlapping the second.
    std::string letters = outside.substr(0, 10) + std::string(10, 'G') + outside.substr(10, 20) +
                          std::string(20, 'G') + outside.substr(30);
    const std::vector<Stretch> islands{{40, 55}, {10, 20}, {50, 60}};
    const std::string shuffled = shuffledOutside(recordOf(letters), islands, 6, 4);
    EXPECT_EQ(shuffled.find('G'), std::string::npos);
    ASSERT_EQ(shuffled.size(), outside.size());
    EXPECT_NE(shuffled, outside);
    // 192 letters outside: 32 whole blocks of 6, each found once in the result.
    std::vector<std::string> before;
    std::vector<std::string> after;
    for (std::size_t i = 0; i < outside.size(); i += 6) {
        before.push_back(outside.substr(i, 6));
        after.push_back(shuffled.substr(i, 6));
    }
    std::sort(before.begin(), before.end());
    std::sort(after.begin(), after.end());
    EXPECT_EQ(before, after);
}

TEST(NullGenomes, IslandsAreCutAtTheirPositionsAsWritten)
{
    // Written AANNGGAA: the N run is skipped, so the letters are AAGGAA and the
    // island at written positions 5-6 (1-based) is the GG.
    SequenceRecord record = recordOf("AAGGAA");
    record.writtenLength = 8;
    record.skippedRunEnds = {{2, 2}};
    EXPECT_EQ(shuffledOutside(record, {{4, 6}}, 100, 1), "AAAA");
}

TEST(NullGenomes, TheReferenceTableGivesTheIslandRowsOfOneAccession)
{
    const ScratchDirectory scratch;
    scratch.write("regions.tsv",
                  "accession\tclass\tname\tstart\tend\tevidence\n"
                  "X1\tisland\ta\t1\t10\tsource\n"
                  "X1\tnon-island\tb\t20\t30\tsource\n"
                  "X2\tisland\tc\t5\t6\tsource\n"
                  "X1\tisland-comparative\td\t101\t150\tsource\n");
    const std::vector<Stretch> expected{{0, 10}, {100, 150}};
    EXPECT_EQ(islandStretches(scratch / "regions.tsv", "X1"), expected);
}

}  // namespace
}  // namespace tarnevo::validity
