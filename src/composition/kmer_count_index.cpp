#include "composition/kmer_count_index.hpp"

#include <algorithm>
#include <thread>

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

KmerCountIndex::KmerCountIndex(std::string_view sequence, int kmerLength, std::size_t memoryBudget, int threads)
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

    // Row i holds the words starting before i·spacing. Each thread first counts
    // the words of its own rows' stretches into those rows, then makes running
    // counts of its rows; the rows before its first are added last. Integer
    // sums in a fixed order: the table is the same for any number of threads.
    const std::size_t checkpointCount = wordStarts / spacing_ + 1;
    checkpoints_.assign(checkpointCount * words_, 0);
    const std::size_t rows = checkpointCount - 1;  // rows 1 .. checkpointCount-1; row 0 stays zero
    const std::size_t parts = std::clamp<std::size_t>(static_cast<std::size_t>(std::max(threads, 1)), 1,
                                                      std::max<std::size_t>(rows / 4, 1));
    const auto firstRow = [&](std::size_t part) { return 1 + rows * part / parts; };
    const auto row = [&](std::size_t index) { return checkpoints_.data() + index * words_; };
    const auto forEachPart = [&](auto work) {
        if (parts == 1) {
            work(std::size_t{0});
            return;
        }
        std::vector<std::jthread> workers;
        for (std::size_t part = 0; part < parts; ++part) workers.emplace_back(work, part);
    };
    forEachPart([&](std::size_t part) {
        const std::size_t begin = firstRow(part), end = firstRow(part + 1);
        std::size_t wordStart = (begin - 1) * spacing_;
        forEachWord(sequence_, kmerLength_, wordStart, (end - 1) * spacing_, [&](std::uint32_t code) {
            ++row(wordStart / spacing_ + 1)[code];
            ++wordStart;
        });
        for (std::size_t i = begin + 1; i < end; ++i)
            for (std::size_t code = 0; code < words_; ++code) row(i)[code] += row(i - 1)[code];
    });
    // What the parts before each part counted, then added to its rows.
    std::vector<std::uint32_t> before(parts * words_, 0);
    for (std::size_t part = 1; part < parts; ++part)
        for (std::size_t code = 0; code < words_; ++code)
            before[part * words_ + code] = before[(part - 1) * words_ + code] + row(firstRow(part) - 1)[code];
    forEachPart([&](std::size_t part) {
        for (std::size_t i = firstRow(part); i < firstRow(part + 1); ++i)
            for (std::size_t code = 0; code < words_; ++code) row(i)[code] += before[part * words_ + code];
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
