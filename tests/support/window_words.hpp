// The words of a window counted letter by letter, from its letters alone: the
// counts the fast paths of the program (the checkpoint table of
// KmerCountIndex, the scan's kernels) are held to.
#pragma once

#include <cassert>
#include <cstdint>
#include <span>
#include <string_view>

#include "composition/kmer_codes.hpp"

namespace tarnevo::testing_support {

// Adds one to counts[code] for every word of k letters of the window; counts has
// 4^k entries. A byte that is not a base ends the words it belongs to: counting
// starts again k letters after it.
inline void countWindowWords(std::string_view window, int k, std::span<std::uint32_t> counts)
{
    assert(k >= 1 && k <= longestKmerLength && counts.size() == wordCount(k));
    const std::uint32_t mask = codeMask(k);
    std::uint32_t code = 0;
    int lettersInWord = 0;  // bases read since the last non-base, up to k
    for (const char letter : window) {
        const std::uint8_t base = baseCode[static_cast<unsigned char>(letter)];
        if (base == noBase) {
            lettersInWord = 0;
            continue;
        }
        code = ((code << 2) | base) & mask;  // drop the oldest letter, append this one
        if (lettersInWord < k) ++lettersInWord;
        if (lettersInWord == k) ++counts[code];  // a word ends at this letter
    }
}

}  // namespace tarnevo::testing_support
