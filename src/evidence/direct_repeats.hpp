// Direct repeats at the edges of an island. Islands that integrated by
// site-specific recombination are bounded by two copies of the attachment
// site, a short exact repeat in the same orientation, one copy at each edge.
// The search takes one stretch of letters around each edge and finds the
// longest exact repeat with one copy in each.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace tarnevo {

// Letters start .. end-1 of a sequence.
struct Span {
    std::int64_t start = 0;
    std::int64_t end = 0;
    std::int64_t length() const { return end - start; }
    bool overlaps(const Span& other) const { return start < other.end && other.start < end; }
};

// Repeats are seeded with words of this many letters, so none is shorter.
inline constexpr int shortestRepeat = 12;

struct DirectRepeat {
    std::int64_t leftStart = 0;   // first letter of the left copy
    std::int64_t rightStart = 0;  // first letter of the right copy
    int length = 0;
    std::string sequence;         // the repeat, upper case

    Span leftCopy() const { return {leftStart, leftStart + length}; }
    Span rightCopy() const { return {rightStart, rightStart + length}; }
};

// The longest exact direct repeat (letters compared without regard to case)
// of at least minLength letters (never fewer than shortestRepeat) with its
// left copy inside left and its right copy inside right, the right copy
// starting at least minDistance letters after the left one and never
// overlapping it. When anchors are given, only repeats with a copy that
// overlaps one of them count (with AnchorRule::oneCopy: exactly one of the
// two copies). Of equally long repeats the first found (by the right copy's
// start, then the left copy's) is given. Spans are clipped to the sequence.
enum class AnchorRule { eitherCopy, oneCopy };
std::optional<DirectRepeat> longestDirectRepeat(std::string_view letters, Span left, Span right, int minLength,
                                                std::int64_t minDistance = 0, std::span<const Span> anchors = {},
                                                AnchorRule rule = AnchorRule::eitherCopy);

// The chance that two random letters of the sequence match: the sum of the
// squared letter frequencies (0.25 for equal frequencies).
double letterMatchProbability(std::string_view letters);

// How many exact repeats of `length` letters or more two random stretches of
// leftStarts and rightStarts possible copy positions share by chance:
// leftStarts · rightStarts · q^length, q the letter match probability.
double chanceRepeats(double leftStarts, double rightStarts, double matchProbability, int length);

}  // namespace tarnevo
