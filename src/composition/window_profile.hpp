// CompositionProfile of a window: one value per k-mer, in lexical order (the
// order of 2-bit codes), value = (c / s + c / p) / w with c the word's count in
// the window, p and s 1 + the window words sharing its prefix and its suffix
// (both 1 without the Markov model) and w = n - k + 1 words in the window.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "composition/distance_measure.hpp"

namespace tarnevo {

// What making a profile reuses for every window; sized once, when a scan
// starts, never inside the window loop. Each thread owns one.
struct ProfileScratch {
    explicit ProfileScratch(int kmerLength);  // k outside 1..7 throws std::out_of_range
    int kmerLength;
    std::vector<std::uint32_t> counts;      // [code] -> occurrences in the window
    std::vector<std::uint32_t> prefixHits;  // [prefix code] -> window words with that prefix
    std::vector<std::uint32_t> suffixHits;  // [suffix code] -> window words with that suffix
    std::vector<double> prefixWeights;      // 1 / (1 + prefixHits), when a profile is made with reciprocals
    std::vector<double> suffixWeights;      // 1 / (1 + suffixHits)
    std::vector<double> wordWeights;        // [code] -> its suffix weight + its prefix weight
    std::string text;                       // one profile's lines, when a profile is written out
};

// The value of one word: its count c over the counts of its suffix s and
// prefix p, over the window's words w. Every profile of the program is made
// with this expression, so that all round alike.
inline double profileValue(double c, int suffixCount, int prefixCount, double w)
{
    return (c / suffixCount + c / prefixCount) / w;
}

// The profile of a window of windowLength letters whose word counts are in
// scratch.counts, into profile (4^k values). A window shorter than k has no
// word to divide by and gets the empty profile (all 0).
void computeProfile(int windowLength, ProfileModel model, ProfileScratch& scratch, std::span<double> profile);

}  // namespace tarnevo
