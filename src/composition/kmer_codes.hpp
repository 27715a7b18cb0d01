// Two-bit codes of bases and k-mers: the one place that decides which bytes
// are bases, and the prefix and suffix counts built on the codes.
// A k-mer's code is its letters read as a base-4 number with the first letter
// most significant (a = 0, c = 1, g = 2, t = 3). That number is also the word's
// rank in lexical order, so an array indexed by code is already in profile order
// and KmerDictionary::nodeOfCode(code) is the node of the same word.
#pragma once

#include <algorithm>
#include <array>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace tarnevo {

// The dictionary holds words of 1 to 7 letters: a code then fits in 14 bits and
// a count array in 64 KiB.
inline constexpr int longestKmerLength = 7;

inline constexpr std::uint8_t noBase = 4;

inline constexpr std::uint8_t codeOfA = 0;
inline constexpr std::uint8_t codeOfC = 1;
inline constexpr std::uint8_t codeOfG = 2;
inline constexpr std::uint8_t codeOfT = 3;

// Base code of every byte; windows are profiled case-blind, so upper-case
// letters fold here, the one place where that decision lives.
inline constexpr std::array<std::uint8_t, 256> baseCode = [] {
    std::array<std::uint8_t, 256> table{};
    table.fill(noBase);
    table['a'] = table['A'] = codeOfA;
    table['c'] = table['C'] = codeOfC;
    table['g'] = table['G'] = codeOfG;
    table['t'] = table['T'] = codeOfT;
    return table;
}();

// The same decision for the loops over whole genomes that must run in vector
// registers, which a look-up per byte keeps them out of: whether a byte is the
// base of a code, in either case. Setting bit 5 folds upper case onto lower and
// maps no other byte onto a, c, g or t, so one comparison decides; the check
// below holds it to baseCode for every byte.
constexpr bool isBaseOfCode(char byte, std::uint8_t code)
{
    return static_cast<unsigned char>(byte | 0x20) == "acgt"[code];
}

// Whether a byte is A, C, G or T in either case: baseCode[byte] != noBase.
// Folded once and compared with the four letters, which GCC turns into vector
// code; the same test through isBaseOfCode it leaves scalar.
constexpr bool isBase(char byte)
{
    const auto lower = static_cast<unsigned char>(byte | 0x20);
    return lower == 'a' || lower == 'c' || lower == 'g' || lower == 't';
}

static_assert(
    [] {
        for (int byte = 0; byte < 256; ++byte) {
            const char c = static_cast<char>(byte);
            if (isBase(c) != (baseCode[byte] != noBase)) return false;
            for (std::uint8_t code = codeOfA; code <= codeOfT; ++code)
                if (isBaseOfCode(c, code) != (baseCode[byte] == code)) return false;
        }
        return true;
    }(),
    "isBaseOfCode and isBase classify every byte as baseCode does");

// The low 2·letters bits: the code of the last `letters` letters of a word.
constexpr std::uint32_t codeMask(int letters)
{
    return (std::uint32_t{1} << (2 * letters)) - 1;
}

// 4^k, the number of words of k letters (1 for k = 0).
constexpr std::size_t wordCount(int k)
{
    return std::size_t{1} << (2 * k);
}

// Markov weights without a walk per word: counts holds the words of k letters
// (4^k entries), prefixHits[p] becomes the number of counted words whose first
// k-1 letters have code p, suffixHits[s] the number whose last k-1 letters have
// code s. Both spans have 4^(k-1) entries (one for k = 1, where every word has
// the empty prefix and suffix).
inline void countPrefixesAndSuffixes(std::span<const std::uint32_t> counts, std::span<std::uint32_t> prefixHits,
                                     std::span<std::uint32_t> suffixHits)
{
    assert(!prefixHits.empty() && counts.size() == 4 * prefixHits.size() && suffixHits.size() == prefixHits.size());
    // A word's prefix is its code without the last letter, its suffix its code
    // without the first: the prefix hits sum four neighbouring counts, the
    // suffix hits one stretch of counts for each first letter. Both loops run
    // in vector registers.
    const std::size_t affixes = suffixHits.size();
    const std::uint32_t* const count = counts.data();
    for (std::size_t p = 0; p < affixes; ++p)
        prefixHits[p] = count[4 * p] + count[4 * p + 1] + count[4 * p + 2] + count[4 * p + 3];
    std::uint32_t* const suffix = suffixHits.data();
    std::ranges::fill(suffixHits, 0u);
    for (std::size_t first = 0; first < counts.size(); first += affixes)
        for (std::size_t s = 0; s < affixes; ++s) suffix[s] += count[first + s];
}

}  // namespace tarnevo
