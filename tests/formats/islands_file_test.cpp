/*
 * Checks how island lists are validated and built, written as text and read back from text. Raw
 * bounds go in as a flat list of start and end pairs, which islandListProblem judges against the
 * genome length and makeIslandList turns into islands. The former reports a problem as an optional
 * message, while parseIslandLines throws a Failure that names its input and the line.
 */
#include "formats/islands_file.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "core/failure.hpp"

namespace tarnevo {
namespace {

TEST(IslandList, TheLastIslandsEndIsClampedToTheGenome)
{
    EXPECT_EQ(islandListProblem({{10, 20, 50, 130}, true}, 100), std::nullopt);
    const IslandList islands = makeIslandList({10, 20, 50, 130}, 100);
    ASSERT_EQ(islands.size(), 2u);
    EXPECT_EQ(islands[1].end, 100);
    // The total counts the clamped end: (20 - 10) + (100 - 50) = 60, where the raw bounds would
    // give 90.
    EXPECT_EQ(totalIslandLength(islands), 60);
}

// The file's starts follow writtenIslandStart (findings/read_back).
TEST(IslandsFileText, WritesAStartOfZeroAsOneAndEveryOtherBoundAsItIs)
{
    // Only the bounds reach the text: the 3 and 0.01 of the first island are left out.
    EXPECT_EQ(islandsFileText({{0, 6500, 3, 0.01}, {12500, 17500}, {3000000000, 3000000100}}),
              "1\t6500\n12500\t17500\n3000000000\t3000000100\n");
    EXPECT_EQ(islandsFileText({}), "");
}

TEST(IslandList, AnIslandBeforeTheLastThatEndsPastTheGenomeIsAProblem)
{
    const std::optional<std::string> problem = islandListProblem({{10, 120, 130, 140}, true}, 100);
    ASSERT_TRUE(problem);
    EXPECT_EQ(*problem, "island 1 (10 to 120) ends outside the genome of 100 letters");
    EXPECT_EQ(islandListProblem({{10, 100, 100, 140}, true}, 100), std::nullopt);  // ends at the last letter
}

TEST(ParseIslandLines, ReadsStartAndEndPerLine)
{
    // A blank line is skipped, a blank separates fields as a tab does, and a start of 1 stays 1
    // instead of turning back into 0.
    EXPECT_EQ(parseIslandLines("1\t6500\n\n12500 17500\n0\t0\n", "i.txt"),
              (std::vector<Island>{{1, 6500}, {12500, 17500}, {0, 0}}));
    EXPECT_TRUE(parseIslandLines("", "i.txt").empty());
}

TEST(ParseIslandLines, RefusesReversedOutOfRangeAndOddLinesNamingTheLine)
{
    struct Case {
        std::string text;
        std::string message;
    };
    const Case cases[] = {
        {"30\t10\n", "i.txt:1: the start 30 lies after the end 10; expected an island: start, end"},
        {"1\t2\n-2147483648\t5\n", "i.txt:2: the start \"-2147483648\" is not a whole number from 0"},
        {"2147483647\t2147483648\n", "i.txt:1: the end \"2147483648\" is not a whole number from 0 to "
                                      "2147483647"},
        {"1\t2\t3\n", "i.txt:1: 3 fields"},
        {"1\n", "i.txt:1: 1 field"},
        {"1.5\t2\n", "the start \"1.5\""},
        {"1\t2\r\n", "i.txt:1: the line ends in CR LF"},
    };
    for (const Case& c : cases) {
        try {
            parseIslandLines(c.text, "i.txt");
            ADD_FAILURE() << "accepted: " << c.text;
        } catch (const Failure& failure) {
            EXPECT_NE(std::string(failure.what()).find(c.message), std::string::npos) << failure.what();
        }
    }
}

}  // namespace
}  // namespace tarnevo
