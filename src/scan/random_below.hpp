// The sample-position generator: a 32-bit linear congruential state that yields
// 15-bit draws, and randomBelow, which turns draws into sample starts.
#pragma once

#include <cstdint>

namespace tarnevo {

// (draw · 124) can reach this; up to it randomBelow uses one draw.
inline constexpr int largestSingleDrawRange = 32767 * 124;  // 4,063,108

class SampleGenerator {
public:
    void seed(std::uint32_t seed) { state_ = seed; }

    // s = s·214013 + 2531011 (mod 2^32), then bits 16..30 of s: 0..32767.
    int draw()
    {
        state_ = state_ * 214013u + 2531011u;
        return static_cast<int>((state_ >> 16) & 0x7FFFu);
    }

    // A start in 0..m-1 for m >= 1. Up to largestSingleDrawRange it is
    // (draw · 124) mod m. Above it two draws, the first as the high 15 bits,
    // form a 30-bit number taken mod m, so that samples reach every part of a
    // genome longer than about 4 megabases.
    int randomBelow(int m);

private:
    std::uint32_t state_ = 1;
};

// The largest value randomBelow(m) can ever yield, for m >= 1. The smallest is
// always 0. Lets a scan decide up front whether a window can be sampled.
int largestReachable(int m);

}  // namespace tarnevo
