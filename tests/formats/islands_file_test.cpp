#include "formats/islands_file.hpp"

#include <gtest/gtest.h>

#include <optional>

namespace tarnevo {
namespace {

TEST(IslandList, TheLastIslandsEndIsClampedToTheGenome)
{
    EXPECT_EQ(islandListProblem({{10, 20, 50, 130}, true}, 100), std::nullopt);
    const IslandList islands = makeIslandList({10, 20, 50, 130}, 100);
    ASSERT_EQ(islands.size(), 2u);
    EXPECT_EQ(islands[1].end, 100);
    EXPECT_EQ(totalIslandLength(islands), 60);
}

}  // namespace
}  // namespace tarnevo
