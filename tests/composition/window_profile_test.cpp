#include "composition/window_profile.hpp"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <map>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "composition/kmer_codes.hpp"
#include "support/scratch_directory.hpp"

namespace tarnevo {
namespace {

using testing_support::ScratchDirectory;

// ---- The word-by-word algorithm, taken literally, as the oracle of the fast path.

void literalValues(const KmerNode* node, int wordsInWindow, std::string& text)
{
    if (node == nullptr) return;
    literalValues(node->left.get(), wordsInWindow, text);
    char line[400];
    if (wordsInWindow <= 0) {
        std::snprintf(line, sizeof line, "%lf\n", 0.0);  // the empty profile of a window shorter than k
    } else {
        const double c = node->count, p = node->prefixCount, s = node->suffixCount;
        std::snprintf(line, sizeof line, "%lf\n", (c / s + c / p) / static_cast<double>(wordsInWindow));
    }
    text += line;
    literalValues(node->right.get(), wordsInWindow, text);
}

// Every word of the window (folded to lower case) descends the tree; with the
// Markov model every word also walks the whole tree for its prefix and suffix.
void literalWindowProfile(int k, std::string_view window, int windowLength, ProfileFile& file,
                          KmerDictionary& dictionary, DistanceMeasure measure)
{
    const int wordsInWindow = windowLength - k + 1;
    std::string word;
    for (int j = 0; j < wordsInWindow; ++j) {
        word.assign(window.substr(static_cast<std::size_t>(j), static_cast<std::size_t>(k)));
        for (char& letter : word)
            letter = static_cast<char>(std::tolower(static_cast<unsigned char>(letter)));
        countWord(dictionary, word);
        if (measure >= 4)
            countPrefixSuffix(dictionary, word.substr(0, static_cast<std::size_t>(k - 1)), word.substr(1));
    }
    std::string text;
    literalValues(dictionary.root(), wordsInWindow, text);
    file.write(text);
}

// ---- Helpers

void walkInOrder(const KmerNode* node, std::vector<const KmerNode*>& nodes)
{
    if (node == nullptr) return;
    walkInOrder(node->left.get(), nodes);
    nodes.push_back(node);
    walkInOrder(node->right.get(), nodes);
}

void expectSameCounters(const KmerDictionary& fast, const KmerDictionary& literal)
{
    std::vector<const KmerNode*> fastNodes, literalNodes;
    walkInOrder(fast.root(), fastNodes);
    walkInOrder(literal.root(), literalNodes);
    ASSERT_EQ(fastNodes.size(), literalNodes.size());
    for (std::size_t i = 0; i < fastNodes.size(); ++i) {
        const KmerNode& a = *fastNodes[i];
        const KmerNode& b = *literalNodes[i];
        ASSERT_EQ(a.word, b.word);
        ASSERT_EQ(a.count, b.count) << a.word;
        ASSERT_EQ(a.prefixCount, b.prefixCount) << a.word;
        ASSERT_EQ(a.suffixCount, b.suffixCount) << a.word;
    }
}

std::string randomLetters(std::mt19937& random, std::size_t length)
{
    static constexpr char letters[] = "acgtACGT";
    std::uniform_int_distribution<int> pick(0, 7);
    std::string window(length, 'a');
    for (char& letter : window) letter = letters[pick(random)];
    return window;
}

std::vector<std::string> linesOf(const std::string& text)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(text.substr(start, end - start));
    EXPECT_EQ(start, text.size()) << "the last line has no line end";
    return lines;
}

// The lines of a profile: 0.000000 for every word but the ones given.
std::vector<std::string> expectedLines(int k, const std::map<std::string, std::string>& values)
{
    std::vector<std::string> lines(wordCount(k), "0.000000");
    KmerDictionary dictionary;
    buildDictionary(dictionary, k);
    for (const auto& [word, value] : values)
        for (std::size_t code = 0; code < dictionary.size(); ++code)
            if (dictionary.nodeOfCode(code).word == word) lines[code] = value;
    return lines;
}

// Writes one profile of window into a new file and returns the file's bytes.
std::string profileText(ScratchDirectory& directory, int k, const std::string& window,
                        DistanceMeasure measure, KmerDictionary& dictionary, ProfileScratch& scratch)
{
    {
        ProfileFile file(directory / "freqOutgp", "w+");
        writeWindowProfile(k, window, static_cast<int>(window.size()), file, dictionary, measure, scratch);
    }
    return directory.read("freqOutgp");
}

// ---- The fast path against the literal algorithm

TEST(WriteWindowProfile, LeavesTheSameCountersAndBytesAsTheWordByWordWalk)
{
    ScratchDirectory directory;
    std::mt19937 random{20240611};  // fixed seed: a failure replays exactly
    for (int k = 1; k <= longestKmerLength; ++k) {
        for (const DistanceMeasure measure : {1, 4}) {
            KmerDictionary fast, literal;
            buildDictionary(fast, k);
            buildDictionary(literal, k);
            ProfileScratch scratch(k);
            for (int round = 0; round < 6; ++round) {
                // Lengths from the shortest window (k letters) up to a few hundred;
                // the view is longer than windowLength, as a window cut from a genome is.
                const int windowLength =
                    round == 0 ? k : k + std::uniform_int_distribution<int>(1, 300)(random);
                const std::string window = randomLetters(random, static_cast<std::size_t>(windowLength + 3));
                // The drivers reset before every profile; every third round does not,
                // and the counts must pile up exactly as the walk piles them up.
                const bool reset = round % 3 != 2;
                SCOPED_TRACE(testing::Message() << "k=" << k << " measure=" << measure << " reset=" << reset
                                                << " windowLength=" << windowLength << " window=" << window);
                if (reset) {
                    resetCounts(fast);
                    resetCounts(literal);
                }
                {
                    ProfileFile fastFile(directory / "fast", "w+");
                    ProfileFile literalFile(directory / "literal", "w+");
                    EXPECT_EQ(writeWindowProfile(k, window, windowLength, fastFile, fast, measure, scratch),
                              0);
                    literalWindowProfile(k, window, windowLength, literalFile, literal, measure);
                }
                expectSameCounters(fast, literal);
                const std::string fastBytes = directory.read("fast");
                ASSERT_EQ(fastBytes.size() % 9, 0u);
                ASSERT_EQ(fastBytes, directory.read("literal"));
            }
        }
    }
}

// ---- The examples of the description

struct ExampleCase {
    std::string name;
    int k;
    std::string window;
    DistanceMeasure measure;
    std::map<std::string, std::string> values;  // the lines that are not 0.000000
};

class ProfileExample : public testing::TestWithParam<ExampleCase> {};

TEST_P(ProfileExample, WritesTheExpectedLines)
{
    const ExampleCase& c = GetParam();
    ScratchDirectory directory;
    KmerDictionary dictionary;
    buildDictionary(dictionary, c.k);
    ProfileScratch scratch(c.k);
    resetCounts(dictionary);
    EXPECT_EQ(linesOf(profileText(directory, c.k, c.window, c.measure, dictionary, scratch)),
              expectedLines(c.k, c.values));
}

INSTANTIATE_TEST_SUITE_P(
    Windows, ProfileExample,
    testing::Values(
        ExampleCase{"acgtPlain", 2, "acgt", 1, {{"ac", "0.666667"}, {"cg", "0.666667"}, {"gt", "0.666667"}}},
        ExampleCase{"acgtMarkov", 2, "acgt", 4, {{"ac", "0.333333"}, {"cg", "0.333333"}, {"gt", "0.333333"}}},
        ExampleCase{"acgtUpperCaseMarkov",
                    2,
                    "AcGT",
                    5,
                    {{"ac", "0.333333"}, {"cg", "0.333333"}, {"gt", "0.333333"}}},
        ExampleCase{"exactlyKLettersPlain", 3, "gat", 2, {{"gat", "2.000000"}}},
        ExampleCase{"exactlyKLettersMarkov", 3, "GAT", 6, {{"gat", "1.000000"}}},
        // k = 1: the empty prefix and suffix are shared by every word, p = s = 1 + w.
        ExampleCase{"singleLettersMarkov", 1, "aac", 4, {{"a", "0.333333"}, {"c", "0.166667"}}},
        ExampleCase{"shorterThanKPlain", 3, "ac", 3, {}}, ExampleCase{"shorterThanKMarkov", 3, "ac", 6, {}},
        ExampleCase{"emptyWindow", 2, "", 4, {}}),
    [](const testing::TestParamInfo<ExampleCase>& info) { return info.param.name; });

TEST(WriteWindowProfile, TwoProfilesFollowEachOtherDirectly)
{
    ScratchDirectory directory;
    KmerDictionary dictionary;
    buildDictionary(dictionary, 2);
    ProfileScratch scratch(2);
    {
        ProfileFile file(directory / "freqOther", "a+");
        resetCounts(dictionary);
        writeWindowProfile(2, "acgt", 4, file, dictionary, 1, scratch);
        resetCounts(dictionary);
        writeWindowProfile(2, "ttt", 3, file, dictionary, 1, scratch);
    }
    const std::vector<std::string> lines = linesOf(directory.read("freqOther"));
    std::vector<std::string> expected =
        expectedLines(2, {{"ac", "0.666667"}, {"cg", "0.666667"}, {"gt", "0.666667"}});
    const std::vector<std::string> second = expectedLines(2, {{"tt", "2.000000"}});
    expected.insert(expected.end(), second.begin(), second.end());
    EXPECT_EQ(lines, expected);
}

TEST(WriteWindowProfile, WithoutAResetTheSecondWindowAddsToTheFirst)
{
    ScratchDirectory directory;
    KmerDictionary dictionary;
    buildDictionary(dictionary, 2);
    ProfileScratch scratch(2);
    resetCounts(dictionary);
    profileText(directory, 2, "acgt", 1, dictionary, scratch);
    EXPECT_EQ(linesOf(profileText(directory, 2, "acgt", 1, dictionary, scratch)),
              expectedLines(2, {{"ac", "1.333333"}, {"cg", "1.333333"}, {"gt", "1.333333"}}));
    EXPECT_EQ(dictionary.nodeOfCode(0b0001).count, 2);  // ac
}

TEST(WriteWindowProfile, ReusesItsScratchForEveryWindow)
{
    ScratchDirectory directory;
    KmerDictionary dictionary;
    buildDictionary(dictionary, 4);
    ProfileScratch scratch(4);
    const char* const text = scratch.text.data();
    const std::size_t capacity = scratch.text.capacity();
    std::mt19937 random{3};
    ProfileFile file(directory / "freqOther", "a+");
    for (int round = 0; round < 20; ++round) {
        resetCounts(dictionary);
        writeWindowProfile(4, randomLetters(random, 500), 500, file, dictionary, round % 2 == 0 ? 1 : 4,
                           scratch);
    }
    EXPECT_EQ(scratch.text.data(), text);
    EXPECT_EQ(scratch.text.capacity(), capacity);
}

TEST(ProfileScratch, RejectsAWordLengthOutsideOneToSeven)
{
    EXPECT_THROW(ProfileScratch(0), std::out_of_range);
    EXPECT_THROW(ProfileScratch(8), std::out_of_range);
}

// ---- The word-by-word building blocks

TEST(CountWord, CountsTheNodeOfTheWordAndNothingElse)
{
    KmerDictionary dictionary;
    buildDictionary(dictionary, 3);
    countWord(dictionary, "acg");
    countWord(dictionary, "acg");
    countWord(dictionary, "ttt");
    countWord(dictionary, "ACG");  // not a dictionary word: the node words are lower case
    countWord(dictionary, "ac");
    for (std::size_t code = 0; code < dictionary.size(); ++code) {
        const KmerNode& node = dictionary.nodeOfCode(code);
        const int expected = node.word == "acg" ? 2 : node.word == "ttt" ? 1 : 0;
        EXPECT_EQ(node.count, expected) << node.word;
        EXPECT_EQ(node.prefixCount, 1) << node.word;
        EXPECT_EQ(node.suffixCount, 1) << node.word;
    }
}

TEST(CountPrefixSuffix, AddsToTheFourNodesOfThePrefixAndTheFourOfTheSuffix)
{
    KmerDictionary dictionary;
    buildDictionary(dictionary, 3);
    countPrefixSuffix(dictionary, "ac", "cg");
    for (std::size_t code = 0; code < dictionary.size(); ++code) {
        const KmerNode& node = dictionary.nodeOfCode(code);
        EXPECT_EQ(node.prefixCount, node.word.starts_with("ac") ? 2 : 1) << node.word;
        EXPECT_EQ(node.suffixCount, node.word.ends_with("cg") ? 2 : 1) << node.word;
        EXPECT_EQ(node.count, 0) << node.word;
    }
}

}  // namespace
}  // namespace tarnevo
