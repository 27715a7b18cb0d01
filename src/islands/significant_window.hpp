// SignificantWindow: a probing window the test judged significant, as both
// phases record it, the scan result file holds it and island calling merges
// it. A plain value in a header of its own, so that every layer reading or
// writing significant windows can use it without linking island calling.
#pragma once

namespace tarnevo {

struct SignificantWindow {
    int size = 0;
    // In its record: start + size / 2, in integers for the first phase, with
    // a half for an odd refinement window. Island calling takes it truncated.
    double centre = 0;
    double pValue = 0;

    bool operator==(const SignificantWindow&) const = default;
};

// The window's first letter, from its centre: the first phase's centre is
// start + size / 2 in integers, the refinement's start + size / 2.0.
inline double windowStart(const SignificantWindow& window, bool refinement)
{
    return refinement ? window.centre - window.size / 2.0 : window.centre - window.size / 2;
}

}  // namespace tarnevo
