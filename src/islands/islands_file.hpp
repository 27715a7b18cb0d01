// IslandsFile: the islands of one island-calling call, one per line, start TAB
// end, both plain decimal integers, in ascending order of start. No header, no
// trailer; an empty file means no island was found. Readers may take it as a
// plain sequence of integers consumed two at a time.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>

namespace tarnevo {

class IslandsFile {
public:
    // Creates the file, or empties it when it exists. A file that cannot be
    // created is not reported: every later write is lost without a message.
    explicit IslandsFile(const std::filesystem::path& file);

    // Writes one line and flushes it. A start of exactly 0 is written as 1;
    // any other start, negative ones included, and every end are written as
    // they are. The bounds
    // are 64-bit because a centre plus half a window can pass the int range.
    void writeIsland(std::int64_t start, std::int64_t end);

private:
    std::ofstream file_;
};

}  // namespace tarnevo
