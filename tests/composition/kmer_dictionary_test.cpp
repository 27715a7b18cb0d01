/*
 * Checks the tree of all words of length k: its order, depth, node contents and behaviour when
 * built again, reset or given a word twice. Most checks gather the nodes by following the tree's
 * own links and compare them with nodeOfCode, so the tree and the lookup by code are tested
 * against each other. A word's expected text comes from wordOfRank, which works it out from the
 * rank alone.
 */
#include "composition/kmer_dictionary.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "composition/kmer_codes.hpp"

namespace tarnevo {
namespace {

// The words of the tree as its in-order walk meets them, through the links
// themselves rather than the dictionary's index.
void walkInOrder(const KmerNode* node, std::vector<const KmerNode*>& nodes)
{
    if (node == nullptr) return;
    walkInOrder(node->left.get(), nodes);
    nodes.push_back(node);
    walkInOrder(node->right.get(), nodes);
}

// The pointers are borrowed from the dictionary, so they may be used only while it keeps those
// nodes.
std::vector<const KmerNode*> nodesInOrder(const KmerDictionary& dictionary)
{
    std::vector<const KmerNode*> nodes;
    walkInOrder(dictionary.root(), nodes);
    return nodes;
}

// Greatest number of nodes on a path from node down (0 for an empty tree).
int depthOf(const KmerNode* node)
{
    // Counts nodes, not links: a lone root has depth 1.
    if (node == nullptr) return 0;
    return 1 + std::max(depthOf(node->left.get()), depthOf(node->right.get()));
}

int depthOf(const KmerDictionary& dictionary)
{
    return depthOf(dictionary.root());
}

// The word of lexical rank code, first letter most significant.
std::string wordOfRank(std::size_t code, int k)
{
    std::string word(static_cast<std::size_t>(k), 'a');
    // Fills the word from its last letter, taking the lowest base-4 digit each time. For code 27
    // and k = 4 the digits come out as 3, 2, 1, 0, which writes t, g, c, a from the right and
    // gives "acgt".
    for (int j = k - 1; j >= 0; --j, code /= 4) word[static_cast<std::size_t>(j)] = "acgt"[code % 4];
    return word;
}

// This order is the reverse of the lexical rank used by nodeOfCode: index 1 is "caa" here, while
// rank 1 is "aac".
TEST(IndexToWord, FirstLetterIsTheLeastSignificantDigit)
{
    EXPECT_EQ(indexToWord(0, 3), "aaa");
    EXPECT_EQ(indexToWord(1, 3), "caa");
    EXPECT_EQ(indexToWord(4, 3), "aca");
    EXPECT_EQ(indexToWord(27, 3), "tgc");  // 27 = 3 + 2·4 + 1·16
    EXPECT_EQ(indexToWord(63, 3), "ttt");
    EXPECT_EQ(indexToWord(2, 1), "g");
}

struct ShapeCase {
    int k;
    int depth;
};

// GoogleTest finds this by argument-dependent lookup and uses it to show the parameter, so it must
// stay in the namespace of ShapeCase.
void PrintTo(const ShapeCase& c, std::ostream* os)
{
    *os << "k " << c.k << ", depth " << c.depth;
}

class DictionaryShape : public testing::TestWithParam<ShapeCase> {};

// Each further letter adds three levels, as the cases below show: 4, 7, 13 and 22 nodes deep for k
// = 1, 2, 4 and 7.
TEST_P(DictionaryShape, HoldsEveryWordInLexicalOrderAtDepthThreeKPlusOne)
{
    const auto [k, depth] = GetParam();
    KmerDictionary dictionary;
    buildDictionary(dictionary, k);

    EXPECT_EQ(dictionary.kmerLength(), k);
    EXPECT_EQ(depthOf(dictionary), depth);
    const std::vector<const KmerNode*> nodes = nodesInOrder(dictionary);
    // Both sizes are asserted before the loop, since it uses each position in the walk as a code
    // for nodeOfCode too.
    ASSERT_EQ(nodes.size(), wordCount(k));
    ASSERT_EQ(dictionary.size(), wordCount(k));
    for (std::size_t code = 0; code < nodes.size(); ++code) {
        const KmerNode& node = *nodes[code];
        const std::string word = wordOfRank(code, k);
        ASSERT_EQ(node.word, word);
        EXPECT_EQ(node.prefix, word.substr(0, static_cast<std::size_t>(k - 1)));
        EXPECT_EQ(node.suffix, word.substr(1));
        // Compares addresses: the lookup must return the node in the tree itself, not an equal one
        // elsewhere.
        EXPECT_EQ(&dictionary.nodeOfCode(code), &node) << word;
        EXPECT_EQ(node.count, 0);
        EXPECT_EQ(node.prefixCount, 1);
        EXPECT_EQ(node.suffixCount, 1);
    }
}

INSTANTIATE_TEST_SUITE_P(KmerLengths, DictionaryShape,
                         testing::Values(ShapeCase{1, 4}, ShapeCase{2, 7}, ShapeCase{4, 13},
                                         ShapeCase{7, 22}),
                         [](const testing::TestParamInfo<ShapeCase>& info) {
                             // Test name suffixes must be unique and made of letters and digits,
                             // so each k may appear only once in the list.
                             return "k" + std::to_string(info.param.k);
                         });

TEST(KmerDictionary, NodesOfTheDescriptionHoldTheirPrefixAndSuffix)
{
    KmerDictionary one;
    buildDictionary(one, 1);
    EXPECT_EQ(one.root()->word, "a");
    for (std::size_t code = 0; code < 4; ++code) {
        EXPECT_EQ(one.nodeOfCode(code).prefix, "");
        EXPECT_EQ(one.nodeOfCode(code).suffix, "");
    }

    KmerDictionary two;
    buildDictionary(two, 2);
    // c is 1 and a is 0, so "ca" has code 1 * 4 + 0 = 4.
    const KmerNode& ca = two.nodeOfCode(4);
    EXPECT_EQ(ca.word, "ca");
    EXPECT_EQ(ca.prefix, "c");
    EXPECT_EQ(ca.suffix, "a");

    KmerDictionary four;
    buildDictionary(four, 4);
    const KmerNode& acgt = four.nodeOfCode(0b00011011);
    EXPECT_EQ(acgt.word, "acgt");
    EXPECT_EQ(acgt.prefix, "acg");
    EXPECT_EQ(acgt.suffix, "cgt");
}

TEST(KmerDictionary, BuildingTwiceWithTheSameKChangesNothing)
{
    KmerDictionary dictionary;
    buildDictionary(dictionary, 3);
    // Values a fresh node doesn't have, so a second build that reset or replaced the nodes would
    // show.
    dictionary.nodeOfCode(5).count = 7;
    dictionary.nodeOfCode(9).prefixCount = 4;
    const std::vector<const KmerNode*> before = nodesInOrder(dictionary);

    buildDictionary(dictionary, 3);

    EXPECT_EQ(nodesInOrder(dictionary), before);  // the very same nodes, in the same places
    EXPECT_EQ(depthOf(dictionary), 10);
    EXPECT_EQ(dictionary.nodeOfCode(5).count, 7);
    EXPECT_EQ(dictionary.nodeOfCode(9).prefixCount, 4);
    for (std::size_t code = 0; code < before.size(); ++code)
        EXPECT_EQ(&dictionary.nodeOfCode(code), before[code]);
}

// Going from k = 4 to k = 2 must drop all 256 old words: both the lookup's size and the walk have
// to show 16, and the depth falls from 13 to 7.
TEST(KmerDictionary, BuildingWithAnotherKStartsANewDictionary)
{
    KmerDictionary dictionary;
    buildDictionary(dictionary, 4);
    buildDictionary(dictionary, 2);
    EXPECT_EQ(dictionary.kmerLength(), 2);
    EXPECT_EQ(dictionary.size(), 16u);
    EXPECT_EQ(nodesInOrder(dictionary).size(), 16u);
    EXPECT_EQ(depthOf(dictionary), 7);
}

TEST(KmerDictionary, InsertingAPresentWordKeepsTheNodeAsItIs)
{
    KmerDictionary dictionary;
    dictionary.insertWord("gc", "g", "c");
    dictionary.insertWord("at", "a", "t");
    // The prefix and suffix differ from the first insertion on purpose, to show that the later
    // ones are ignored.
    dictionary.insertWord("gc", "x", "y");
    dictionary.insertWord("tt", "t", "t");
    const std::vector<const KmerNode*> nodes = nodesInOrder(dictionary);
    ASSERT_EQ(nodes.size(), 3u);
    EXPECT_EQ(nodes[0]->word, "at");
    EXPECT_EQ(nodes[1]->word, "gc");
    EXPECT_EQ(nodes[1]->prefix, "g");
    EXPECT_EQ(nodes[1]->suffix, "c");
    EXPECT_EQ(dictionary.root()->word, "gc");
    // "gc" came first and is the root, with "at" to its left and "tt" to its right; a duplicate
    // node would have made the walk longer than three.
    EXPECT_EQ(depthOf(dictionary), 2);
}

TEST(KmerDictionary, ResetPutsEveryNodeBackToZeroOneOne)
{
    KmerDictionary dictionary;
    buildDictionary(dictionary, 2);
    for (std::size_t code = 0; code < dictionary.size(); ++code) {
        KmerNode& node = dictionary.nodeOfCode(code);
        // Gives 3 to 18 over the 16 codes, never the 0 that the reset must restore; the other two
        // fields likewise avoid 1.
        node.count = static_cast<int>(code) + 3;
        node.prefixCount = -2;
        node.suffixCount = 40;
    }
    resetCounts(dictionary);
    // Reads the nodes through the tree's links, although they were changed through nodeOfCode.
    for (const KmerNode* node : nodesInOrder(dictionary)) {
        EXPECT_EQ(node->count, 0) << node->word;
        EXPECT_EQ(node->prefixCount, 1) << node->word;
        EXPECT_EQ(node->suffixCount, 1) << node->word;
    }
}

TEST(KmerDictionary, RejectsAWordLengthOutsideOneToSeven)
{
    KmerDictionary dictionary;
    // 0 and 8 lie just outside the accepted range on either side.
    EXPECT_THROW(buildDictionary(dictionary, 0), std::out_of_range);
    EXPECT_THROW(buildDictionary(dictionary, 8), std::out_of_range);
}

}  // namespace
}  // namespace tarnevo
