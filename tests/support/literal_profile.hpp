// The word-by-word profile, taken literally, as the oracle of the fast paths:
// every word of the window descends the dictionary's tree to its node, and with
// the Markov model every word also walks the whole tree for the nodes that
// share its prefix and its suffix. Nothing here is fast; it is plainly right.
#pragma once

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "composition/distance_measure.hpp"
#include "composition/kmer_codes.hpp"
#include "composition/kmer_dictionary.hpp"
#include "formats/profile_file.hpp"
#include "support/window_words.hpp"

namespace tarnevo::testing_support {

// Adds 1 to the count of the node holding word; a word not in the dictionary
// (upper case, or of another length) is not counted.
inline void countWord(KmerDictionary& dictionary, std::string_view word)
{
    KmerNode* node = dictionary.root();
    while (node != nullptr) {
        const int order = word.compare(node->word);
        if (order == 0) {
            ++node->count;
            return;
        }
        node = order < 0 ? node->left.get() : node->right.get();
    }
}

inline void visitNodes(KmerNode* node, std::string_view prefix, std::string_view suffix)
{
    if (node == nullptr) return;
    if (node->prefix == prefix) ++node->prefixCount;
    if (node->suffix == suffix) ++node->suffixCount;
    visitNodes(node->left.get(), prefix, suffix);
    visitNodes(node->right.get(), prefix, suffix);
}

// Visits every node and adds 1 to prefixCount where the node's prefix equals
// prefix and, independently, to suffixCount where its suffix equals suffix.
inline void countPrefixSuffix(KmerDictionary& dictionary, std::string_view prefix, std::string_view suffix)
{
    visitNodes(dictionary.root(), prefix, suffix);
}

// Counts the window's first windowLength letters, folded to lower case, word
// by word into the dictionary's counters (which the caller has reset, or not).
// Returns w, the number of words in the window.
inline int literalCount(int k, std::string_view window, int windowLength, KmerDictionary& dictionary,
                        DistanceMeasure measure)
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
    return wordsInWindow;
}

// The node values (c / s + c / p) / w in the tree's in-order walk (lexical
// order); all 0 for a window shorter than k.
inline void literalValues(const KmerNode* node, int wordsInWindow, std::vector<double>& values)
{
    if (node == nullptr) return;
    literalValues(node->left.get(), wordsInWindow, values);
    if (wordsInWindow <= 0) {
        values.push_back(0.0);
    } else {
        const double c = node->count, p = node->prefixCount, s = node->suffixCount;
        values.push_back((c / s + c / p) / static_cast<double>(wordsInWindow));
    }
    literalValues(node->right.get(), wordsInWindow, values);
}

// The profile of the window as values, after counting it literally.
inline std::vector<double> literalProfile(int k, std::string_view window, int windowLength,
                                          KmerDictionary& dictionary, DistanceMeasure measure)
{
    const int wordsInWindow = literalCount(k, window, windowLength, dictionary, measure);
    std::vector<double> values;
    literalValues(dictionary.root(), wordsInWindow, values);
    return values;
}

// The same profile appended to file, each value as printf's "%lf\n" writes it.
inline void literalWindowProfile(int k, std::string_view window, int windowLength, ProfileFile& file,
                                 KmerDictionary& dictionary, DistanceMeasure measure)
{
    std::string text;
    char line[400];
    for (const double value : literalProfile(k, window, windowLength, dictionary, measure)) {
        std::snprintf(line, sizeof line, "%lf\n", value);
        text += line;
    }
    file.write(text);
}

// The fast path the literal walk checks, from letters: the window's first
// windowLength letters counted by code (folded to lower case) into
// scratch.counts, then writeCountedProfile.
inline void writeWindowProfile(int k, std::string_view window, int windowLength, ProfileFile& file,
                               KmerDictionary& dictionary, DistanceMeasure measure, ProfileScratch& scratch)
{
    std::fill(scratch.counts.begin(), scratch.counts.end(), 0u);
    countWindowWords(window.substr(0, static_cast<std::size_t>(std::max(windowLength, 0))), k, scratch.counts);
    writeCountedProfile(windowLength, file, dictionary, measure, scratch);
}

}  // namespace tarnevo::testing_support
