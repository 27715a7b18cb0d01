// The islands file reader and its validation on arbitrary text: whatever the
// validation lets through makes islands inside the genome, in order, not
// overlapping, that the refinement can cut out.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "formats/islands_file.hpp"
#include "memory_file.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2) return 0;
    const int genomeLength = (data[0] << 8 | data[1]) % 50000;
    const std::string_view text(reinterpret_cast<const char*>(data + 2), size - 2);
    const tarnevo::IslandIntegers read = tarnevo::parseIslandIntegers(text);

    // The file reader gives the same integers as the text parser.
    const tarnevo::fuzzing::MemoryFile file(data + 2, size - 2);
    const auto fromFile = tarnevo::readIslandIntegers(file.path());
    if (!fromFile || fromFile->integers != read.integers || fromFile->wholeFile != read.wholeFile) std::abort();

    if (tarnevo::islandListProblem(read, genomeLength)) return 0;
    const tarnevo::IslandList islands = tarnevo::makeIslandList(read.integers, genomeLength);
    int previousEnd = 0;
    for (const tarnevo::Island& island : islands) {
        if (island.start < previousEnd || island.start > island.end) std::abort();
        if (island.start < 0 || island.end > genomeLength) std::abort();
        previousEnd = island.end;
    }
    const long long total = tarnevo::totalIslandLength(islands);
    if (total < 0 || total > genomeLength) std::abort();
    return 0;
}
