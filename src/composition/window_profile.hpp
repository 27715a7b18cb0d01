// CompositionProfile of a window: one value per dictionary word, in lexical
// order, value = (c / s + c / p) / w with c the word's count in the window, p and
// s 1 + the window words sharing its prefix and its suffix (both 1 without the
// Markov model) and w = n - k + 1 words in the window. Profiles go straight into
// a ProfileFile.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "composition/kmer_dictionary.hpp"
#include "composition/profile_file.hpp"

namespace tarnevo {

// 1..6 as typed at the menu: 1 and 4 absolute distance, 2 and 5 Euclidean
// distance, 3 and 6 Kullback-Leibler divergence; 4..6 weight each word's count
// by how often its prefix and suffix occur in the window (the Markov model).
using DistanceMeasure = int;

constexpr bool usesMarkovModel(DistanceMeasure measure) { return measure >= 4 && measure <= 6; }

// What writing a profile reuses for every window of a run; sized once, when the
// run starts, never inside the window loop.
struct ProfileScratch {
    explicit ProfileScratch(int kmerLength);
    int kmerLength;
    std::vector<std::uint32_t> counts;      // [code] -> occurrences in the window
    std::vector<std::uint32_t> prefixHits;  // [prefix code] -> window words with that prefix
    std::vector<std::uint32_t> suffixHits;  // [suffix code] -> window words with that suffix
    std::string text;                       // one profile's lines, written with one call
};

// Counts the window's words (letters folded to lower case) into the dictionary's
// counters and appends one profile of 4^k lines to file; returns 0. The caller
// resets the counters first (resetCounts), as the scans do before every profile.
// A window shorter than k counts nothing and writes 4^k lines of 0.000000.
// The counters it leaves are exactly those the word-by-word walk would leave.
int writeWindowProfile(int kmerLength, std::string_view window, int windowLength, ProfileFile& file,
                       KmerDictionary& dictionary, DistanceMeasure measure, ProfileScratch& scratch);

// The same profile when the window's word counts are already in scratch.counts
// (counted by code, case-blind): adds them to the dictionary's counters and
// writes the profile of a window of windowLength letters.
void writeCountedProfile(int windowLength, ProfileFile& file, KmerDictionary& dictionary,
                         DistanceMeasure measure, ProfileScratch& scratch);

// The word-by-word building blocks. countWord adds 1 to the count of the node
// holding word (a word not in the dictionary is not counted); countPrefixSuffix
// visits every node and adds 1 to prefixCount where the node's prefix equals
// prefix and, independently, to suffixCount where its suffix equals suffix.
void countWord(KmerDictionary& dictionary, std::string_view word);
void countPrefixSuffix(KmerDictionary& dictionary, std::string_view prefix, std::string_view suffix);

// Writes every node's value, one "%lf\n" line each, in lexical order.
void writeProfileValues(const KmerDictionary& dictionary, int wordsInWindow, ProfileFile& file,
                        std::string& text);

}  // namespace tarnevo
