// Island and IslandList: the islands of one sequence as the engine calls and
// takes them, in that sequence's own letter coordinates. Plain values with two
// pure helpers, below the scan and the file formats, so that every layer
// reading or writing islands can use them without linking island calling.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tarnevo {

// The island covers the letters start .. end-1 (0-based, end exclusive). As
// island calling merges it from the windows centre ± size / 2, start may be
// negative and end may pass the sequence when a window's half does; the
// refinement takes islands inside their sequence, and writers clamp as they
// need. The bounds are 64-bit because a centre plus half a window can pass
// the int range.
struct Island {
    std::int64_t start = 0;  // first letter of the island
    std::int64_t end = 0;    // the letter at end stays in the background
    int windows = 0;         // significant windows merged into it; 0 for an island read from a file
    double bestPValue = 1;   // the smallest P-value among them

    bool operator==(const Island&) const = default;
};

// The islands of one sequence as pairs (start, end), in file order.
using IslandList = std::vector<Island>;

// Pairs the integers (start, end, start, end, ...) into islands, the last end
// clamped to the sequence's length; a trailing unpaired integer is dropped.
inline IslandList makeIslandList(const std::vector<int>& integers, int sequenceLength)
{
    IslandList islands;
    for (std::size_t i = 0; i + 1 < integers.size(); i += 2) islands.push_back({integers[i], integers[i + 1]});
    if (!islands.empty() && islands.back().end > sequenceLength) islands.back().end = sequenceLength;
    return islands;
}

// The sum of end - start over the islands.
inline long long totalIslandLength(const IslandList& islands)
{
    long long total = 0;
    for (const Island& island : islands) total += island.end - island.start;
    return total;
}

}  // namespace tarnevo
