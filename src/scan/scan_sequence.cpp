#include "scan/scan_sequence.hpp"

#include <algorithm>
#include <cassert>

#include "scan/random_below.hpp"

namespace tarnevo {

ScanSequence::ScanSequence(std::string_view letters) : letters_(letters), starts_{0, static_cast<int>(letters.size())}
{
}

ScanSequence::ScanSequence(std::string_view letters, std::span<const int> recordLengths) : letters_(letters)
{
    starts_.reserve(recordLengths.size() + 1);
    int start = 0;
    starts_.push_back(0);
    for (const int length : recordLengths) starts_.push_back(start += length);
    assert(start == length());
}

int ScanSequence::longestRecord() const
{
    int longest = 0;
    for (int record = 0; record < recordCount(); ++record) longest = std::max(longest, recordLength(record));
    return longest;
}

bool ScanSequence::holdsWindow(int start, int size) const
{
    if (start < 0 || static_cast<long long>(start) + size > length()) return false;
    if (recordCount() == 1) return true;
    // The record holding start is the last one that begins at or before it.
    const auto next = std::upper_bound(starts_.begin(), starts_.end(), start);
    return static_cast<long long>(start) + size <= *next;
}

SamplePlacement::SamplePlacement(const ScanSequence& sequence, int windowSize)
    : sequence_(sequence), windowSize_(windowSize), range_(sequence.length() - windowSize - 1)
{
    if (range_ < 1) return;
    if (range_ > largestSingleDrawRange || sequence.recordCount() == 1) {
        // Two draws reach every value below the range; one record takes every
        // candidate. Either way the bounds follow from the records alone.
        const int reachable = largestReachable(range_);
        for (int record = 0; record < sequence.recordCount(); ++record) {
            const int first = sequence.recordStart(record);
            const int last = std::min(first + sequence.recordLength(record) - windowSize, reachable);
            if (first > last) continue;
            if (smallest_ < 0) smallest_ = first;
            largest_ = last;
        }
        if (sequence.recordCount() == 1 && smallest_ >= 0) largest_ = reachable;  // one draw: not every value occurs
        return;
    }
    // One draw: the candidates are (124 d) mod range; try them all once.
    for (int draw = 0; draw <= 32767; ++draw) {
        const int candidate = static_cast<int>((static_cast<long long>(draw) * 124) % range_);
        if (!takes(candidate)) continue;
        if (smallest_ < 0 || candidate < smallest_) smallest_ = candidate;
        largest_ = std::max(largest_, candidate);
    }
}

bool SamplePlacement::canSampleAround(int position) const
{
    if (smallest_ < 0) return false;
    return static_cast<long long>(smallest_) <= static_cast<long long>(position) - windowSize_ ||
           static_cast<long long>(largest_) >= static_cast<long long>(position) + windowSize_;
}

}  // namespace tarnevo
