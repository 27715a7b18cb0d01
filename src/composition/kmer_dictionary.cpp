/*
 * Builds the k-mer tree in an order that keeps it shallow, then lists its nodes by in-order walk
 * so that list position equals 2-bit code. The list borrows nodes the tree owns, so it must be
 * rebuilt whenever the tree is replaced. Resetting walks the same tree and touches only the
 * counters.
 */
#include "composition/kmer_dictionary.hpp"

#include <algorithm>
#include <stdexcept>

#include "composition/kmer_codes.hpp"

namespace tarnevo {

namespace {

// Recursion goes no deeper than the tree, 22 levels for k = 7.
void resetSubtree(KmerNode* node)
{
    if (node == nullptr) return;
    resetSubtree(node->left.get());
    node->count = 0;
    node->prefixCount = 1;
    node->suffixCount = 1;
    resetSubtree(node->right.get());
}

void collectInOrder(KmerNode* node, std::vector<KmerNode*>& nodes)
{
    if (node == nullptr) return;
    collectInOrder(node->left.get(), nodes);
    nodes.push_back(node);
    collectInOrder(node->right.get(), nodes);
}

}  // namespace

void KmerDictionary::insertWord(std::string_view word, std::string_view prefix, std::string_view suffix)
{
    // The tree is at most 3k+1 levels deep, so a plain descent to the empty link
    // where the word belongs is short.
    std::unique_ptr<KmerNode>* link = &root_;
    // Stops at the owning pointer itself, so one assignment serves an empty root and a missing
    // child alike.
    while (*link) {
        const int order = word.compare((*link)->word);  // byte-wise, as the tree is keyed
        if (order == 0) return;
        link = order < 0 ? &(*link)->left : &(*link)->right;
    }
    auto node = std::make_unique<KmerNode>();
    node->word = word;
    node->prefix = prefix;
    node->suffix = suffix;
    *link = std::move(node);
}

void KmerDictionary::indexNodes()
{
    // Without this, a second build with the same k would list every node twice.
    nodesInOrder_.clear();
    nodesInOrder_.reserve(wordCount(kmerLength_));
    collectInOrder(root_.get(), nodesInOrder_);
}

void buildDictionary(KmerDictionary& dictionary, int kmerLength)
{
    // Checked before anything changes, so a throw leaves the dictionary as it was.
    if (kmerLength < 1 || kmerLength > longestKmerLength)
        throw std::out_of_range("k-mer length " + std::to_string(kmerLength) + " is outside 1 to 7");
    if (dictionary.kmerLength_ != kmerLength) {
        // Words of another length cannot share the tree: start a new dictionary.
        dictionary.root_.reset();
        // These pointers dangle once the root is reset.
        dictionary.nodesInOrder_.clear();
        dictionary.kmerLength_ = kmerLength;
    }
    const int words = static_cast<int>(wordCount(kmerLength));
    for (int index = 0; index < words; ++index) {
        const std::string word = indexToWord(index, kmerLength);
        const std::string_view letters = word;
        // For k = 1 both affixes are empty.
        dictionary.insertWord(letters, letters.substr(0, kmerLength - 1), letters.substr(1));
    }
    dictionary.indexNodes();
}

void resetCounts(KmerDictionary& dictionary)
{
    resetSubtree(dictionary.root());
}

std::string indexToWord(int index, int kmerLength)
{
    std::string word(static_cast<std::size_t>(std::max(kmerLength, 0)), 'a');
    for (char& letter : word) {
        // Index 6 with k = 3 gives g, c, a, while the code of "gca" is 36.
        letter = "acgt"[index % 4];
        index /= 4;
    }
    return word;
}

}  // namespace tarnevo
