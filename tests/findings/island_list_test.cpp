/*
 * Feeds makeIslandList flat integer lists with a length, then checks the resulting islands both as
 * plain start and end pairs and through their total length.
 */
#include "findings/island_list.hpp"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace tarnevo {
namespace {

// Only start and end are compared; whatever else an Island holds goes unchecked here.
std::vector<std::pair<int, int>> pairsOf(const IslandList& islands)
{
    std::vector<std::pair<int, int>> pairs;
    for (const Island& island : islands) pairs.emplace_back(island.start, island.end);
    return pairs;
}

TEST(MakeIslandList, PairsTheIntegersAndClampsOnlyTheLastEnd)
{
    struct Case {
        std::vector<int> integers;
        int length;
        std::vector<std::pair<int, int>> islands;
        long long total;
    };
    // In the third row 130 is cut to the length 100, so the total is 10 + 50 = 60.
    const Case cases[] = {
        {{}, 100, {}, 0},
        {{10, 20}, 100, {{10, 20}}, 10},
        {{10, 20, 50, 130}, 100, {{10, 20}, {50, 100}}, 60},
        {{10, 20, 30}, 100, {{10, 20}}, 10},                      // an unpaired integer is dropped
        {{0, 100}, 100, {{0, 100}}, 100},
    };
    for (const Case& c : cases) {
        const IslandList islands = makeIslandList(c.integers, c.length);
        EXPECT_EQ(pairsOf(islands), c.islands) << c.integers.size() << " integers";
        EXPECT_EQ(totalIslandLength(islands), c.total) << c.integers.size() << " integers";
    }
}

}  // namespace
}  // namespace tarnevo
