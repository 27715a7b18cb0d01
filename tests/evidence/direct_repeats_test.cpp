#include "evidence/direct_repeats.hpp"

#include <gtest/gtest.h>

#include <random>

namespace tarnevo {
namespace {

std::string randomLetters(std::size_t length, unsigned seed)
{
    std::mt19937 generator(seed);
    std::string letters(length, 'A');
    for (char& letter : letters) letter = "ACGT"[generator() % 4];
    return letters;
}

std::string reverseComplement(std::string letters)
{
    std::reverse(letters.begin(), letters.end());
    for (char& letter : letters) letter = letter == 'A' ? 'T' : letter == 'C' ? 'G' : letter == 'G' ? 'C' : 'A';
    return letters;
}

// A background of 40 kb with letters planted at two places.
std::string planted(const std::string& leftCopy, std::size_t leftAt, const std::string& rightCopy, std::size_t rightAt)
{
    std::string letters = randomLetters(40000, 7);
    letters.replace(leftAt, leftCopy.size(), leftCopy);
    letters.replace(rightAt, rightCopy.size(), rightCopy);
    return letters;
}

const std::string site = "TTCGATTCCGAGTCCGGGCACCA";  // 23 letters

TEST(LongestDirectRepeat, FindsAPlantedAttachmentSiteAtItsPositions)
{
    const std::string letters = planted(site, 5000, site, 30000);
    const auto repeat = longestDirectRepeat(letters, {2000, 8000}, {27000, 33000}, 16);
    ASSERT_TRUE(repeat.has_value());
    // The planted copies may happen to extend by a letter or two of the background.
    EXPECT_LE(repeat->leftStart, 5000);
    EXPECT_GE(repeat->leftStart + repeat->length, 5023);
    EXPECT_EQ(repeat->rightStart - repeat->leftStart, 25000);
    EXPECT_NE(repeat->sequence.find(site), std::string::npos);
    EXPECT_LE(repeat->length, 27);
}

TEST(LongestDirectRepeat, LowerCaseLettersMatchUpperCase)
{
    std::string lower = site;
    for (char& letter : lower) letter = static_cast<char>(std::tolower(letter));
    const auto repeat = longestDirectRepeat(planted(site, 5000, lower, 30000), {2000, 8000}, {27000, 33000}, 20);
    ASSERT_TRUE(repeat.has_value());
    EXPECT_NE(repeat->sequence.find(site), std::string::npos);
}

TEST(LongestDirectRepeat, NoneJustTooShortOrInTheWrongOrientationOrOutsideTheSpans)
{
    const std::string shortSite = site.substr(0, 15);
    struct Case {
        const char* what;
        std::string letters;
        Span left, right;
    };
    const Case cases[] = {
        {"just too short", planted(shortSite, 5000, shortSite, 30000), {2000, 8000}, {27000, 33000}},
        {"inverted", planted(site, 5000, reverseComplement(site), 30000), {2000, 8000}, {27000, 33000}},
        {"right copy outside its span", planted(site, 5000, site, 30000), {2000, 8000}, {27000, 30010}},
    };
    for (const Case& c : cases) {
        const auto repeat = longestDirectRepeat(c.letters, c.left, c.right, 16);
        EXPECT_FALSE(repeat.has_value()) << c.what << ": " << repeat->sequence;
    }
    // The short one is still found when the bound allows it.
    EXPECT_TRUE(longestDirectRepeat(planted(shortSite, 5000, shortSite, 30000), {2000, 8000}, {27000, 33000}, 15));
}

TEST(LongestDirectRepeat, OnlyRepeatsAtAnAnchorCountWhenAnchorsAreGiven)
{
    // A long repeat away from the anchor and a shorter one at it.
    std::string letters = planted(site, 5000, site, 30000);
    const std::string other = randomLetters(30, 99);
    letters.replace(3000, other.size(), other);
    letters.replace(31000, other.size(), other);
    const auto longest = longestDirectRepeat(letters, {2000, 8000}, {27000, 33000}, 16);
    ASSERT_TRUE(longest);
    EXPECT_GE(longest->length, 30);
    const Span gene[] = {{4990, 5010}};
    const auto anchored = longestDirectRepeat(letters, {2000, 8000}, {27000, 33000}, 16, 0, gene);
    ASSERT_TRUE(anchored);
    EXPECT_EQ(anchored->rightStart - anchored->leftStart, 25000);
    EXPECT_LT(anchored->length, 30);
}

TEST(LongestDirectRepeat, WithOneCopyAtAnAnchorARepeatOfTwoAnchoredCopiesIsPassedOver)
{
    // Two paralogous genes (both anchors) share 40 letters; the site shares 23
    // letters between the first gene and a stretch that is no gene.
    std::string letters = planted(site, 5000, site, 30000);
    const std::string paralog = randomLetters(40, 5);
    letters.replace(4000, 40, paralog);
    letters.replace(31000, 40, paralog);
    const Span genes[] = {{3990, 4050}, {30990, 31050}, {4990, 5030}};
    const auto either = longestDirectRepeat(letters, {2000, 8000}, {27000, 33000}, 16, 0, genes);
    ASSERT_TRUE(either);
    EXPECT_GE(either->length, 40);
    const auto one = longestDirectRepeat(letters, {2000, 8000}, {27000, 33000}, 16, 0, genes, AnchorRule::oneCopy);
    ASSERT_TRUE(one);
    EXPECT_EQ(one->rightStart - one->leftStart, 25000);
    EXPECT_NE(one->sequence.find(site), std::string::npos);
}

TEST(LongestDirectRepeat, CopiesNeverOverlapAndKeepTheirDistance)
{
    // A tandem run: overlapping copies of the same word.
    std::string letters = randomLetters(10000, 3);
    letters.replace(5000, 60, std::string(60, 'A'));
    const auto tandem = longestDirectRepeat(letters, {4000, 6000}, {4000, 6000}, 12);
    ASSERT_TRUE(tandem);
    EXPECT_LE(tandem->leftStart + tandem->length, tandem->rightStart);
    EXPECT_FALSE(longestDirectRepeat(letters, {4900, 5100}, {4900, 5100}, 12, 1000));
}

TEST(ChanceRepeats, FollowsTheLetterFrequencies)
{
    EXPECT_DOUBLE_EQ(letterMatchProbability("ACGT"), 0.25);
    EXPECT_DOUBLE_EQ(letterMatchProbability("AAAT"), 0.625);
    EXPECT_DOUBLE_EQ(chanceRepeats(10000, 10000, 0.25, 16), 1e8 / 4294967296.0);
    // Two flanks of 10 kb of equal letters: 16 letters are expected 0.023 times by chance, 15 letters 0.093 times.
    EXPECT_EQ(meaningfulRepeatLength(10000, 10000, 0.25, 0.05), 16);
    EXPECT_EQ(meaningfulRepeatLength(100, 100, 0.25, 0.05), 12);
    EXPECT_GT(meaningfulRepeatLength(10000, 10000, 0.3, 0.05), 16);
}

}  // namespace
}  // namespace tarnevo
