// Island calling in memory: the cut-off, the order by truncated centre, the
// merge with its closing rules, and the cores of hysteresis calling. The
// dialogue's island calling on files is held against these calls in
// tests/dialogue/file_island_caller_test.cpp.
#include "islands/island_caller.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <vector>

namespace tarnevo {
namespace {

// The worked example of the merge: rows (size, centre) whose windows are
// 400-600, 550-750, 850-950, 950-1050, 1150-1450, 500-2500 and 2950-3050,
// out of centre order, so the result also depends on the sorting.
const std::vector<SignificantWindow> workedExample = {
    {100, 1000, 0.01}, {2000, 1500, 0.02}, {200, 500, 0.03},   {100, 3000, 0.001},
    {300, 1300, 0.04}, {100, 900, 0.05},   {200, 650, 0.0001},
};

struct CalledCase {
    int overlapWindowCount;
    std::vector<Island> islands;
};

void expectSameIslands(const std::vector<Island>& actual, const std::vector<Island>& expected)
{
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < actual.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "island " << i);
        EXPECT_EQ(actual[i].start, expected[i].start);
        EXPECT_EQ(actual[i].end, expected[i].end);
        EXPECT_EQ(actual[i].windows, expected[i].windows);
        EXPECT_EQ(actual[i].bestPValue, expected[i].bestPValue);
    }
}

TEST(CallIslandsFromRows, WorkedExampleWithWindowCountsAndBestPValues)
{
    // 400-600 and 550-750 form the first island; 850-950 and 950-1050 the
    // second, which 500-2500 (joined by 1150-1450) reaches back into; 2950-3050
    // stands alone.
    const CalledCase cases[] = {
        {1, {{400, 750, 2, 0.0001}, {850, 2500, 4, 0.01}, {2950, 3050, 1, 0.001}}},
        {2, {{400, 750, 2, 0.0001}, {850, 2500, 4, 0.01}}},
        {3, {}},
    };
    for (const CalledCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "overlapWindowCount " << c.overlapWindowCount);
        expectSameIslands(callIslandsFromRows(workedExample, 0.05, c.overlapWindowCount), c.islands);
    }
    // At a cut-off of 0.04 the row at 900 (0.05) is gone: 950-1050 alone, then 1150-1450 with 500-2500.
    expectSameIslands(callIslandsFromRows(workedExample, 0.04, 1),
                      {{400, 750, 2, 0.0001}, {950, 2500, 3, 0.01}, {2950, 3050, 1, 0.001}});
}

TEST(CallIslandsFromRows, OrdersByTheTruncatedCentreKeepingTheOrderOfEqualOnes)
{
    // 1000.5 and 1000 truncate to the same centre: they keep their order, and
    // the window of 1000.5 merges as the window of 1000 would.
    const std::vector<SignificantWindow> rows = {{100, 3000, 0.01}, {101, 1000.5, 0.02}, {100, 1000, 0.03}};
    expectSameIslands(callIslandsFromRows(rows, 0.05, 1), {{950, 1050, 2, 0.02}, {2950, 3050, 1, 0.01}});
}

TEST(MergeRows, OnRowsOrderedByCentreIsIslandCallingThatKeepsEveryRow)
{
    std::vector<SignificantWindow> rows = workedExample;
    std::ranges::stable_sort(rows, {}, [](const SignificantWindow& row) { return static_cast<int>(row.centre); });
    for (const int overlap : {1, 2, 3})
        expectSameIslands(mergeRows(rows, overlap), callIslandsFromRows(workedExample, 1.0, overlap));
    EXPECT_TRUE(mergeRows({}, 1).empty());
}

TEST(CallIslandsWithCores, KeepsTheLenientIslandsThatHoldACore)
{
    // Three stretches of windows 200 letters wide: one with a core in its
    // middle and weak windows to both sides, one of weak windows alone, one of
    // a core alone.
    const std::vector<SignificantWindow> scan = {
        {200, 1000, 0.05}, {200, 1150, 0.08}, {200, 1300, 0.0001}, {200, 1450, 0.09},
        {200, 3000, 0.02}, {200, 3150, 0.03}, {200, 5000, 0.00005},
    };
    const std::vector<Island> islands = callIslandsWithCores(scan, 0.001, 0.1, 1);
    expectSameIslands(islands, {{900, 1550, 4, 0.0001}, {4900, 5100, 1, 0.00005}});
    // Without the lenient level an island is its cores alone.
    expectSameIslands(callIslandsWithCores(scan, 0.001, 0.0, 1), callIslandsFromRows(scan, 0.001, 1));
    // The fewest windows count every window of the island, weak or core.
    expectSameIslands(callIslandsWithCores(scan, 0.001, 0.1, 2), {{900, 1550, 4, 0.0001}});
    // No core at all: nothing, however many weak windows there are.
    EXPECT_TRUE(callIslandsWithCores(scan, 0.00001, 0.1, 1).empty());
}

}  // namespace
}  // namespace tarnevo
