#include "composition/kmer_count_index.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace tarnevo {
namespace {

constexpr std::size_t sequenceLength = 200'000;
constexpr std::size_t longestWindow = 20'000;

// a, c, g, t in both cases, about one letter in three upper case.
std::string randomSequence(std::mt19937& random, std::size_t length)
{
    static const char letters[] = "acgtACGTacgt";
    std::uniform_int_distribution<int> pick(0, 11);
    std::string sequence(length, ' ');
    for (char& letter : sequence) letter = letters[pick(random)];
    return sequence;
}

std::size_t powerOfFour(int k)
{
    std::size_t words = 1;
    for (int i = 0; i < k; ++i) words *= 4;
    return words;
}

// The literal count: every word start of the window, each word lower-cased and
// read as a base-4 number with its first letter most significant.
std::vector<std::uint32_t> literalCounts(const std::string& sequence, std::size_t start, std::size_t length,
                                         int k)
{
    const std::string alphabet = "acgt";
    std::vector<std::uint32_t> counts(powerOfFour(k), 0);
    const std::size_t letters = static_cast<std::size_t>(k);
    for (std::size_t j = start; j + letters <= start + length; ++j) {
        std::size_t code = 0;
        for (std::size_t i = 0; i < letters; ++i)
            code =
                code * 4 +
                alphabet.find(static_cast<char>(std::tolower(static_cast<unsigned char>(sequence[j + i]))));
        ++counts[code];
    }
    return counts;
}

// The bytes of an index's table over a sequence, as its spacing and block
// length lay it out: a row of 16-bit counts for every checkpoint, the one at
// the start included, and a row of 32-bit counts for every block.
std::size_t tableBytes(const KmerCountIndex& index, std::size_t length, int k)
{
    if (index.spacing() == 0) return 0;
    const std::size_t wordStarts = length - static_cast<std::size_t>(k) + 1;
    const std::size_t rows = wordStarts / index.spacing() + 1;
    const std::size_t blocks = wordStarts / index.blockLength() + 1;
    return (rows * sizeof(std::uint16_t) + blocks * sizeof(std::uint32_t)) * powerOfFour(k);
}

struct Window {
    std::size_t start;
    std::size_t length;
};

// Windows of every kind a scan asks for: shorter than k, of all lengths up to the
// longest probing window, at the very start and the very end of the sequence,
// and ending just before, at and after a checkpoint.
std::vector<Window> windowsToCheck(std::mt19937& random, int k, std::size_t spacing, std::size_t blockLength)
{
    std::vector<Window> windows;
    const std::size_t kLetters = static_cast<std::size_t>(k);
    for (std::size_t length = 0; length < kLetters + 2; ++length) {
        windows.push_back({0, length});
        windows.push_back({sequenceLength - length, length});
        windows.push_back({sequenceLength / 2, length});
    }
    windows.push_back({0, longestWindow});
    windows.push_back({sequenceLength - longestWindow, longestWindow});
    windows.push_back({0, sequenceLength});
    std::uniform_int_distribution<std::size_t> length(0, longestWindow);
    for (int round = 0; round < 40; ++round) {
        const std::size_t n = length(random);
        windows.push_back({std::uniform_int_distribution<std::size_t>(0, sequenceLength - n)(random), n});
        windows.push_back({std::uniform_int_distribution<std::size_t>(0, 30)(random), n});  // near the start
        windows.push_back(
            {sequenceLength - n - std::uniform_int_distribution<std::size_t>(0, 30)(random), n});
    }
    if (spacing > 0) {
        // Ends just before, at and after a checkpoint, and either side of the
        // point half-way between two, where the nearest checkpoint changes.
        for (std::size_t checkpoint : {spacing, 7 * spacing, (sequenceLength / spacing) * spacing,
                                       spacing + spacing / 2, 7 * spacing + spacing / 2}) {
            for (std::size_t shift : {0, 1, 2}) {
                const std::size_t n = std::min<std::size_t>(3 * spacing + 5, longestWindow);
                const std::size_t lastWordStart = checkpoint + shift - 1;
                if (lastWordStart + kLetters <= sequenceLength && lastWordStart + kLetters >= n)
                    windows.push_back({lastWordStart + kLetters - n, n});
                if (checkpoint + shift - 1 + n <= sequenceLength)
                    windows.push_back({checkpoint + shift - 1, n});
            }
        }
    }
    // Windows across the boundary of the index's blocks of full rows.
    for (std::size_t block = blockLength; block > 0 && block < sequenceLength; block += blockLength)
        for (std::size_t before : {std::size_t{1}, std::size_t{300}, std::size_t{5000}})
            if (block >= before && block - before + longestWindow <= sequenceLength)
                windows.push_back({block - before, longestWindow - before % 7});
    return windows;
}

void expectLiteralCounts(const std::string& sequence, std::size_t memoryBudget, bool expectCheckpoints,
                         int threads = 1)
{
    std::mt19937 random{915};  // fixed seed: a failure replays exactly
    for (int k = 1; k <= 7; ++k) {
        const KmerCountIndex index(sequence, k, memoryBudget, threads);
        SCOPED_TRACE(testing::Message() << "k=" << k << " budget=" << memoryBudget << " spacing="
                                        << index.spacing() << " threads=" << threads);
        if (expectCheckpoints)
            ASSERT_GT(index.spacing(), 0u) << "this budget was chosen so that the checkpoint table is used";
        else
            ASSERT_EQ(index.spacing(), 0u) << "this budget was chosen so that no table fits";

        std::vector<std::uint32_t> counts(powerOfFour(k), 99);
        for (const Window& window : windowsToCheck(random, k, index.spacing(), index.blockLength())) {
            SCOPED_TRACE(testing::Message()
                         << "window start=" << window.start << " length=" << window.length);
            index.countWindow(window.start, window.length, counts);
            ASSERT_EQ(counts, literalCounts(sequence, window.start, window.length, k));
        }
    }
}

TEST(KmerCountIndex, CountsEveryWindowAsLiteralCountingDoes)
{
    std::mt19937 random{20240611};
    const std::string sequence = randomSequence(random, sequenceLength);
    // The spacing the index prefers for every k.
    expectLiteralCounts(sequence, KmerCountIndex::defaultMemoryBudget, true);
}

TEST(KmerCountIndex, ATableMadeSparserToFitItsBudgetCountsAsLiteralCountingDoes)
{
    std::mt19937 random{20240612};
    const std::string sequence = randomSequence(random, sequenceLength);
    // 128 KiB holds k = 6's table only at four times its usual spacing, and
    // k = 7's not at all.
    const std::size_t budget = std::size_t{1} << 17;
    EXPECT_EQ(KmerCountIndex(sequence, 6, budget).spacing(), 4 * KmerCountIndex(sequence, 6).spacing());
    EXPECT_LE(tableBytes(KmerCountIndex(sequence, 6, budget), sequence.size(), 6), budget);
    EXPECT_GT(tableBytes(KmerCountIndex(sequence, 6), sequence.size(), 6), budget);  // the usual spacing would not fit
    EXPECT_EQ(KmerCountIndex(sequence, 7, budget).spacing(), 0u);
    std::mt19937 windows{916};
    for (const int k : {6, 7}) {
        const KmerCountIndex index(sequence, k, budget);
        std::vector<std::uint32_t> counts(powerOfFour(k));
        for (const Window& window : windowsToCheck(windows, k, index.spacing(), index.blockLength())) {
            index.countWindow(window.start, window.length, counts);
            ASSERT_EQ(counts, literalCounts(sequence, window.start, window.length, k))
                << "k=" << k << " start=" << window.start << " length=" << window.length;
        }
    }
}

// The table built in parts on several threads, each part's rows offset by
// the parts before it, must count as the one built in one pass does.
TEST(KmerCountIndex, ATableBuiltOnSeveralThreadsCountsAsLiteralCountingDoes)
{
    std::mt19937 random{20261222};
    const std::string sequence = randomSequence(random, sequenceLength);
    for (const int threads : {2, 3, 7, 64}) expectLiteralCounts(sequence, std::size_t{1} << 20, true, threads);
}

// A long sequence crosses many blocks of full rows, and a run of one letter
// longer than a block drives one word's 16-bit count to the most a block
// allows: every window still counts as literal counting does, on any number of
// threads.
TEST(KmerCountIndex, CountsTheWindowsOfALongSequenceWithLongRunsOfOneLetter)
{
    std::mt19937 random{4242};
    std::string sequence = randomSequence(random, 1'500'000);
    std::fill_n(sequence.begin() + 100'000, 200'000, 'a');
    std::fill_n(sequence.begin() + 700'000, 70'000, 'T');
    for (const int threads : {1, 5}) {
        for (const int k : {2, 4, 5}) {
            const KmerCountIndex index(sequence, k, KmerCountIndex::defaultMemoryBudget, threads);
            ASSERT_GT(index.spacing(), 0u);
            std::vector<std::uint32_t> counts(powerOfFour(k));
            std::vector<Window> windows;
            for (std::size_t start = 0; start + longestWindow <= sequence.size(); start += 20'011)
                windows.push_back({start, longestWindow - start % 1000});
            for (std::size_t block = index.blockLength(); block + longestWindow < sequence.size();
                 block += index.blockLength())
                for (const std::size_t before : {2500, 300, 200, 100, 1}) {  // ends at a block's last rows
                    windows.push_back({block - before, 5000});
                    windows.push_back({block - before - 5000, 5000});
                }
            windows.push_back({0, sequence.size()});
            windows.push_back({90'000, 300'000});
            for (const Window& window : windows) {
                index.countWindow(window.start, window.length, counts);
                ASSERT_EQ(counts, literalCounts(sequence, window.start, window.length, k))
                    << "k=" << k << " threads=" << threads << " start=" << window.start
                    << " length=" << window.length;
            }
        }
    }
}

TEST(KmerCountIndex, CountsDirectlyWhenNoCheckpointTableFits)
{
    std::mt19937 random{77};
    const std::string sequence = randomSequence(random, sequenceLength);
    expectLiteralCounts(sequence, 64, false);
}

TEST(KmerCountIndex, CountsWindowsOfASequenceShorterThanK)
{
    const std::string sequence = "acG";
    const KmerCountIndex index(sequence, 4, std::size_t{1} << 20);
    std::vector<std::uint32_t> counts(powerOfFour(4), 5);
    index.countWindow(0, 3, counts);
    EXPECT_EQ(counts, std::vector<std::uint32_t>(powerOfFour(4), 0));
}

}  // namespace
}  // namespace tarnevo
