// IslandsFile: the islands of one island-calling call, one per line, start TAB
// end, both plain decimal integers, in ascending order of start. No header, no
// trailer; an empty file means no island was found. Readers may take it as a
// plain sequence of integers consumed two at a time.
//
// Coordinates: an island covers the letters start .. end-1 of its sequence
// (0-based, end exclusive), the way the refinement reads it back; island
// calling writes a start of 0 as 1.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string_view>
#include <optional>
#include <string>
#include <vector>

#include "findings/island_list.hpp"
#include "findings/read_back.hpp"

namespace tarnevo {

// The lines of an islands file of these islands, start TAB end, the start as
// writtenIslandStart (findings/read_back) gives it and the end as it is.
std::string islandsFileText(const std::vector<Island>& islands);

class IslandsFile {
public:
    // Nothing is written until commit.
    explicit IslandsFile(const std::filesystem::path& file);

    // Adds one line. A start of exactly 0 is written as 1; any other start,
    // negative ones included, and every end are written as they are. The
    // bounds are 64-bit because a centre plus half a window can pass the int
    // range.
    void writeIsland(std::int64_t start, std::int64_t end);

    // Writes the lines under a temporary name in the file's folder and renames
    // that onto the file (writeFileAtomically), replacing a file or a symbolic
    // link of that name; a failed or interrupted call leaves the previous
    // islands file, or none, never a cut one. Throws Failure "Cannot write
    // <file>: <reason>" when the file cannot be written.
    void commit();

private:
    std::filesystem::path file_;
    std::string text_;
};

// The integers of an islands file, read until the first that cannot be read.
struct IslandIntegers {
    std::vector<int> integers;
    bool wholeFile = true;    // false when reading stopped at something that is not an integer
    bool regularFile = true;  // false for a directory, named pipe, device, ...: nothing is read from it
    bool withinBound = true;  // false for a file longer than longestInputFile: nothing is read from it
};

// The islands of an islands file's text, one per line: start and end separated
// by blanks or tabs and nothing else, 0 <= start <= end <= 2^31 - 1; blank
// lines are skipped. Throws Failure naming fileName and the line for any other
// line, and for a UTF-8 byte order mark, CR LF line ends and lines over
// longestTableLine bytes (splitTextLines).
std::vector<Island> parseIslandLines(std::string_view text, const std::string& fileName);

// Nothing when the file cannot be opened. It is opened without blocking, so a
// named pipe of that name does not hold the run up; what is not a regular file
// gives no integers and regularFile false.
std::optional<IslandIntegers> readIslandIntegers(const std::filesystem::path& file);

// The integers of an islands file's text, by the same rule.
IslandIntegers parseIslandIntegers(std::string_view text);

// Why the integers of an islands file cannot describe islands of a genome of
// genomeLength letters: text that is not an integer, a file that is not a
// regular file or is longer than longestInputFile, and what
// islandPairsProblem (findings/read_back) finds in the pairs; nothing when
// they can.
std::optional<std::string> islandListProblem(const IslandIntegers& read, int genomeLength);

}  // namespace tarnevo
