// Where a significant window starts and what island calling merges of it.
#include "findings/significant_window.hpp"

#include <gtest/gtest.h>

namespace tarnevo {
namespace {

struct WindowCase {
    SignificantWindow window;
    bool refinement;
    double start;
    std::int64_t mergedStart;
    std::int64_t mergedEnd;
};

TEST(SignificantWindow, StartsWhereItsPhasePutItsCentreAndMergesAroundTheTruncatedCentre)
{
    const WindowCase cases[] = {
        // The first phase's centre is start + size / 2 in integers.
        {{5000, 2500, 0.01}, false, 0, 0, 5000},
        {{5001, 12500, 0.01}, false, 10000, 10000, 15000},
        // The refinement's has a half for an odd size; merging truncates it.
        {{5001, 3000.5, 0.01}, true, 500, 500, 5500},
        {{1000, 1500, 0.01}, true, 1000, 1000, 2000},
        // A centre near the int limit: the interval passes the 32-bit range.
        {{20000, 2147483000, 0.01}, false, 2147473000, 2147473000, 2147493000},
    };
    for (const WindowCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.window.size << " at " << c.window.centre);
        EXPECT_EQ(windowStart(c.window, c.refinement), c.start);
        const MergedInterval merged = mergedInterval(c.window);
        EXPECT_EQ(merged.start, c.mergedStart);
        EXPECT_EQ(merged.end, c.mergedEnd);
    }
}

}  // namespace
}  // namespace tarnevo
