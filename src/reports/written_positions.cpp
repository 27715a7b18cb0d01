/*
 * Turns positions counted in kept letters into positions of the record as written. writtenResults
 * works on its own copy of the results and finds each record by name; the bin starts, windows and
 * genes are rewritten, while the islands stay as they are. It must run only once on given results,
 * since a second pass would take written positions for letter indices and shift them again.
 */
#include "reports/written_positions.hpp"

#include <algorithm>
#include <cmath>
#include <map>
#include <string>

#include "core/failure.hpp"

namespace tarnevo {

GenomeResults writtenResults(GenomeResults results, const std::vector<SequenceRecord>& records)
{
    std::map<std::string, const SequenceRecord*, std::less<>> named;
    for (const SequenceRecord& record : records) named.emplace(record.name, &record);
    const auto recordOf = [&](const std::string& name) -> const SequenceRecord& {
        // The map points into records, and emplace keeps the first record where a name occurs
        // twice.
        const auto found = named.find(name);
        if (found == named.end())
            throw Failure("results of record \"" + name + "\", which is not among the records read");
        return *found->second;
    };
    for (RecordResult& result : results.records) {
        const SequenceRecord& record = recordOf(result.name);
        for (std::int64_t& start : result.gc.starts) start = record.writtenPosition(start);
    }
    for (WindowResult& window : results.windows) {
        const SequenceRecord& record = recordOf(window.record);
        window.start = record.writtenPosition(window.start);
        window.end = record.writtenEnd(window.end);
        window.centre = writtenCentre(record, window.centre);
    }
    for (RnaGeneResult& gene : results.genes) {
        const SequenceRecord& record = recordOf(gene.record);
        gene.start = record.writtenPosition(gene.start);
        gene.end = record.writtenEnd(gene.end);
    }
    return results;
}

std::pair<std::int64_t, std::int64_t> writtenBounds(const SequenceRecord& record, const Island& island)
{
    const std::int64_t start = std::clamp<std::int64_t>(island.start, 0, record.baseCount());
    // The lower limit is the clamped start, so the end never falls before it: with 1000 letters,
    // 990-1001 becomes 990-1000 and 1005-1010 becomes the empty 1000-1000.
    const std::int64_t end = std::clamp<std::int64_t>(island.end, start, record.baseCount());
    return {record.writtenPosition(start), record.writtenEnd(end)};
}

double writtenCentre(const SequenceRecord& record, double centre)
{
    // Without skipped bytes a letter's index is its written position.
    if (record.skippedRunEnds.empty()) return centre;
    // Only the whole letter index is converted and the fraction is added back: if letter 12 is
    // written at 20, the centre 12.5 becomes 20.5.
    const double whole = std::floor(centre);
    return static_cast<double>(record.writtenPosition(static_cast<std::int64_t>(whole))) + (centre - whole);
}

}  // namespace tarnevo
