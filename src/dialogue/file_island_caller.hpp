// The dialogue's island calling on its files: a scan result file read back,
// the windows at or under a cut-off P-value kept, ordered by centre and
// merged into islands (mergeRows, islands/island_caller), and the islands
// written to an IslandsFile (formats/islands_file). Both phases of a session
// end this way: callFirstPhaseIslandsOnFiles after the first-phase scan,
// callRefinementIslandsOnFiles after the refinement scan. Each call is
// independent, rewrites its islands file and prints what it cannot do.
#pragma once

#include <string>
#include <vector>

#include "dialogue/environment.hpp"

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

    // Merges the ordered windows into islands (mergeRows) and rewrites
    // islandsFileName with them. When no line was written, "No islands found
    // with these parameters." goes to the output.
    void mergeIslands(const Environment& environment);
};

// First-phase island calling on scanFileName, writing islandsFileName; the
// dialogue calls it again with other values as often as the user asks.
void callFirstPhaseIslandsOnFiles(const Environment& environment, int overlapWindowCount, double cutOffPValue,
                                  const std::string& scanFileName, const std::string& islandsFileName);

// Refinement island calling: the same steps with overlapWindowCount 1, so every
// island formed is written and the message appears only when no row is kept.
void callRefinementIslandsOnFiles(const Environment& environment, double cutOffPValue,
                                  const std::string& scanFileName, const std::string& islandsFileName);

}  // namespace tarnevo
