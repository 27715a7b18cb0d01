#include "islands/island_caller.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <numeric>
#include <ostream>
#include <type_traits>

#include "islands/islands_file.hpp"
#include "islands/scan_rows.hpp"

namespace tarnevo {

namespace {

// Walks the kept rows of a scan result file in file order, handing each to
// keep, which returns false to stop early. Both passes go through here, so
// counting and loading can never disagree about which rows are kept.
template <typename KeepRow>
void walkKeptRows(const Environment& environment, const std::string& scanFileName, double cutOffPValue,
                  KeepRow keep)
{
    std::ifstream scan(environment.pathOf(scanFileName));
    if (!scan) {
        environment.console.err << "Unable to open " << scanFileName << '\n' << std::flush;
        return;
    }
    ScanRow row;
    while (readScanRow(scan, row)) {
        if (cutOffPValue - row.pValue < 0) continue;  // above the cut-off: skipped, the table goes on
        if (!keep(row)) return;
    }
}

// A closed interval of positions. 64-bit, since a centre near the int limits
// plus half a window near them passes the 32-bit range.
struct Interval {
    std::int64_t start = 0;
    std::int64_t end = 0;
};

struct Island {
    Interval bounds;
    int windowCount = 0;  // windows merged into it, its first one included
};

Interval windowOf(int windowSize, int centre)
{
    // Integer division: sizes 1000 and 1001 cover the same interval.
    const std::int64_t half = windowSize / 2;
    return {centre - half, centre + half};
}

bool shareAPosition(const Interval& window, const Interval& island)
{
    return window.start <= island.end && window.end >= island.start;  // touching at one end counts
}

// The closing rule and the one island that may still be joined. At most one
// island waits here; it is written once an island starting after its end
// qualifies, or when the merge ends.
class IslandCloser {
public:
    IslandCloser(IslandsFile& file, int overlapWindowCount)
        : file_(file), overlapWindowCount_(overlapWindowCount)
    {
    }

    void close(const Island& island)
    {
        if (island.windowCount < overlapWindowCount_) return;  // dropped: joins nothing, changes nothing
        if (hasHeldBack_ && island.bounds.start <= heldBack_.end) {
            heldBack_.end = island.bounds.end;  // reaches back: the held-back island keeps its own start
            return;
        }
        if (hasHeldBack_) write(heldBack_);
        heldBack_ = island.bounds;
        hasHeldBack_ = true;
    }

    void finish()
    {
        if (hasHeldBack_) write(heldBack_);
        hasHeldBack_ = false;
    }

    bool anyWritten() const { return anyWritten_; }

private:
    void write(const Interval& island)
    {
        file_.writeIsland(island.start, island.end);
        anyWritten_ = true;  // counts even when the file could not be created
    }

    IslandsFile& file_;
    int overlapWindowCount_;
    Interval heldBack_;
    bool hasHeldBack_ = false;
    bool anyWritten_ = false;
};

void runIslandCalling(const Environment& environment, IslandCaller& caller)
{
    caller.countRows(environment);
    caller.loadRows(environment);  // sizes the three arrays to rowCount, then fills them
    caller.sortRowsByCentre();
    caller.mergeIslands(environment);
}

}  // namespace

int IslandCaller::countRows(const Environment& environment)
{
    rowCount = 0;
    walkKeptRows(environment, scanFileName, cutOffPValue, [this](const ScanRow&) {
        ++rowCount;
        return true;
    });
    return rowCount;
}

void IslandCaller::loadRows(const Environment& environment)
{
    const auto capacity = static_cast<std::size_t>(std::max(rowCount, 0));
    windowSizes.assign(capacity, 0);  // exactly rowCount entries, allocated once per call
    centres.assign(capacity, 0);
    pValues.assign(capacity, 0.0);

    std::size_t stored = 0;
    walkKeptRows(environment, scanFileName, cutOffPValue, [&](const ScanRow& row) {
        if (stored == capacity) return false;  // only when rowCount is 0: the pass still opens the file
        windowSizes[stored] = row.windowSize;
        centres[stored] = row.centre;
        pValues[stored] = row.pValue;
        return ++stored < capacity;
    });
    if (stored < capacity) {  // the file lost rows since countRows read it
        windowSizes.resize(stored);
        centres.resize(stored);
        pValues.resize(stored);
        rowCount = static_cast<int>(stored);
    }
}

void IslandCaller::sortRowsByCentre()
{
    // The three arrays are parallel; taking the shortest keeps a record filled
    // by hand inside its bounds.
    std::vector<std::size_t> order(std::min({windowSizes.size(), centres.size(), pValues.size()}));
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::ranges::stable_sort(order, {}, [this](std::size_t row) { return centres[row]; });

    const auto permuted = [&order](const auto& values) {
        std::remove_cvref_t<decltype(values)> result;
        result.reserve(order.size());
        for (std::size_t row : order) result.push_back(values[row]);
        return result;
    };
    windowSizes = permuted(windowSizes);
    centres = permuted(centres);
    pValues = permuted(pValues);
}

void IslandCaller::mergeIslands(const Environment& environment)
{
    IslandsFile file(environment.pathOf(islandsFileName));  // emptied on every call
    IslandCloser closer(file, overlapWindowCount);

    const std::size_t rows =
        std::min({static_cast<std::size_t>(std::max(rowCount, 0)), windowSizes.size(), centres.size()});
    if (rows > 0) {
        Island current{windowOf(windowSizes[0], centres[0]), 1};
        for (std::size_t i = 1; i < rows; ++i) {
            const Interval window = windowOf(windowSizes[i], centres[i]);
            if (shareAPosition(window, current.bounds)) {
                current.bounds.start = std::min(current.bounds.start, window.start);
                current.bounds.end = std::max(current.bounds.end, window.end);
                ++current.windowCount;
            } else {
                closer.close(current);
                current = Island{window, 1};
            }
        }
        closer.close(current);
    }
    closer.finish();

    if (!closer.anyWritten())
        environment.console.out << "No islands found with these parameters.\n" << std::flush;
}

void callIslands(const Environment& environment, int overlapWindowCount, double cutOffPValue,
                 const std::string& scanFileName, const std::string& islandsFileName)
{
    IslandCaller caller;
    caller.overlapWindowCount = overlapWindowCount;
    caller.cutOffPValue = cutOffPValue;
    caller.scanFileName = scanFileName;
    caller.islandsFileName = islandsFileName;
    runIslandCalling(environment, caller);
}

void callRefinedIslands(const Environment& environment, double cutOffPValue, const std::string& scanFileName,
                        const std::string& islandsFileName)
{
    IslandCaller caller;
    caller.overlapWindowCount = 1;  // the refinement writes every island the merge forms
    caller.cutOffPValue = cutOffPValue;
    caller.scanFileName = scanFileName;
    caller.islandsFileName = islandsFileName;
    runIslandCalling(environment, caller);
}

}  // namespace tarnevo
