#include "composition/kmer_count_index.hpp"

#include <sys/mman.h>

#include <algorithm>
#include <cstdlib>
#include <new>

#include "composition/kmer_codes.hpp"
#include "composition/vector_clones.hpp"
#include "core/parallel_for.hpp"

namespace tarnevo {
namespace {

// Word starts a block's 16-bit rows may count: fewer than 2^16.
constexpr std::size_t largestBlock = std::size_t{1} << 16;

// The checkpoint spacing for each k. A window's counts cost one pass over
// 4^k entries of two rows plus the words between each end and its nearest
// checkpoint, a quarter of the spacing on average at each end; the rows'
// cost does not depend on the spacing, so the closest spacing the memory
// allows is the best: 4^k words of 2 bytes every 4^k letters, two bytes a
// letter (k = 3 to 5). Above that a row costs more than the letters it
// saves and windows of a few thousand letters are nearly as cheap to walk,
// so k = 6 and 7 keep half a byte a letter; k = 1 and 2 need no closer.
constexpr std::size_t preferredSpacing[longestKmerLength + 1] = {0, 32, 32, 64, 256, 1024, 8192, 32768};

// Calls visit(code) for the words starting at first .. last-1 of sequence.
template <typename Visit>
void forEachWord(std::string_view sequence, int kmerLength, std::size_t first, std::size_t last, Visit visit)
{
    if (first >= last) return;
    const std::uint32_t mask = codeMask(kmerLength);
    std::uint32_t code = 0;
    for (std::size_t i = first; i + 1 < first + static_cast<std::size_t>(kmerLength); ++i)
        code = (code << 2) | baseCode[static_cast<unsigned char>(sequence[i])];
    const std::size_t end = last + static_cast<std::size_t>(kmerLength) - 1;  // one past the last letter used
    for (std::size_t i = first + static_cast<std::size_t>(kmerLength) - 1; i < end; ++i) {
        code = ((code << 2) | baseCode[static_cast<unsigned char>(sequence[i])]) & mask;
        visit(code);
    }
}

// Samples start anywhere in the genome, so a scan reads rows all over a table
// of up to two bytes a letter: in pages of 2 MiB, where the system allows them,
// far fewer of those reads miss the address translation cache.
constexpr std::size_t hugePage = std::size_t{2} << 20;

std::uint16_t* allocateRows(std::size_t count)
{
    const bool huge = count * sizeof(std::uint16_t) >= hugePage;  // a small table stays small
    const std::size_t alignment = huge ? hugePage : 64;
    const std::size_t bytes = (count * sizeof(std::uint16_t) + alignment - 1) / alignment * alignment;
    void* rows = std::aligned_alloc(alignment, bytes);
    if (rows == nullptr) throw std::bad_alloc();
    if (huge) ::madvise(rows, bytes, MADV_HUGEPAGE);  // advice only: without it the table works as well
    return static_cast<std::uint16_t*>(rows);
}

std::size_t distance(std::size_t a, std::size_t b)
{
    return a < b ? b - a : a - b;
}

}  // namespace

KmerCountIndex::KmerCountIndex(std::string_view sequence, int kmerLength, std::size_t memoryBudget, int threads)
    : sequence_(sequence), kmerLength_(kmerLength), words_(wordCount(kmerLength))
{
    const std::size_t k = static_cast<std::size_t>(kmerLength);
    if (sequence.size() < k || kmerLength < 1 || kmerLength > longestKmerLength) return;
    const std::size_t wordStarts = sequence.size() - k + 1;
    const auto bytesAt = [&](std::size_t spacing) {
        const std::size_t rows = wordStarts / spacing + 1;
        const std::size_t blocks = wordStarts / largestBlock + 1;
        return rows * words_ * sizeof(std::uint16_t) + blocks * words_ * sizeof(std::uint32_t);
    };
    std::size_t spacing = preferredSpacing[kmerLength];
    while (spacing <= largestBlock && bytesAt(spacing) > memoryBudget) spacing *= 2;
    if (spacing > largestBlock) return;  // no table fits: every window is counted letter by letter
    spacing_ = spacing;
    rowsPerBlock_ = largestBlock / spacing;
    lastRow_ = wordStarts / spacing;
    const std::size_t blockCount = lastRow_ / rowsPerBlock_ + 1;
    deltaCount_ = (lastRow_ + 1) * words_;
    deltas_.reset(allocateRows(deltaCount_));
    blocks_.assign(blockCount * words_, 0);

    // Each part counts its blocks on its own, from zero at every block's
    // start: the 16-bit rows are those counts, and what a whole block holds
    // goes to the next block's full row, which a last serial pass turns into
    // running counts. Integer sums in a fixed order: the table is the same
    // for any number of threads.
    const std::size_t parts = std::clamp<std::size_t>(static_cast<std::size_t>(std::max(threads, 1)), 1, blockCount);
    const auto countBlocks = [&](std::size_t part) {
        std::vector<std::uint32_t> running(words_);
        for (std::size_t block = blockCount * part / parts; block < blockCount * (part + 1) / parts; ++block) {
            std::ranges::fill(running, 0u);
            const std::size_t firstRow = block * rowsPerBlock_;
            const std::size_t endRow = std::min(firstRow + rowsPerBlock_, lastRow_ + 1);
            for (std::size_t row = firstRow; row < endRow; ++row) {
                std::uint16_t* delta = deltas_.get() + row * words_;
                for (std::size_t code = 0; code < words_; ++code)
                    delta[code] = static_cast<std::uint16_t>(running[code]);
                forEachWord(sequence_, kmerLength_, row * spacing_, std::min((row + 1) * spacing_, wordStarts),
                            [&](std::uint32_t code) { ++running[code]; });
            }
            if (block + 1 < blockCount)
                std::ranges::copy(running, blocks_.begin() + static_cast<std::ptrdiff_t>((block + 1) * words_));
        }
    };
    parallelFor(parts, static_cast<int>(parts), [&](std::size_t part, int) { countBlocks(part); });
    for (std::size_t block = 1; block < blockCount; ++block)
        for (std::size_t code = 0; code < words_; ++code)
            blocks_[block * words_ + code] += blocks_[(block - 1) * words_ + code];
}

void KmerCountIndex::Release::operator()(std::uint16_t* rows) const
{
    std::free(rows);
}

void KmerCountIndex::addWords(std::size_t first, std::size_t last, std::span<std::uint32_t> counts) const
{
    forEachWord(sequence_, kmerLength_, first, last, [&](std::uint32_t code) { ++counts[code]; });
}

void KmerCountIndex::subtractWords(std::size_t first, std::size_t last, std::span<std::uint32_t> counts) const
{
    forEachWord(sequence_, kmerLength_, first, last, [&](std::uint32_t code) { --counts[code]; });
}

TARNEVO_VECTOR_CLONES
void KmerCountIndex::rowDifference(std::size_t from, std::size_t to, std::span<std::uint32_t> counts) const
{
    // Unsigned arithmetic wraps, so intermediate negatives are harmless: only
    // the final counts, all of them true counts, are ever read.
    const std::uint16_t* const low = deltas_.get() + from * words_;
    const std::uint16_t* const high = deltas_.get() + to * words_;
    std::uint32_t* const out = counts.data();
    const std::size_t fromBlock = from / rowsPerBlock_, toBlock = to / rowsPerBlock_;
    if (fromBlock == toBlock) {
        for (std::size_t code = 0; code < words_; ++code)
            out[code] = std::uint32_t{high[code]} - std::uint32_t{low[code]};
        return;
    }
    const std::uint32_t* const lowBlock = blocks_.data() + fromBlock * words_;
    const std::uint32_t* const highBlock = blocks_.data() + toBlock * words_;
    for (std::size_t code = 0; code < words_; ++code)
        out[code] = (highBlock[code] - lowBlock[code]) + (std::uint32_t{high[code]} - std::uint32_t{low[code]});
}

void KmerCountIndex::countWindow(std::size_t start, std::size_t length, std::span<std::uint32_t> counts) const
{
    const std::size_t k = static_cast<std::size_t>(kmerLength_);
    const auto direct = [&](std::size_t first, std::size_t last) {
        std::fill(counts.begin(), counts.end(), 0u);
        addWords(first, last, counts);
    };
    if (length < k) return direct(0, 0);
    const std::size_t first = start;                  // first word start of the window
    const std::size_t last = start + length - k + 1;  // one past its last word start
    if (spacing_ == 0) return direct(first, last);

    // The checkpoint nearest to each end, on either side of it.
    const std::size_t low = nearestRow(first);
    const std::size_t high = nearestRow(last);
    const std::size_t lowAt = low * spacing_, highAt = high * spacing_;
    if (words_ + distance(first, lowAt) + distance(last, highAt) >= last - first) return direct(first, last);

    rowDifference(low, high, counts);  // the words in [lowAt, highAt)
    if (lowAt <= first)
        subtractWords(lowAt, first, counts);
    else
        addWords(first, lowAt, counts);
    if (highAt <= last)
        addWords(highAt, last, counts);
    else
        subtractWords(last, highAt, counts);
}

void KmerCountIndex::prefetchWindow(std::size_t start, std::size_t length) const
{
    const std::size_t k = static_cast<std::size_t>(kmerLength_);
    if (spacing_ == 0 || length < k) return;
    constexpr std::size_t line = 64;
    const auto fetch = [](const void* from, std::size_t bytes) {
        const char* const first = static_cast<const char*>(from);
        for (std::size_t at = 0; at < bytes; at += line) __builtin_prefetch(first + at);
        __builtin_prefetch(first + bytes - 1);
    };
    for (const std::size_t position : {start, start + length - k + 1}) {
        const std::size_t row = nearestRow(position);
        fetch(deltas_.get() + row * words_, words_ * sizeof(std::uint16_t));
        const std::size_t from = std::min(position, row * spacing_);
        const std::size_t to = std::min(std::max(position, row * spacing_) + k, sequence_.size());
        if (to > from) fetch(sequence_.data() + from, to - from);
    }
}

}  // namespace tarnevo
