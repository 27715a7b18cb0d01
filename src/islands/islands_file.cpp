/*
 * Empties the islands file on opening, then writes and flushes one tab-separated line per island.
 */
#include "islands/islands_file.hpp"

namespace tarnevo {

IslandsFile::IslandsFile(const std::filesystem::path& file) : file_(file, std::ios::out | std::ios::trunc) {}

void IslandsFile::writeIsland(std::int64_t start, std::int64_t end)
{
    file_ << (start == 0 ? 1 : start) << '\t' << end << '\n' << std::flush;
}

}  // namespace tarnevo
