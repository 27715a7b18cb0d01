// The reader of `tarnevo run --islands` (BED, or start TAB end lines for a
// genome of one record) on arbitrary text, against a small genome: the first
// byte picks a genome of one record or of two, one of them with N runs so
// that written positions and base indices differ. Whatever it accepts are
// islands of each record in base indices, in order, not overlapping, inside
// the record; whatever it refuses, it refuses with a Failure.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "core/failure.hpp"
#include "formats/given_islands.hpp"
#include "formats/sequence_file.hpp"

namespace {

tarnevo::SequenceFile genomeOf(bool twoRecords)
{
    // chr1: 40 letters written, ACGT x5, NNNNN, ACGT x2, NNNNNNNNNNN... as skipped runs.
    tarnevo::SequenceRecord first;
    first.name = "chr1";
    first.title = "chr1";
    first.letters = std::string(20, 'a') + std::string(8, 'c');
    first.writtenLength = 40;
    first.skippedRunEnds = {{20, 5}};  // 5 Ns after base 19; 7 more at the end
    tarnevo::SequenceFile file;
    file.records.push_back(first);
    if (twoRecords) {
        tarnevo::SequenceRecord second;
        second.name = "plasmid";
        second.title = "plasmid";
        second.letters = std::string(30, 'g');
        second.writtenLength = 30;
        file.records.push_back(second);
    }
    return file;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1) return 0;
    const tarnevo::SequenceFile genome = genomeOf(data[0] % 2 == 1);
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
    std::vector<tarnevo::IslandList> islands;
    try {
        islands = tarnevo::parseGivenIslands(text, "islands", genome, "genome");
    } catch (const tarnevo::Failure&) {
        return 0;
    }
    if (islands.size() != genome.records.size()) std::abort();
    for (std::size_t r = 0; r < islands.size(); ++r) {
        int previousEnd = 0;
        for (const tarnevo::Island& island : islands[r]) {
            if (island.start < previousEnd || island.start > island.end) std::abort();
            if (island.end > genome.records[r].baseCount()) std::abort();
            previousEnd = island.end;
        }
    }
    return 0;
}
