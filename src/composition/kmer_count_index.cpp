#include "composition/kmer_count_index.hpp"

#include <algorithm>

#include "composition/kmer_codes.hpp"

namespace tarnevo {
namespace {

// Below this spacing the checkpoint differences (4^k entries) cost more than the
// letters they save.
constexpr std::size_t smallestSpacing = 256;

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

}  // namespace

KmerCountIndex::KmerCountIndex(std::string_view sequence, int kmerLength, std::size_t memoryBudget)
    : sequence_(sequence), kmerLength_(kmerLength), words_(wordCount(kmerLength)), spacing_(0)
{
    const std::size_t k = static_cast<std::size_t>(kmerLength);
    if (sequence.size() < k) return;
    const std::size_t wordStarts = sequence.size() - k + 1;
    const std::size_t bytesPerCheckpoint = words_ * sizeof(std::uint32_t);
    std::size_t spacing = std::max(smallestSpacing, (wordStarts * bytesPerCheckpoint + memoryBudget - 1) / memoryBudget);
    // A table whose spacing is comparable to the longest window saves nothing.
    if (spacing >= 20000) return;
    spacing_ = spacing;

    const std::size_t checkpointCount = wordStarts / spacing_ + 1;
    checkpoints_.assign(checkpointCount * words_, 0);
    std::vector<std::uint32_t> running(words_, 0);
    std::size_t next = 1;  // checkpoint 0 is all zeros
    std::size_t wordStart = 0;
    forEachWord(sequence_, kmerLength_, 0, wordStarts, [&](std::uint32_t code) {
        ++running[code];
        ++wordStart;
        if (wordStart == next * spacing_) {
            std::copy(running.begin(), running.end(), checkpoints_.begin() + static_cast<std::ptrdiff_t>(next * words_));
            ++next;
        }
    });
}

void KmerCountIndex::addWords(std::size_t first, std::size_t last, std::span<std::uint32_t> counts) const
{
    forEachWord(sequence_, kmerLength_, first, last, [&](std::uint32_t code) { ++counts[code]; });
}

void KmerCountIndex::subtractWords(std::size_t first, std::size_t last, std::span<std::uint32_t> counts) const
{
    forEachWord(sequence_, kmerLength_, first, last, [&](std::uint32_t code) { --counts[code]; });
}

void KmerCountIndex::countWindow(std::size_t start, std::size_t length, std::span<std::uint32_t> counts) const
{
    std::fill(counts.begin(), counts.end(), 0u);
    const std::size_t k = static_cast<std::size_t>(kmerLength_);
    if (length < k) return;
    const std::size_t first = start;               // first word start of the window
    const std::size_t last = start + length - k + 1;  // one past its last word start

    const std::size_t viaIndex = words_ + first % std::max<std::size_t>(spacing_, 1) +
                                 last % std::max<std::size_t>(spacing_, 1);
    if (spacing_ == 0 || viaIndex >= last - first) {
        addWords(first, last, counts);
        return;
    }
    // Unsigned arithmetic wraps, so intermediate negatives are harmless: only
    // the final counts, all of them true counts, are ever read.
    const std::size_t below = first / spacing_;
    const std::size_t above = last / spacing_;
    const std::uint32_t* from = checkpoints_.data() + below * words_;
    const std::uint32_t* to = checkpoints_.data() + above * words_;
    for (std::size_t code = 0; code < words_; ++code) counts[code] = to[code] - from[code];
    subtractWords(below * spacing_, first, counts);
    addWords(above * spacing_, last, counts);
}

}  // namespace tarnevo
