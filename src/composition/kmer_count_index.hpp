// KmerCountIndex: word counts of any window of one sequence without walking the
// whole window. The index keeps, every `spacing` word starts, the running count
// of every k-mer code from the start of the sequence; a window's counts are then
// the difference of two checkpoints, corrected by the few words between each
// of the window's ends and the checkpoint nearest to it. A scan counts 3·b + 1
// windows of up to 20,000 letters for every probing window, so this turns the
// dominant O(n) walk into O(4^k + spacing).
//
// The running counts are stored in two levels, as rank structures are: a full
// row of 32-bit counts at the start of every block of 65,536 word starts, and
// for every checkpoint a row of 16-bit counts since its block's start (a block
// holds fewer than 2^16 words, so they cannot overflow). The spacing depends on
// k alone, never on the sequence's length, and the table costs at most two
// bytes per letter for the checkpoint rows and one for the block rows (k = 7).
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

namespace tarnevo {

class KmerCountIndex {
public:
    // sequence must outlive the index and hold only a, c, g, t in either case.
    // A table larger than memoryBudget bytes is made sparser (and none is kept
    // when its checkpoints would lie too far apart to save anything), so a test
    // can force either path; the default keeps the spacing best for k.
    // The table is built on up to `threads` threads; it is the same for any number.
    KmerCountIndex(std::string_view sequence, int kmerLength, std::size_t memoryBudget = defaultMemoryBudget,
                   int threads = 1);

    // Sets counts (4^k entries, indexed by code) to the words of the window
    // sequence[start, start + length), letters folded to lower case. A window
    // shorter than k has no words.
    void countWindow(std::size_t start, std::size_t length, std::span<std::uint32_t> counts) const;

    // Asks the processor to fetch what countWindow(start, length) will read:
    // the two checkpoint rows and the letters near the window's ends. Called
    // one window ahead, it hides the memory's latency behind the window before.
    void prefetchWindow(std::size_t start, std::size_t length) const;

    // Word starts between checkpoints; 0 when there is no table.
    std::size_t spacing() const { return spacing_; }
    // Word starts between full rows (a multiple of spacing; 0 without a table).
    std::size_t blockLength() const { return spacing_ * rowsPerBlock_; }

    static constexpr std::size_t defaultMemoryBudget = std::numeric_limits<std::size_t>::max();

private:
    // Adds (or takes away) the words that start at positions first .. last-1.
    void addWords(std::size_t first, std::size_t last, std::span<std::uint32_t> counts) const;
    void subtractWords(std::size_t first, std::size_t last, std::span<std::uint32_t> counts) const;
    // The checkpoint nearest to word start `position`.
    std::size_t nearestRow(std::size_t position) const
    {
        return std::min((position + spacing_ / 2) / spacing_, lastRow_);
    }
    // counts = running counts at checkpoint `to` minus those at checkpoint `from`.
    void rowDifference(std::size_t from, std::size_t to, std::span<std::uint32_t> counts) const;

    std::string_view sequence_;
    int kmerLength_;
    std::size_t words_;         // 4^k
    std::size_t spacing_ = 0;   // word starts between checkpoints; 0 when there is no table
    std::size_t rowsPerBlock_ = 0;
    std::size_t lastRow_ = 0;   // the last checkpoint, at lastRow_ · spacing_ <= word starts
    // [i * words_ + code]: words of code from the start of block i / rowsPerBlock_ to i·spacing_.
    // Every entry is written when the table is built, by the threads that build
    // it: left uninitialised before, so that no serial pass touches it first.
    struct Release {
        void operator()(std::uint16_t* rows) const;
    };
    std::unique_ptr<std::uint16_t[], Release> deltas_;
    std::size_t deltaCount_ = 0;
    std::vector<std::uint32_t> blocks_;  // [j * words_ + code]: words of code starting before j·blockLength()
};

}  // namespace tarnevo
