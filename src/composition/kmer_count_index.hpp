// KmerCountIndex: word counts of any window of one sequence without walking the
// whole window. The index keeps, every `spacing` word starts, the running count
// of every k-mer code from the start of the sequence; a window's counts are then
// the difference of two checkpoints, corrected by the few words between each
// checkpoint and the window's ends. A scan counts 3·b + 1 windows of up to
// 20,000 letters for every probing window, so this turns the dominant O(n) walk
// into O(4^k + spacing).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace tarnevo {

class KmerCountIndex {
public:
    // sequence must outlive the index and hold only a, c, g, t in either case.
    // The checkpoint table is kept within about memoryBudget bytes; with large
    // k it falls back to counting window letters directly.
    // The table is built on up to `threads` threads; it is the same for any number.
    KmerCountIndex(std::string_view sequence, int kmerLength, std::size_t memoryBudget = defaultMemoryBudget,
                   int threads = 1);

    // Sets counts (4^k entries, indexed by code) to the words of the window
    // sequence[start, start + length), letters folded to lower case. A window
    // shorter than k has no words.
    void countWindow(std::size_t start, std::size_t length, std::span<std::uint32_t> counts) const;

    std::size_t spacing() const { return spacing_; }

    static constexpr std::size_t defaultMemoryBudget = std::size_t{16} << 20;

private:
    // Adds (or takes away) the words that start at positions first .. last-1.
    void addWords(std::size_t first, std::size_t last, std::span<std::uint32_t> counts) const;
    void subtractWords(std::size_t first, std::size_t last, std::span<std::uint32_t> counts) const;

    std::string_view sequence_;
    int kmerLength_;
    std::size_t words_;    // 4^k
    std::size_t spacing_;  // word starts between checkpoints; 0 when there is no table
    std::vector<std::uint32_t> checkpoints_;  // [i * words_ + code]: words of code starting before i·spacing_
};

}  // namespace tarnevo
