/*
 * Sweeps across the island edges of all scans together and keeps the stretches where enough scans
 * are open at once. Each scan is flattened to disjoint spans first, so it adds at most one to the
 * depth, and those same spans later show which scans touch an agreed stretch.
 */
#include "evidence/replicate_consensus.hpp"

#include <algorithm>
#include <utility>

namespace tarnevo {
namespace {

std::vector<Span> merged(std::vector<Span> spans)
{
    // Once sorted by start, a span can only join the last one kept: [5,9) and [9,12) become
    // [5,12).
    std::sort(spans.begin(), spans.end(), [](const Span& a, const Span& b) { return a.start < b.start; });
    std::vector<Span> out;
    for (const Span& span : spans) {
        if (span.length() <= 0) continue;
        if (!out.empty() && span.start <= out.back().end)
            out.back().end = std::max(out.back().end, span.end);
        else
            out.push_back(span);
    }
    return out;
}

}  // namespace

std::vector<ConsensusIsland> consensusIslands(const std::vector<std::vector<Span>>& scans)
{
    std::vector<std::vector<Span>> calls;
    std::vector<std::pair<std::int64_t, int>> events;  // position, +1 at a start, -1 at an end
    for (const auto& scan : scans) {
        calls.push_back(merged(scan));
        for (const Span& span : calls.back()) {
            events.emplace_back(span.start, +1);
            events.emplace_back(span.end, -1);
        }
    }
    std::sort(events.begin(), events.end());  // ends before starts at one position
    const int total = static_cast<int>(scans.size());
    std::vector<Span> agreed;
    int depth = 0;
    for (std::size_t e = 0; e < events.size();) {
        const std::int64_t position = events[e].first;
        // Depth is judged before and after all events at a position, so one scan ending where
        // another starts opens no gap. With 3 scans, depth 1 fails (2 < 3) and depth 2 passes.
        const bool before = 2 * depth >= total && depth > 0;
        while (e < events.size() && events[e].first == position) depth += events[e++].second;
        const bool after = 2 * depth >= total && depth > 0;
        if (!before && after) agreed.push_back({position, position});
        if (before && !after) agreed.back().end = position;
    }
    std::vector<ConsensusIsland> islands;
    for (const Span& span : merged(agreed)) {
        ConsensusIsland island{span, 0, total};
        for (const auto& scan : calls)
            if (std::any_of(scan.begin(), scan.end(), [&](const Span& s) { return s.overlaps(span); }))
                ++island.scansCalling;
        islands.push_back(island);
    }
    return islands;
}

}  // namespace tarnevo
