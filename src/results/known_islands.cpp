/*
 * Reads BED text into islands, then places those islands on the records of one genome. Parsing
 * keeps the record word as written together with its line number; matching resolves that word to a
 * record index and puts the record's own name in its place. The carried line number lets the
 * second step still point into the file, because record lengths are only at hand there.
 */
#include "results/known_islands.hpp"

#include <algorithm>

#include "core/failure.hpp"
#include "core/text_lines.hpp"
#include "formats/bed_reader.hpp"
#include "formats/sequence_names.hpp"

namespace tarnevo {

std::vector<KnownIsland> parseKnownIslands(std::string_view text, const std::string& fileName)
{
    std::vector<KnownIsland> known;
    forEachBedLine(text, fileName, [&](int lineNumber, const std::vector<std::string_view>& fields) {
        const auto fail = [&](const std::string& what) {
            return Failure(placeInFile(fileName, lineNumber) + ": " + what);
        };
        // The size test stands first: fields[0] is not read from an empty list, and the reads of
        // fields[1] and fields[2] below rely on it.
        if (fields.size() < 3 || fields[0].empty())
            throw fail("not a BED line (record, start, end): " + std::to_string(fields.size()) +
                       (fields.size() == 1 ? " field" : " fields"));
        KnownIsland island;
        island.record = std::string(fields[0]);
        island.line = lineNumber;
        if (!parseWholeField(fields[1], island.start) || !parseWholeField(fields[2], island.end) ||
            island.start < 0 || island.end <= island.start)
            throw fail("start \"" + std::string(fields[1]) + "\" and end \"" + std::string(fields[2]) +
                       "\" must be whole numbers, the start 0 or more (counted from 0) and the end after it");
        if (fields.size() > 3) island.name = std::string(fields[3]);
        known.push_back(std::move(island));
    });
    return known;
}

GenomeKnownIslands knownIslandsOf(const std::vector<KnownIsland>& known, const GenomeResults& results,
                                  const std::vector<std::string>& titles, const std::string& fileName)
{
    // names[i] belongs to results.records[i], as titles[i] does, so the index from recordMeant
    // serves for the records too.
    std::vector<std::string> names;
    for (const RecordResult& record : results.records) names.push_back(record.name);
    GenomeKnownIslands found;
    for (const KnownIsland& island : known) {
        const std::optional<std::size_t> meant = recordMeant(island.record, names, titles);
        if (!meant) {
            if (std::ranges::find(found.unmatched, island.record) == found.unmatched.end())
                found.unmatched.push_back(island.record);
            continue;
        }
        const RecordResult& record = results.records[*meant];
        // The end is excluded, so it may equal the length: in a record of 100 letters, 100 passes
        // and 101 throws.
        if (island.end > record.length)
            throw Failure(placeInFile(fileName, island.line) + ": the end " + std::to_string(island.end) +
                          " lies past the end of record " + record.name + " of " + results.name + " (" +
                          std::to_string(record.length) + " letters)");
        found.kept.push_back(island);
        // Only the copy is renamed; known stays as parsed and can be matched against another
        // genome.
        found.kept.back().record = record.name;
    }
    return found;
}

}  // namespace tarnevo
