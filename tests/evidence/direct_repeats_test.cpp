#include "evidence/direct_repeats.hpp"

#include <gtest/gtest.h>

#include "support/random_letters.hpp"

#include <algorithm>
#include <cctype>
#include <optional>
#include <random>
#include <string>

namespace tarnevo {
namespace {

using testing_support::randomLetters;
using testing_support::reverseComplement;

// A background of 40 kb with letters planted at two places.
std::string planted(const std::string& leftCopy, std::size_t leftAt, const std::string& rightCopy, std::size_t rightAt)
{
    // The seed is fixed, so all callers share one background. Each replacement is as long as what
    // it overwrites, so later positions don't shift.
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
    // Chance extension to the left moves both starts equally, so their distance stays 30000 - 5000
    // whatever the background does.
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
    // In the last case the right span ends at 30010, which leaves only 10 of the 23 letters inside
    // it, below the minimum of 16.
    const Case cases[] = {
        {"just too short", planted(shortSite, 5000, shortSite, 30000), {2000, 8000}, {27000, 33000}},
        {"inverted", planted(site, 5000, reverseComplement(site), 30000), {2000, 8000}, {27000, 33000}},
        {"right copy outside its span", planted(site, 5000, site, 30000), {2000, 8000}, {27000, 30010}},
    };
    for (const Case& c : cases) {
        const auto repeat = longestDirectRepeat(c.letters, c.left, c.right, 16);
        // The streamed message is evaluated only when the expectation fails, that is, when repeat
        // holds a value, so the dereference never touches an empty optional.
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
    // Covers only the first ten letters of the left site copy: touching an anchor is enough, and
    // the right copy needs none.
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
    // The first two anchors cover both copies of the 40 letters, at 4000 and 31000. The third
    // covers only the left copy of the site, so the site alone meets the one-copy rule.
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
    // Both spans are the same here, so a position could pair with itself or its neighbour. In a
    // run of 60 equal letters, two copies that don't overlap have at most 30 each.
    EXPECT_LE(tandem->leftStart + tandem->length, tandem->rightStart);
    // Starts within a span of 200 letters can't lie 1000 apart, so the distance bound rules out
    // every pair.
    EXPECT_FALSE(longestDirectRepeat(letters, {4900, 5100}, {4900, 5100}, 12, 1000));
}

// Every pair of positions, one in each span, in the order the search takes
// them (right copy's start, then left copy's): the first longest repeat.
std::optional<DirectRepeat> everyPairRepeat(const std::string& letters, Span left, Span right, std::int64_t minDistance)
{
    // Gives npos for a letter outside ACGT, such as n. A seed may not contain one, while the
    // extension below compares letters only and so runs through matching n's.
    const auto code = [&](std::int64_t i) { return std::string("ACGT").find(static_cast<char>(std::toupper(letters[static_cast<std::size_t>(i)]))); };
    const auto same = [&](std::int64_t a, std::int64_t b) { return std::toupper(letters[static_cast<std::size_t>(a)]) == std::toupper(letters[static_cast<std::size_t>(b)]); };
    std::optional<DirectRepeat> best;
    for (std::int64_t p = right.start; p + shortestRepeat <= right.end; ++p)
        for (std::int64_t q = left.start; q + shortestRepeat <= left.end; ++q) {
            // Starts closer than the shortest repeat would make even the seeds overlap, so that
            // length is the least distance even when minDistance is smaller.
            if (p - q < std::max<std::int64_t>(minDistance, shortestRepeat)) continue;
            bool seed = true;
            for (int i = 0; i < shortestRepeat && seed; ++i)
                seed = code(q + i) != std::string::npos && code(p + i) != std::string::npos && same(q + i, p + i);
            // If the letters before both starts also match, this pair is the inside of a repeat
            // starting further left. At the start of either span there is nothing to extend into,
            // so the pair is kept.
            if (!seed || (q > left.start && p > right.start && same(q - 1, p - 1))) continue;
            std::int64_t extent = shortestRepeat;
            while (extent < std::min({left.end - q, right.end - p, p - q}) && same(q + extent, p + extent)) ++extent;
            // Strictly longer, so among equals the first pair in loop order stays. The sequence is
            // left empty, and the caller compares only positions and length.
            if (!best || extent > best->length) best = DirectRepeat{q, p, static_cast<int>(extent), {}};
        }
    return best;
}

TEST(LongestDirectRepeat, FindsWhatAComparisonOfEveryPairFinds)
{
    std::mt19937 random(31);
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(testing::Message() << "round " << round);
        // A low-complexity alphabet in places, so that seeds recur and repeats tie.
        std::string letters(3000, 'a');
        // Even rounds draw from all nine characters, with mixed case and n; odd rounds draw only a
        // and c, which makes repeats and ties frequent.
        for (char& c : letters) c = "acgtACGTn"[random() % (round % 2 == 0 ? 9 : 2)];
        // Starts at 200 to 599 with 12 to 31 letters, so the copied stretch lies wholly in the
        // left span. Its twin, placed at 2100 to 2399, lies wholly in the right one.
        const std::string site = letters.substr(200 + random() % 400, 12 + random() % 20);
        letters.replace(2100 + random() % 300, site.size(), site);
        const Span left{100, 1100}, right{1900, 2900};
        const auto found = longestDirectRepeat(letters, left, right, shortestRepeat, 50);
        const auto expected = everyPairRepeat(letters, left, right, 50);
        ASSERT_EQ(found.has_value(), expected.has_value());
        if (!found) continue;
        EXPECT_EQ(found->leftStart, expected->leftStart);
        EXPECT_EQ(found->rightStart, expected->rightStart);
        EXPECT_EQ(found->length, expected->length);
    }
}

TEST(LongestDirectRepeat, OfTwoLeftCopiesAsLongTheFirstIsGiven)
{
    std::mt19937 random(5);
    std::string letters(3000, 'a');
    for (char& c : letters) c = "acgt"[random() % 4];
    const std::string site = "GATTACAGATTACAGGCCTA";
    for (const std::size_t at : {300u, 700u, 2300u}) {
        letters.replace(at, site.size(), site);
        // Left copies get A before and G after, the right copy C and T. Either pairing therefore
        // stops at exactly 20 letters, and only the order of the left starts, 300 before 700, can
        // decide.
        letters[at - 1] = at < 2000 ? 'A' : 'C';  // no copy extends to the left or right of its twin
        letters[at + site.size()] = at < 2000 ? 'G' : 'T';
    }
    const auto found = longestDirectRepeat(letters, {100, 1100}, {1900, 2900}, shortestRepeat, 50);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->leftStart, 300);
    EXPECT_EQ(found->rightStart, 2300);
    EXPECT_EQ(found->length, 20);
    EXPECT_EQ(found->sequence, site);
}

TEST(ChanceRepeats, FollowsTheLetterFrequencies)
{
    EXPECT_DOUBLE_EQ(letterMatchProbability("ACGT"), 0.25);
    EXPECT_DOUBLE_EQ(letterMatchProbability("AAAT"), 0.625);
    EXPECT_DOUBLE_EQ(chanceRepeats(10000, 10000, 0.25, 16), 1e8 / 4294967296.0);
    // Two flanks of 10 kb of equal letters: 16 letters are expected 0.023 times by chance, 15 letters 0.093 times.
    EXPECT_NEAR(chanceRepeats(10000, 10000, 0.25, 16), 0.0233, 1e-4);
    EXPECT_NEAR(chanceRepeats(10000, 10000, 0.25, 15), 0.0931, 1e-4);
    // Flanks of 100 letters share no repeat of the shortest length by chance.
    EXPECT_LT(chanceRepeats(100, 100, 0.25, shortestRepeat), 1e-3);
    // Letters of unequal frequencies match more often, so a repeat of a length is likelier.
    EXPECT_GT(chanceRepeats(10000, 10000, 0.3, 16), 0.05);
}

}  // namespace
}  // namespace tarnevo
