// Consensus of replicate scans. Each scan of a genome draws its sample windows
// with another seed, and islands near the threshold come and go; the letters
// that at least half of the scans call form the consensus islands, and each
// carries its support: the share of the scans that call any of its letters.
#pragma once

#include <vector>

#include "evidence/direct_repeats.hpp"

namespace tarnevo {

struct ConsensusIsland {
    Span span;
    int scansCalling = 0;  // scans with an island overlapping span
    int scans = 0;         // scans in all
    double support() const { return scans == 0 ? 0.0 : static_cast<double>(scansCalling) / scans; }
};

// The consensus islands of one record from the islands each scan called there
// (a scan's islands in any order; overlapping ones count once). Letters
// called by at least half the scans (2 · calls >= scans) join; touching
// stretches are one island. Sorted by start.
std::vector<ConsensusIsland> consensusIslands(const std::vector<std::vector<Span>>& scans);

}  // namespace tarnevo
