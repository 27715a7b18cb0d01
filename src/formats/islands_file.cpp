/*
 * Writes islands as lines of text and reads them back in two ways. The integer reader ignores line
 * structure and records trouble as flags in IslandIntegers, which islandListProblem later turns
 * into a message. The line parser instead throws at the first bad row.
 */
#include "formats/islands_file.hpp"

#include <algorithm>
#include <cerrno>
#include <limits>
#include <sstream>
#include <string>

#include "core/atomic_file.hpp"
#include "core/failure.hpp"
#include "core/owned_file.hpp"
#include "core/text_lines.hpp"

namespace tarnevo {

namespace {

// Shared by islandsFileText and IslandsFile, so both give the same bytes: start 0 and end 500
// become 1 TAB 500.
std::string islandLine(std::int64_t start, std::int64_t end)
{
    return std::to_string(writtenIslandStart(start)) + '\t' + std::to_string(end) + '\n';
}

}  // namespace

std::string islandsFileText(const std::vector<Island>& islands)
{
    std::string text;
    for (const Island& island : islands) text += islandLine(island.start, island.end);
    return text;
}

IslandsFile::IslandsFile(const std::filesystem::path& file) : file_(file) {}

void IslandsFile::writeIsland(std::int64_t start, std::int64_t end)
{
    // Lines keep the order of the calls; nothing sorts them.
    text_ += islandLine(start, end);
}

void IslandsFile::commit()
{
    // The text is kept after writing, so a later commit writes all lines again, not just the new
    // ones. With no islands added it writes an empty file.
    writeFileAtomically(file_, text_);
}

IslandIntegers parseIslandIntegers(std::string_view text)
{
    std::istringstream in{std::string(text)};
    IslandIntegers read;
    int value = 0;
    while (in >> value) read.integers.push_back(value);
    // The loop also ends in a failed read at the end of the text, so the end-of-file state
    // decides: 10 20 gives true, while 10 x stops at the x and gives false with 10 kept.
    read.wholeFile = in.eof() && !in.bad();
    return read;
}

std::vector<Island> parseIslandLines(std::string_view text, const std::string& fileName)
{
    constexpr std::int64_t largest = 2147483647;
    std::vector<Island> islands;
    forEachTableRow(text, fileName, 2, "an island: start, end", [&](auto fields, const RowFailure& fail) {
        Island island;
        for (int i = 0; i < 2; ++i) {
            std::int64_t& value = i == 0 ? island.start : island.end;
            if (!parseWholeField(fields[i], value) || value < 0 || value > largest)
                throw fail(std::string(i == 0 ? "the start" : "the end") + " \"" + std::string(fields[i]) +
                           "\" is not a whole number from 0 to " + std::to_string(largest));
        }
        if (island.start > island.end)
            throw fail("the start " + std::to_string(island.start) + " lies after the end " +
                       std::to_string(island.end));
        islands.push_back(island);
    });
    return islands;
}

std::optional<IslandIntegers> readIslandIntegers(const std::filesystem::path& file)
{
    const UniqueDescriptor in(openRegularFileForReading(file));
    if (!in) {
        // These errors mean nothing could be reached at that path, so the caller gets no value.
        if (errno == ENOENT || errno == EACCES || errno == ENOTDIR || errno == ELOOP || errno == ENAMETOOLONG)
            return std::nullopt;
        IslandIntegers notAFile;  // a directory, a named pipe, a device: refused, never read
        notAFile.regularFile = false;
        return notAFile;
    }
    std::string text;
    // One byte beyond the bound is requested so that a file of exactly the longest length can be
    // told from a longer one.
    const int error = readUpTo(in.get(), longestInputFile + 1, text);
    if (text.size() > longestInputFile) {
        IslandIntegers tooLong;
        tooLong.withinBound = false;
        return tooLong;
    }
    if (error != 0) {
        IslandIntegers unreadable = parseIslandIntegers(text);
        // Text cut short by a read error may end neatly after an integer and parse as whole, so
        // the flag is cleared by hand.
        unreadable.wholeFile = false;
        return unreadable;
    }
    return parseIslandIntegers(text);
}

std::optional<std::string> islandListProblem(const IslandIntegers& read, int genomeLength)
{
    const std::vector<int>& integers = read.integers;
    // The file flags come before the pairs because a refused file has an empty integer list and
    // wholeFile still true, and would otherwise be judged as a file without islands.
    if (!read.regularFile) return "it is not a regular file";
    if (!read.withinBound) return "it is longer than " + std::to_string(longestInputFile) + " bytes";
    if (!read.wholeFile)
        return "after " + std::to_string(integers.size()) +
               " integers it holds something that is not an integer";
    return islandPairsProblem(integers, genomeLength);
}

}  // namespace tarnevo
