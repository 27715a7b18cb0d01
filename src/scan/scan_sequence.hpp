// ScanSequence: the letters a phase reads its windows from, as one string made
// of one or more records back to back, and where each record begins. A window
// never crosses from one record into the next. The dialogue's genome is a
// single record, and then every rule below is the dialogue's own.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>
#include <vector>

namespace tarnevo {

class ScanSequence {
public:
    // A sequence of one record.
    explicit ScanSequence(std::string_view letters);
    // letters holds the records back to back; recordLengths sum to its size.
    ScanSequence(std::string_view letters, std::span<const int> recordLengths);

    std::string_view letters() const { return letters_; }
    int length() const { return static_cast<int>(letters_.size()); }
    int recordCount() const { return static_cast<int>(starts_.size()) - 1; }
    int recordStart(int record) const { return starts_[static_cast<std::size_t>(record)]; }
    int recordLength(int record) const { return recordStart(record + 1) - recordStart(record); }
    int longestRecord() const;

    // Whether the window of size letters at start lies inside one record.
    bool holdsWindow(int start, int size) const;

private:
    std::string_view letters_;
    std::vector<int> starts_;  // record starts, then the total length
};

// Where sample windows of one size can start: randomBelow(range) yields the
// candidates, and a candidate is taken only when its window lies inside one
// record. The smallest and largest candidate that is ever taken decide in
// O(1) whether a probing window can be sampled at all, so a scan never draws
// forever.
class SamplePlacement {
public:
    SamplePlacement(const ScanSequence& sequence, int windowSize);

    int range() const { return range_; }  // candidates lie in 0 .. range-1
    bool anyStart() const { return smallest_ >= 0; }
    // Whether some candidate that is taken lies clear of the probing window
    // [position, position + windowSize) (the two may touch).
    bool canSampleAround(int position) const;
    bool takes(int start) const { return sequence_.holdsWindow(start, windowSize_); }

private:
    const ScanSequence& sequence_;
    int windowSize_;
    int range_;
    int smallest_ = -1;  // smallest and largest candidate taken; -1 when there is none
    int largest_ = -1;
};

}  // namespace tarnevo
