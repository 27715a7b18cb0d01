// Island calling in memory: significant windows at or under a cut-off
// P-value, ordered by centre and merged into islands. Both phases of
// `tarnevo run` end this way, and the dialogue's island calling on its files
// (dialogue/file_island_caller) merges by the same mergeRows.
#pragma once

#include <span>
#include <vector>

#include "findings/island_list.hpp"
#include "findings/significant_window.hpp"

namespace tarnevo {

// The merge of the windows of rows, already ordered by their truncated
// centres. The window of a row is the closed interval centre ± size / 2
// (integer division). Windows sharing at least one position join the
// current island; the first window that does not closes it. A closed island
// with fewer than overlapWindowCount windows is dropped without trace. A
// qualified one that starts at or before the end of the island held back
// before it extends that island's end; otherwise the held-back island is
// passed on and the new one is held back in its place. Returns the islands
// that qualify, in that order. Each row's centre is taken truncated toward
// zero, as the dialogue's table holds it.
std::vector<Island> mergeRows(std::span<const SignificantWindow> rows, int overlapWindowCount);

// Island calling in memory: the rows at or under the cut-off, ordered by
// truncated centre (equal ones keep their order), merged. The P-values are
// compared as given: pass windows as their scan result lines read back
// (windowAsRead) to call as the dialogue does.
std::vector<Island> callIslandsFromRows(std::vector<SignificantWindow> rows, double cutOffPValue,
                                              int overlapWindowCount);

// Island calling by hysteresis: the windows at or under extendCutOff are
// merged as callIslandsFromRows merges them, and an island is kept only when
// it holds a core, a window at or under coreCutOff. A strict level decides
// where there is an island and a lenient one how far it reaches, so an island
// keeps the extent of its weaker edge windows without a stretch of weak
// windows alone making one. extendCutOff below coreCutOff extends nothing.
std::vector<Island> callIslandsWithCores(std::vector<SignificantWindow> rows, double coreCutOff, double extendCutOff,
                                               int overlapWindowCount);

}  // namespace tarnevo
