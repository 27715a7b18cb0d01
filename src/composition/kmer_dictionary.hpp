// KmerDictionary: every word of k letters over a, c, g, t (k = 1..7), each with
// its (k-1)-letter prefix and suffix and the three counters a window profile
// needs, in an unbalanced binary search tree keyed by the word. The in-order
// walk is lexical order, and a word's rank in that order is its 2-bit code
// (kmer_codes.hpp): nodeOfCode reaches a node without descending the tree.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tarnevo {

struct KmerNode {
    std::string word;                 // k lower-case letters
    std::string prefix;               // the first k-1 letters of word
    std::string suffix;               // the last k-1 letters of word
    int count = 0;                    // occurrences in the current window
    int prefixCount = 1;              // 1 + window words with this prefix (Markov model)
    int suffixCount = 1;              // 1 + window words with this suffix (Markov model)
    std::unique_ptr<KmerNode> left;   // words that compare smaller
    std::unique_ptr<KmerNode> right;  // words that compare greater
};

class KmerDictionary {
public:
    // Adds word with its prefix and suffix; a word already present is left as
    // it is (the prefix and suffix passed are then ignored).
    void insertWord(std::string_view word, std::string_view prefix, std::string_view suffix);

    const KmerNode* root() const { return root_.get(); }
    KmerNode* root() { return root_.get(); }

    // Word length of the words built so far (0 while empty).
    int kmerLength() const { return kmerLength_; }

    // The node of the word whose 2-bit code is code; valid after buildDictionary.
    KmerNode& nodeOfCode(std::size_t code) { return *nodesInOrder_[code]; }
    const KmerNode& nodeOfCode(std::size_t code) const { return *nodesInOrder_[code]; }
    std::size_t size() const { return nodesInOrder_.size(); }

private:
    friend void buildDictionary(KmerDictionary& dictionary, int kmerLength);
    void indexNodes();

    std::unique_ptr<KmerNode> root_;  // owns every node
    std::vector<KmerNode*> nodesInOrder_;
    int kmerLength_ = 0;
};

// Adds all 4^k words in indexToWord order (first letter varying fastest), which
// keeps the unbalanced tree at depth 3k+1. Building again with the same k
// changes nothing; building with another k starts a new dictionary.
void buildDictionary(KmerDictionary& dictionary, int kmerLength);

// Sets every node back to count 0, prefixCount 1, suffixCount 1.
void resetCounts(KmerDictionary& dictionary);

// The k-letter word of index: letter j is "acgt"[index % 4], then index /= 4, so
// the first letter is the least significant digit (k = 3: 1 -> "caa", 4 -> "aca").
std::string indexToWord(int index, int kmerLength);

}  // namespace tarnevo
