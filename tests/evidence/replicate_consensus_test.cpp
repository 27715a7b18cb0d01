#include "evidence/replicate_consensus.hpp"

#include <gtest/gtest.h>

namespace tarnevo {
namespace {

TEST(ConsensusIslands, KeepsTheLettersHalfTheScansCallWithTheirSupport)
{
    // Four scans: an island called by all with shifting edges, one by two,
    // one by a single scan.
    const std::vector<std::vector<Span>> scans = {
        {{1000, 5000}, {20000, 22000}},
        {{1500, 5500}, {20500, 22500}, {40000, 41000}},
        {{800, 4000}},
        {{1200, 6000}},
    };
    const auto islands = consensusIslands(scans);
    ASSERT_EQ(islands.size(), 2u);
    EXPECT_EQ(islands[0].span.start, 1000);  // the second start of four
    EXPECT_EQ(islands[0].span.end, 5500);    // the third end of four
    EXPECT_DOUBLE_EQ(islands[0].support(), 1.0);
    EXPECT_EQ(islands[1].span.start, 20500);
    EXPECT_EQ(islands[1].span.end, 22000);
    EXPECT_EQ(islands[1].scansCalling, 2);
    EXPECT_DOUBLE_EQ(islands[1].support(), 0.5);
}

TEST(ConsensusIslands, OneScanIsItsOwnConsensusAndOverlapsWithinAScanCountOnce)
{
    const auto one = consensusIslands({{{100, 200}, {150, 300}, {500, 600}}});
    ASSERT_EQ(one.size(), 2u);
    EXPECT_EQ(one[0].span.end, 300);
    EXPECT_DOUBLE_EQ(one[1].support(), 1.0);
    // Three scans: a letter called twice by one scan is still one call of three.
    const auto three = consensusIslands({{{100, 200}, {100, 200}}, {}, {}});
    EXPECT_TRUE(three.empty());
    EXPECT_TRUE(consensusIslands({}).empty());
}

TEST(ConsensusIslands, StretchesThatTouchAreOneIsland)
{
    const auto islands = consensusIslands({{{100, 200}}, {{200, 300}}});
    ASSERT_EQ(islands.size(), 1u);
    EXPECT_EQ(islands[0].span.start, 100);
    EXPECT_EQ(islands[0].span.end, 300);
}

}  // namespace
}  // namespace tarnevo
