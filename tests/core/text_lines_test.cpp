/*
 * Checks the strict reading of text tables in three steps: text into lines, a line into fields, a
 * field into a number. Line splitting refuses malformed text with a Failure that names the file,
 * while the field parsers answer true or false and hand the value back through a reference.
 */
#include "core/text_lines.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/failure.hpp"

namespace tarnevo {
namespace {

TEST(SplitTextLines, SplitsAtLineEndsAndSaysWhetherTheLastEnded)
{
    // The last newline ends "c" and does not open a fourth, empty line, whereas the empty line in
    // the middle is kept. Tabs stay inside the line.
    const TextLines ended = splitTextLines("a\tb\n\nc\n", "t.tsv");
    EXPECT_EQ(ended.lines, (std::vector<std::string_view>{"a\tb", "", "c"}));
    EXPECT_TRUE(ended.lastLineEnded);
    const TextLines cut = splitTextLines("a\nb", "t.tsv");
    EXPECT_EQ(cut.lines, (std::vector<std::string_view>{"a", "b"}));
    EXPECT_FALSE(cut.lastLineEnded);
    EXPECT_TRUE(splitTextLines("", "t.tsv").lines.empty());
}

struct RefusedText {
    std::string text;
    std::string message;
};

// The third argument sets the longest line allowed, here 10 bytes. Messages are matched in part,
// so their further wording is free.
TEST(SplitTextLines, RefusesWindowsMarksAndOverlongLinesNamingTheLine)
{
    const RefusedText cases[] = {
        {"\xEF\xBB\xBFgenome\n", "t.tsv begins with a UTF-8 byte order mark (bytes EF BB BF)"},
        {"a\r\n", "t.tsv:1: the line ends in CR LF (Windows line ends)"},
        {"a\nb\nc\r\n", "t.tsv:3: the line ends in CR LF"},
        {"ok\n" + std::string(11, 'x') + "\n", "t.tsv:2: 11 bytes long; a line of at most 10 bytes"},
        {std::string(11, 'x'), "t.tsv:1: 11 bytes long"},
    };
    for (const RefusedText& c : cases) {
        try {
            splitTextLines(c.text, "t.tsv", 10);
            ADD_FAILURE() << "accepted: " << c.text;
        } catch (const Failure& failure) {
            EXPECT_NE(std::string(failure.what()).find(c.message), std::string::npos) << failure.what();
            EXPECT_EQ(failure.status(), 1);
        }
    }
    // The limit is inclusive and leaves out the newline: 10 bytes pass, 11 do not.
    EXPECT_NO_THROW(splitTextLines(std::string(10, 'x') + "\n", "t.tsv", 10));
}

TEST(BlankSeparatedFields, SplitsAtRunsOfBlanksAndTabs)
{
    // Blanks at either end give no empty fields.
    EXPECT_EQ(blankSeparatedFields("  1\t \t2 x  "), (std::vector<std::string_view>{"1", "2", "x"}));
    EXPECT_TRUE(blankSeparatedFields(" \t ").empty());
}

TEST(ParseFields, TakeTheWholeFieldInRangeOnly)
{
    std::int64_t whole = 0;
    EXPECT_TRUE(parseWholeField("-2147483648", whole));
    EXPECT_EQ(whole, -2147483648LL);
    // The twenty nines exceed the 64-bit range; a plus sign and a leading blank are refused too.
    for (const char* bad : {"", "10abc", "1.5", "+1", "99999999999999999999", " 1"})
        EXPECT_FALSE(parseWholeField(bad, whole)) << bad;
    double decimal = 0;
    EXPECT_TRUE(parseFiniteField("1e-05", decimal));
    EXPECT_EQ(decimal, 1e-05);
    EXPECT_TRUE(parseFiniteField("1e300", decimal));
    // 1e400 overflows a double, while 1e300 above still fits.
    for (const char* bad : {"", "nan", "NaN", "inf", "-inf", "1e400", "0.5x", "0x10"})
        EXPECT_FALSE(parseFiniteField(bad, decimal)) << bad;
}

}  // namespace
}  // namespace tarnevo
