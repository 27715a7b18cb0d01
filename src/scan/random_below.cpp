#include "scan/random_below.hpp"

#include <algorithm>
#include <cassert>

namespace tarnevo {

namespace {

constexpr int drawMultiplier = 124;
constexpr int largestDraw = 32767;
constexpr int largestCombinedDraw = (1 << 30) - 1;  // two 15-bit draws side by side

}  // namespace

int SampleGenerator::randomBelow(int m)
{
    assert(m >= 1);
    if (m <= largestSingleDrawRange) return (draw() * drawMultiplier) % m;
    const int high = draw();  // two statements: the first draw must be the high half
    const int low = draw();
    return ((high << 15) | low) % m;
}

int largestReachable(int m)
{
    assert(m >= 1);
    // Every one of the 2^30 combined values occurs: over the generator's full
    // period of 2^32 states, each pair of consecutive draws shows up.
    if (m > largestSingleDrawRange) return std::min(m - 1, largestCombinedDraw);
    // The residues (124 d) mod m repeat with period m / gcd(124, m) in d, but
    // 32768 candidates are cheap enough to try them all once per window size.
    int largest = 0;
    for (int d = 0; d <= largestDraw; ++d) largest = std::max(largest, (d * drawMultiplier) % m);
    return largest;
}

}  // namespace tarnevo
