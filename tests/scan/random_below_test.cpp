/*
 * Pins the sample generator to fixed numbers, so that a seed keeps choosing the same sample
 * starts. Up to m = 4063108 a value is one 15-bit draw times 124, mod m; above that, two draws are
 * joined into a 30-bit number before the modulo. The tests fix the raw draws first, then both
 * formulas, then the gaps the factor 124 leaves. Last, largestReachable is compared with values
 * really drawn and with limits worked out by hand.
 */
#include "scan/random_below.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace tarnevo {
namespace {

TEST(SampleGenerator, SeededWithOneGivesTheKnownSequence)
{
    SampleGenerator generator;
    generator.seed(1);
    std::vector<int> draws;
    for (int i = 0; i < 5; ++i) draws.push_back(generator.draw());
    EXPECT_EQ(draws, (std::vector<int>{41, 18467, 6334, 26500, 19169}));
}

TEST(SampleGenerator, ReseedingRepeatsTheSequence)
{
    SampleGenerator generator;
    generator.seed(1700000000u);
    std::vector<int> once;
    for (int i = 0; i < 20; ++i) once.push_back(generator.randomBelow(997));
    // Seeding again must discard all earlier state, whatever number of draws came before it.
    generator.seed(1700000000u);
    std::vector<int> again;
    for (int i = 0; i < 20; ++i) again.push_back(generator.randomBelow(997));
    EXPECT_EQ(once, again);
}

TEST(RandomBelow, UpToTheSingleDrawRangeIsDrawTimes124ModM)
{
    // Draws 41, 18467, 6334 after seeding with 1.
    struct Case {
        int m;
        std::vector<int> expected;
    };
    // The multiples are 41 * 124 = 5084, 18467 * 124 = 2289908 and 6334 * 124 = 785416. For m =
    // 1000 they leave 84, 908 and 416.
    const Case cases[] = {
        {1000, {5084 % 1000, 2289908 % 1000, 785416 % 1000}},
        {4063108, {5084, 2289908, 785416}},  // the largest m served by one draw
        {4999, {5084 % 4999, 2289908 % 4999, 785416 % 4999}},
    };
    for (const Case& c : cases) {
        // A new generator for each m, so that every row starts again at draw 41.
        SampleGenerator generator;
        generator.seed(1);
        std::vector<int> values;
        for (std::size_t i = 0; i < c.expected.size(); ++i) values.push_back(generator.randomBelow(c.m));
        EXPECT_EQ(values, c.expected) << "m=" << c.m;
    }
}

TEST(RandomBelow, AboveTheSingleDrawRangeCombinesTwoDraws)
{
    SampleGenerator generator;
    generator.seed(1);
    // (41 << 15 | 18467) = 1361955 and (6334 << 15 | 26500) = 207579012.
    EXPECT_EQ(generator.randomBelow(5000000), 1361955);
    // The second value takes draws three and four, which shows that each call uses up two draws.
    // The remainder is 2579012.
    EXPECT_EQ(generator.randomBelow(5000000), 207579012 % 5000000);
}

TEST(RandomBelow, OneAlwaysGivesZero)
{
    SampleGenerator generator;
    generator.seed(12345);
    for (int i = 0; i < 1000; ++i) ASSERT_EQ(generator.randomBelow(1), 0);
}

TEST(RandomBelow, EvenRangesGiveOnlyEvenValues)
{
    // 124 d mod m is a multiple of gcd(124, m), so of 2 whenever m is even.
    SampleGenerator generator;
    generator.seed(99);
    for (const int m : {2, 1000, 65536, 4063108}) {
        for (int i = 0; i < 2000; ++i) {
            const int value = generator.randomBelow(m);
            ASSERT_EQ(value % 2, 0) << "m=" << m;
            ASSERT_LT(value, m);
        }
    }
}

TEST(RandomBelow, LongGenomesAreSampledBeyondTheSingleDrawRange)
{
    SampleGenerator generator;
    generator.seed(4242);
    const int m = 12000000;
    int largest = 0;
    bool someNotMultipleOf124 = false;
    for (int i = 0; i < 5000; ++i) {
        const int value = generator.randomBelow(m);
        ASSERT_GE(value, 0);
        ASSERT_LT(value, m);
        largest = std::max(largest, value);
        someNotMultipleOf124 = someNotMultipleOf124 || value % 124 != 0;
    }
    // One draw cannot pass 32767 * 124 = 4063108, so values above about 8 million must come from
    // two. Likewise one draw below this m would always give a multiple of 124, as the modulo would
    // change nothing.
    EXPECT_GT(largest, largestSingleDrawRange + 4000000);
    EXPECT_TRUE(someNotMultipleOf124);
}

TEST(LargestReachable, MatchesWhatTheGeneratorActuallyYields)
{
    // A million draws visit every one of the 32768 draw values (the generator's
    // full period of 2^32 yields each of them equally often), so the largest value
    // seen is the largest value there is.
    for (const int m : {1, 2, 124, 125, 1000, 32769, 1000003, 4063108}) {
        SampleGenerator generator;
        generator.seed(7);
        int largest = 0;
        for (int i = 0; i < 1000000; ++i) largest = std::max(largest, generator.randomBelow(m));
        // For m = 1000 the values are multiples of gcd(124, 1000) = 4, so the largest is 996. For
        // m = 125 the gcd is 1 and 124 itself is reached.
        EXPECT_EQ(largestReachable(m), largest) << "m=" << m;
    }
}

TEST(LargestReachable, KnowsTheGapsOfSingleDrawRanges)
{
    EXPECT_EQ(largestReachable(1), 0);
    EXPECT_EQ(largestReachable(124), 0);        // every draw times 124 is 0 mod 124
    // Even draws give 0 and odd ones 124.
    EXPECT_EQ(largestReachable(248), 124);
    // Draw 32767 gives exactly m and wraps to 0, so draw 32766 gives the largest value.
    EXPECT_EQ(largestReachable(4063108), 4063108 - 124);
}

TEST(LargestReachable, TwoDrawRangesReachEveryValueBelowTwoToTheThirty)
{
    EXPECT_EQ(largestReachable(4063109), 4063108);
    EXPECT_EQ(largestReachable(50000000), 49999999);
    EXPECT_EQ(largestReachable(1 << 30), (1 << 30) - 1);
    // Two draws make at most 2^30 - 1, so above m = 2^30 the modulo changes nothing and the top
    // stays there.
    EXPECT_EQ(largestReachable(2147483647), (1 << 30) - 1);
}

}  // namespace
}  // namespace tarnevo
