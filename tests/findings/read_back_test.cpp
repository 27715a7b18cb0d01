// What a window and an island become once the dialogue's files have held
// them: the six digits of a P-value, the written start of an island, and the
// islands the refinement takes back. The files' own round trips are in
// tests/formats.
#include "findings/read_back.hpp"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "core/failure.hpp"

namespace tarnevo {
namespace {

std::string streamDefault(double value)
{
    std::ostringstream stream;
    stream << value;
    return stream.str();
}

TEST(FormatDefault, WritesWhatAnOutputStreamWrites)
{
    const double values[] = {0,          -0.0,       1,           0.1,        1e-5,        2e-5,      1e-4,
                             0.00012345, 0.0001,     9.999995e-5, 0.0234567,  0.09999999,  0.1000005, 0.5,
                             1234567,    999999,     999999.5,    1e6,        123456.5,    2500,      1e-300,
                             4.9e-324,   1e300,      3.14159265,  -2.5e-7,    0.123456789, 100,       1e15};
    for (const double value : values) EXPECT_EQ(formatDefault(value), streamDefault(value)) << streamDefault(value);

    // And over many magnitudes, with the rounding of the sixth digit in play.
    double value = 1.0000005e-12;
    for (int i = 0; i < 4000; ++i) {
        ASSERT_EQ(formatDefault(value), streamDefault(value)) << std::hexfloat << value;
        value *= 1.0123457;
    }
}

TEST(PValueAsRead, KeepsSixSignificantDigits)
{
    EXPECT_EQ(pValueAsRead(0.0234567891), 0.0234568);  // the seventh rounds
    EXPECT_EQ(pValueAsRead(0.099999951), 0.1);
    EXPECT_EQ(pValueAsRead(2e-5), 2e-5);
    const SignificantWindow asRead = windowAsRead({3000, 98765432.5, 1.23456789e-12});
    EXPECT_EQ(asRead, (SignificantWindow{3000, 98765432.5, 1.23457e-12}));  // the centre stays exact
}

// The one rule of the islands file's starts: island calling writes 0 as 1,
// and a 1 read back may have been the merge's 0.
TEST(WrittenIslandStart, IsOneForZeroAndEveryOtherStartAsItIs)
{
    EXPECT_EQ(writtenIslandStart(0), 1);
    EXPECT_EQ(writtenIslandStart(1), 1);
    EXPECT_EQ(writtenIslandStart(-250), -250);
    EXPECT_EQ(writtenIslandStart(4000), 4000);
    EXPECT_EQ(mergeStartOf(1), 0);
    EXPECT_EQ(mergeStartOf(0), 0);
    EXPECT_EQ(mergeStartOf(4000), 4000);
}

struct PairsCase {
    std::vector<int> integers;
    int genomeLength;
    std::string problem;  // empty for none
};

TEST(IslandPairsProblem, NamesTheFirstPairThatCannotBeAnIsland)
{
    const PairsCase cases[] = {
        {{}, 100, ""},
        {{10, 20, 50, 130}, 100, ""},  // the last end may pass the genome
        {{10, 100, 100, 140}, 100, ""},
        {{10, 20, 50}, 100, "it holds an odd number of integers (3), not start and end pairs"},
        {{30, 20}, 100, "island 1 (30 to 20) starts after its end"},
        {{-1, 20}, 100, "island 1 (-1 to 20) starts outside the genome of 100 letters"},
        {{10, 20, 101, 120}, 100, "island 2 (101 to 120) starts outside the genome of 100 letters"},
        {{10, 120, 130, 140}, 100, "island 1 (10 to 120) ends outside the genome of 100 letters"},
        {{10, 50, 40, 60}, 100, "island 2 (40 to 60) is out of order or overlaps the island before it"},
    };
    for (const PairsCase& c : cases) {
        const std::optional<std::string> problem = islandPairsProblem(c.integers, c.genomeLength);
        EXPECT_EQ(problem.value_or(""), c.problem) << testing::PrintToString(c.integers);
    }
}

TEST(IslandsAsRead, AreTheIslandsTheRefinementReadsBackFromTheirFile)
{
    // The start 0 comes back as 1, the last end clamped to the record.
    EXPECT_EQ(islandsAsRead({{0, 6500, 3, 0.01}, {12500, 20100, 5, 0.001}}, 20000),
              (IslandList{{1, 6500}, {12500, 20000}}));
    EXPECT_TRUE(islandsAsRead({}, 20000).empty());
    // What no islands file could hold is refused as the file would be.
    try {
        islandsAsRead({{100, 30000}, {30500, 31000}}, 20000);
        ADD_FAILURE() << "no failure";
    } catch (const Failure& failure) {
        EXPECT_STREQ(failure.what(),
                     "first-phase islands: island 1 (100 to 30000) ends outside the genome of 20000 letters");
    }
}

}  // namespace
}  // namespace tarnevo
