// SignificantWindow: a probing window the test judged significant, as both
// phases record it, the scan result file holds it and island calling merges
// it. A plain value in a header of its own, so that every layer reading or
// writing significant windows can use it without linking island calling.
#pragma once

#include <cstdint>

namespace tarnevo {

struct SignificantWindow {
    int size = 0;
    // In its record: start + size / 2, in integers for the first phase, with
    // a half for an odd refinement window. Island calling takes it truncated.
    double centre = 0;
    double pValue = 0;

    bool operator==(const SignificantWindow&) const = default;
};

// The closed interval of positions island calling merges for the window: its
// centre truncated toward zero (1250.5 -> 1250), then size / 2 in integers to
// either side, so sizes 1000 and 1001 cover the same interval. 64-bit, since
// a centre near the int limits plus half a window passes the 32-bit range.
struct MergedInterval {
    std::int64_t start = 0;
    std::int64_t end = 0;
};

inline MergedInterval mergedInterval(int size, int truncatedCentre)
{
    const std::int64_t half = size / 2;
    return {truncatedCentre - half, truncatedCentre + half};
}

// The centre as island calling takes it: truncated toward zero (1250.5 -> 1250).
inline int truncatedCentre(const SignificantWindow& window)
{
    return static_cast<int>(window.centre);
}

inline MergedInterval mergedInterval(const SignificantWindow& window)
{
    return mergedInterval(window.size, truncatedCentre(window));
}

// The window's first letter, from its centre: the first phase's centre is
// start + size / 2 in integers, the refinement's start + size / 2.0.
inline double windowStart(const SignificantWindow& window, bool refinement)
{
    return refinement ? window.centre - window.size / 2.0 : window.centre - window.size / 2;
}

}  // namespace tarnevo
