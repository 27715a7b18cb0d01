// Island calling: a scan result file read back, the windows at or under a
// cut-off P-value kept, ordered by centre and merged into islands, and the
// islands written to an IslandsFile (islands_file.hpp). Both phases end this
// way: callIslands after the first-phase scan, callRefinedIslands after the
// refinement scan. Each call is independent and rewrites its islands file.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "core/environment.hpp"
#include "islands/island_list.hpp"
#include "islands/significant_window.hpp"

namespace tarnevo {

// The state of one island-calling call. Row i of the table is
// (windowSizes[i], centres[i], pValues[i]); the three arrays are parallel,
// hold rowCount entries and always move together.
struct IslandCaller {
    int overlapWindowCount = 1;  // fewest windows an island must hold to be written; <= 1 keeps every island
    int rowCount = 0;            // kept rows: the length of the three arrays
    double cutOffPValue = 0;     // a row is kept when cutOffPValue - pValue >= 0
    std::vector<int> windowSizes;
    std::vector<int> centres;  // window centres truncated toward zero
    std::vector<double> pValues;
    std::string scanFileName;     // the scan result file to read
    std::string islandsFileName;  // the islands file to write

    // First pass over scanFileName: sets rowCount to the number of kept rows
    // and returns it. The table ends at the first row that cannot be read whole
    // (readScanWindow, scan_result_file.hpp); rows above the cut-off are skipped and do
    // not end it. A file that cannot be opened gives "Unable to open <name>" on
    // the error stream and 0 rows.
    int countRows(const Environment& environment);

    // Second pass, by the same rule: allocates the three arrays with exactly
    // rowCount entries and stores the kept rows in file order at indexes 0 to
    // rowCount - 1. Never stores more than rowCount rows; should the file yield
    // fewer this time (changed between the passes), rowCount and the arrays
    // shrink to the rows stored. Reports an unopenable file again, as countRows
    // does, so a missing file is reported twice per call.
    void loadRows(const Environment& environment);

    // Orders the rows by ascending centre; rows with equal centres keep their
    // file order. O(n log n), so tables of tens of thousands of rows are cheap.
    void sortRowsByCentre();

    // Merges the ordered windows into islands and rewrites islandsFileName with
    // them. The window of row i is the closed interval centre ± windowSize / 2
    // (integer division). Windows sharing at least one position join the
    // current island; the first window that does not closes it. A closed island
    // with fewer than overlapWindowCount windows is dropped without trace. A
    // qualified one that starts at or before the end of the island held back
    // before it extends that island's end; otherwise the held-back island is
    // written and the new one is held back in its place. When no line was
    // written, "No islands found with these parameters." goes to the output.
    void mergeIslands(const Environment& environment);
};

// The merge of mergeIslands on rows already ordered by their truncated
// centres: the islands that qualify, in the order they would be written.
// Each row's centre is taken truncated toward zero, as the dialogue's table
// holds it.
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

// First-phase island calling on scanFileName, writing islandsFileName; the
// dialogue calls it again with other values as often as the user asks.
void callIslands(const Environment& environment, int overlapWindowCount, double cutOffPValue,
                 const std::string& scanFileName, const std::string& islandsFileName);

// Refinement island calling: the same steps with overlapWindowCount 1, so every
// island formed is written and the message appears only when no row is kept.
void callRefinedIslands(const Environment& environment, double cutOffPValue, const std::string& scanFileName,
                        const std::string& islandsFileName);

}  // namespace tarnevo
