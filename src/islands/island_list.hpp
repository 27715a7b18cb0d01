// Island and IslandList: the islands of one sequence as the engine takes them,
// in that sequence's own letter coordinates. Plain values with two pure
// helpers, kept in this header so that every layer reading or writing islands
// can use them without linking island calling.
#pragma once

#include <cstddef>
#include <vector>

namespace tarnevo {

struct Island {
    int start = 0;  // first letter of the island
    int end = 0;    // the letter at end stays in the background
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
    for (const Island& island : islands) total += static_cast<long long>(island.end) - island.start;
    return total;
}

}  // namespace tarnevo
