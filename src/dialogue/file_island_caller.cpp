#include "dialogue/file_island_caller.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <sstream>
#include <numeric>
#include <ostream>
#include <type_traits>

#include "core/owned_file.hpp"
#include "formats/islands_file.hpp"
#include "formats/scan_result_file.hpp"
#include "islands/island_caller.hpp"

namespace tarnevo {

namespace {

// Walks the kept rows of a scan result file in file order, handing each to
// keep, which returns false to stop early. Both passes go through here, so
// counting and loading can never disagree about which rows are kept.
template <typename KeepRow>
void walkKeptRows(const Environment& environment, const std::string& scanFileName, double cutOffPValue,
                  KeepRow keep)
{
    // Opened without blocking and read whole: a named pipe or a directory of
    // that name counts as a file that cannot be opened.
    const UniqueDescriptor file(openRegularFileForReading(environment.pathOf(scanFileName)));
    if (!file) {
        environment.console.err << "Unable to open " << scanFileName << '\n' << std::flush;
        return;
    }
    std::string text;
    readUpTo(file.get(), std::numeric_limits<std::size_t>::max(), text);  // a read error ends the table there
    std::istringstream scan(std::move(text));
    SignificantWindow row;
    while (readScanWindow(scan, row)) {
        if (cutOffPValue - row.pValue < 0) continue;  // above the cut-off: skipped, the table goes on
        if (!keep(row)) return;
    }
}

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
    walkKeptRows(environment, scanFileName, cutOffPValue, [this](const SignificantWindow&) {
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
    walkKeptRows(environment, scanFileName, cutOffPValue, [&](const SignificantWindow& row) {
        if (stored == capacity) return false;  // only when rowCount is 0: the pass still opens the file
        windowSizes[stored] = row.size;
        centres[stored] = truncatedCentre(row);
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
    IslandsFile file(environment.pathOf(islandsFileName));  // replaced whole on every call
    const std::size_t rows =
        std::min({static_cast<std::size_t>(std::max(rowCount, 0)), windowSizes.size(), centres.size()});
    std::vector<SignificantWindow> table(rows);
    for (std::size_t i = 0; i < rows; ++i)
        table[i] = SignificantWindow{windowSizes[i], static_cast<double>(centres[i]),
                                     i < pValues.size() ? pValues[i] : 0.0};
    const std::vector<Island> islands = mergeRows(table, overlapWindowCount);
    for (const Island& island : islands) file.writeIsland(island.start, island.end);
    file.commit();
    if (islands.empty()) environment.console.out << "No islands found with these parameters.\n" << std::flush;
}

void callFirstPhaseIslandsOnFiles(const Environment& environment, int overlapWindowCount, double cutOffPValue,
                                  const std::string& scanFileName, const std::string& islandsFileName)
{
    IslandCaller caller;
    caller.overlapWindowCount = overlapWindowCount;
    caller.cutOffPValue = cutOffPValue;
    caller.scanFileName = scanFileName;
    caller.islandsFileName = islandsFileName;
    runIslandCalling(environment, caller);
}

void callRefinementIslandsOnFiles(const Environment& environment, double cutOffPValue,
                                  const std::string& scanFileName, const std::string& islandsFileName)
{
    IslandCaller caller;
    caller.overlapWindowCount = 1;  // the refinement writes every island the merge forms
    caller.cutOffPValue = cutOffPValue;
    caller.scanFileName = scanFileName;
    caller.islandsFileName = islandsFileName;
    runIslandCalling(environment, caller);
}

}  // namespace tarnevo
