#include "islands/island_caller.hpp"

#include <algorithm>
#include <cstddef>
#include <optional>

namespace tarnevo {

namespace {

bool shareAPosition(const MergedInterval& window, const Island& island)
{
    return window.start <= island.end && window.end >= island.start;  // touching at one end counts
}

// The closing rule and the one island that may still be joined. At most one
// island waits here; it is passed on once an island starting after its end
// qualifies, or when the merge ends.
class IslandCloser {
public:
    IslandCloser(std::vector<Island>& islands, int overlapWindowCount)
        : islands_(islands), overlapWindowCount_(overlapWindowCount)
    {
    }

    void close(const Island& island)
    {
        if (island.windows < overlapWindowCount_) return;  // dropped: joins nothing, changes nothing
        if (heldBack_ && island.start <= heldBack_->end) {
            heldBack_->end = island.end;  // reaches back: the held-back island keeps its own start
            heldBack_->windows += island.windows;
            heldBack_->bestPValue = std::min(heldBack_->bestPValue, island.bestPValue);
            return;
        }
        if (heldBack_) islands_.push_back(*heldBack_);
        heldBack_ = island;
    }

    void finish()
    {
        if (heldBack_) islands_.push_back(*heldBack_);
        heldBack_.reset();
    }

private:
    std::vector<Island>& islands_;
    int overlapWindowCount_;
    std::optional<Island> heldBack_;
};

}  // namespace

std::vector<Island> mergeRows(std::span<const SignificantWindow> rows, int overlapWindowCount)
{
    std::vector<Island> islands;
    IslandCloser closer(islands, overlapWindowCount);
    if (!rows.empty()) {
        const auto islandOf = [](const SignificantWindow& row) {
            const MergedInterval window = mergedInterval(row);
            return Island{window.start, window.end, 1, row.pValue};
        };
        Island current = islandOf(rows[0]);
        for (std::size_t i = 1; i < rows.size(); ++i) {
            const MergedInterval window = mergedInterval(rows[i]);
            if (shareAPosition(window, current)) {
                current.start = std::min(current.start, window.start);
                current.end = std::max(current.end, window.end);
                ++current.windows;
                current.bestPValue = std::min(current.bestPValue, rows[i].pValue);
            } else {
                closer.close(current);
                current = islandOf(rows[i]);
            }
        }
        closer.close(current);
    }
    closer.finish();
    return islands;
}

std::vector<Island> callIslandsFromRows(std::vector<SignificantWindow> rows, double cutOffPValue,
                                              int overlapWindowCount)
{
    std::erase_if(rows, [cutOffPValue](const SignificantWindow& row) { return cutOffPValue - row.pValue < 0; });
    std::ranges::stable_sort(rows, {}, truncatedCentre);
    return mergeRows(rows, overlapWindowCount);
}

std::vector<Island> callIslandsWithCores(std::vector<SignificantWindow> rows, double coreCutOff, double extendCutOff,
                                               int overlapWindowCount)
{
    std::vector<Island> islands =
        callIslandsFromRows(std::move(rows), std::max(coreCutOff, extendCutOff), overlapWindowCount);
    // An island's best P-value is its smallest: it holds a core exactly when that one is a core.
    std::erase_if(islands, [coreCutOff](const Island& island) { return coreCutOff - island.bestPValue < 0; });
    return islands;
}

}  // namespace tarnevo
