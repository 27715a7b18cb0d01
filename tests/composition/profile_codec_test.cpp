// The profile number codec: the text of a value is printf's "%lf\n", byte
// for byte, and no longer than longestProfileLine.
#include "composition/profile_codec.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>

namespace tarnevo {
namespace {

std::string formatted(double value)
{
    char line[400];
    return std::string(line, formatProfileValue(value, line));
}

std::string printed(double value)
{
    char line[400];
    const int length = std::snprintf(line, sizeof line, "%lf\n", value);
    return std::string(line, static_cast<std::size_t>(length));
}

// Compares without building strings, so a few million values stay quick.
void expectSameAsPrintf(double value)
{
    char ours[400];
    char theirs[400];
    const char* end = formatProfileValue(value, ours);
    const int length = std::snprintf(theirs, sizeof theirs, "%lf\n", value);
    if (end - ours != length || std::memcmp(ours, theirs, static_cast<std::size_t>(length)) != 0)
        ADD_FAILURE() << "value " << std::hexfloat << value << ": ours "
                      << std::string(ours, static_cast<std::size_t>(end - ours)) << " printf " << theirs;
}

TEST(FormatProfileValue, WritesWhatPrintfWritesForTypicalAndEdgeValues)
{
    EXPECT_EQ(formatted(0.0), "0.000000\n");
    EXPECT_EQ(formatted(2.0), "2.000000\n");
    EXPECT_EQ(formatted(2.0 / 3.0), "0.666667\n");
    EXPECT_EQ(formatted(1.0 / 128), "0.007812\n");  // an exact tie goes to the even digit
    EXPECT_EQ(formatted(3.0 / 128), "0.023438\n");
    for (const double value : {-0.0, -1e-9, -0.5, 1e-300, 5e-7, 4.9999999999999998e-7, 1.0 / 3, 123456789.25,
                               1e300, -1.7976931348623157e308, 4294967294.0})
        EXPECT_EQ(formatted(value), printed(value)) << std::hexfloat << value;
}

TEST(FormatProfileValue, AgreesWithPrintfOnMillionsOfProfileValues)
{
    // Window profiles: c/w without the Markov model, (c/s + c/p)/w with it.
    for (int w = 1; w <= 700; ++w)
        for (int c = 0; c <= w; ++c) expectSameAsPrintf((static_cast<double>(c) + c) / w);

    std::mt19937 random{20240611};
    for (int round = 0; round < 1'000'000; ++round) {
        const int w = std::uniform_int_distribution<int>(1, 20000)(random);
        const int c = std::uniform_int_distribution<int>(0, std::min(w, 60))(random);
        const int p = std::uniform_int_distribution<int>(1 + c, 1 + c + 240)(random);
        const int s = std::uniform_int_distribution<int>(1 + c, 1 + c + 240)(random);
        const double cd = c;
        expectSameAsPrintf((cd / s + cd / p) / w);
    }

    // Exact ties at the seventh decimal (odd multiples of 1/128) and the values
    // around them, one unit in the last place either way.
    for (int j = 1; j < 256; j += 2) {
        const double tie = j / 128.0;
        expectSameAsPrintf(tie);
        expectSameAsPrintf(std::nextafter(tie, 0.0));
        expectSameAsPrintf(std::nextafter(tie, 4.0));
    }

    // Arbitrary bit patterns between 0 and 2.
    std::uniform_int_distribution<std::uint64_t> bits(0, std::bit_cast<std::uint64_t>(2.0));
    for (int round = 0; round < 1'000'000; ++round) expectSameAsPrintf(std::bit_cast<double>(bits(random)));

    // Larger values, where the integer part has several digits, and halves of a
    // micro-unit written out in decimal (ties only when exactly representable).
    std::uniform_int_distribution<std::uint64_t> larger(std::bit_cast<std::uint64_t>(2.0),
                                                        std::bit_cast<std::uint64_t>(2e9));
    for (int round = 0; round < 200'000; ++round) expectSameAsPrintf(std::bit_cast<double>(larger(random)));
    for (int units = 0; units < 100'000; ++units) {
        const double half = (units + 0.5) / 1e6;
        expectSameAsPrintf(half);
        expectSameAsPrintf(std::nextafter(half, 0.0));
        expectSameAsPrintf(std::nextafter(half, 10.0));
    }
}
TEST(FormatProfileValue, ItsLongestLineIsTheLargestFiniteDoubleWithItsSign)
{
    char line[2 * longestProfileLine];
    const double largest = std::numeric_limits<double>::max();
    EXPECT_EQ(formatted(-largest), printed(-largest));
    EXPECT_EQ(formatted(-largest).size(), longestProfileLine);
    for (const double value : {largest, -std::numeric_limits<double>::denorm_min(), -0x1p1023, -1e308})
        EXPECT_LE(static_cast<std::size_t>(formatProfileValue(value, line) - line), longestProfileLine) << value;
    EXPECT_LT(formatted(std::numeric_limits<double>::infinity()).size(), longestProfileLine);
}

}  // namespace
}  // namespace tarnevo
