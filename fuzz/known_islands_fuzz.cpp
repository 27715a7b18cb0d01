// The reader of `tarnevo run --known` on arbitrary text, then the choice of a
// small genome's own lines. Whatever it accepts are intervals with a record
// name, a start of 0 or more and an end after it, numbered by their line;
// kept for the genome, they lie inside their record; whatever it refuses, it
// refuses with a Failure.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "core/failure.hpp"
#include "results/known_islands.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::vector<tarnevo::KnownIsland> known;
    try {
        known = tarnevo::parseKnownIslands(text, "known.bed");
    } catch (const tarnevo::Failure&) {
        return 0;
    }
    int previousLine = 0;
    for (const tarnevo::KnownIsland& island : known) {
        if (island.record.empty() || island.start < 0 || island.end <= island.start) std::abort();
        if (island.line <= previousLine) std::abort();
        previousLine = island.line;
    }
    tarnevo::GenomeResults results;
    results.name = "genome";
    results.records = {{"chr1", 40, 0.5, {}}, {"plasmid", 30, 0.5, {}}};
    try {
        for (const tarnevo::KnownIsland& island : tarnevo::knownIslandsOf(known, results, {"chr1 x|y", "plasmid"}, "known.bed").kept) {
            const std::int64_t length = island.record == "chr1" ? 40 : island.record == "plasmid" ? 30 : -1;
            if (island.end > length) std::abort();
        }
    } catch (const tarnevo::Failure&) {
    }
    return 0;
}
