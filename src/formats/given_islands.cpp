/*
 * Turns the text of a given islands file into one island list per genome record. Each line is
 * classed as a BED line or a bare start and end pair, and the two forms exclude each other across
 * the whole text. Positions are checked as written, then converted to base indices and gathered
 * per record. After the last line, BED pairs are sorted and merged, and every record's pairs pass
 * the same check as an islands file before its list is built.
 */
#include "formats/given_islands.hpp"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <optional>
#include <utility>

#include "core/failure.hpp"
#include "core/text_lines.hpp"
#include "formats/bed_reader.hpp"
#include "formats/islands_file.hpp"
#include "formats/sequence_names.hpp"

namespace tarnevo {

std::vector<int> orderedAndMerged(const std::vector<int>& pairs)
{
    // The flat list holds start, end, start, end; a last integer without a partner is ignored. For
    // 10 20 5 8 20 30 the sorted pairs are (5, 8), (10, 20), (20, 30), and the result is 5 8 10
    // 30.
    std::vector<std::pair<int, int>> islands;
    for (std::size_t i = 0; i + 1 < pairs.size(); i += 2) islands.emplace_back(pairs[i], pairs[i + 1]);
    std::ranges::sort(islands);
    std::vector<int> merged;
    for (const auto& [start, end] : islands) {
        // The last integer in merged is the end of the latest island, because starts and ends are
        // pushed together. Equality counts as touching, since ends are exclusive.
        if (!merged.empty() && start <= merged.back()) {
            // An island nested in the one before must not shorten it: (5, 30) then (10, 20) keeps
            // 30.
            merged.back() = std::max(merged.back(), end);
            continue;
        }
        merged.push_back(start);
        merged.push_back(end);
    }
    return merged;
}

std::vector<IslandList> parseGivenIslands(std::string_view text, const std::string& fileName,
                                          const SequenceFile& genome, const std::string& genomeName)
{
    const std::vector<SequenceRecord>& records = genome.records;
    std::vector<std::string> names, titles;
    for (const SequenceRecord& record : records) {
        names.push_back(record.name);
        titles.push_back(record.title);
    }
    std::vector<std::vector<int>> integers(records.size());
    bool bed = false;
    int firstIslandsFormLine = 0;  // the first start TAB end line, when there is one
    forEachBedLine(text, fileName, [&](int lineNumber, const std::vector<std::string_view>& fields) {
        const auto fail = [&](const std::string& what) {
            return Failure(placeInFile(fileName, lineNumber) + ": " + what);
        };
        // A line starting with a number is a start TAB end line, unless it is
        // a BED line of a record named by a number ("1", as Ensembl names chromosomes).
        const char first = fields[0].front();
        const std::optional<std::size_t> meant = recordMeant(fields[0], names, titles);
        const bool namesARecord = fields.size() >= 3 && meant;
        // A leading minus counts as numeric, so a line such as -5 TAB 10 gets the message about
        // the allowed range, not one about an unknown record.
        const bool numeric = !namesARecord && (std::isdigit(static_cast<unsigned char>(first)) || first == '-');
        if (numeric && bed) throw Failure(fileName + ": mixes BED lines with start TAB end lines");
        if (!numeric && firstIslandsFormLine != 0)
            throw Failure(fileName + ": mixes BED lines with start TAB end lines");
        std::size_t record = 0;
        if (numeric) {
            if (firstIslandsFormLine == 0) firstIslandsFormLine = lineNumber;
            if (records.size() != 1)
                throw Failure(fileName + ": islands without record names need a genome of one record, and " +
                              genomeName + " has " + std::to_string(records.size()));
            if (fields.size() != 2)
                throw fail("not a start TAB end line (" + std::to_string(fields.size()) +
                           (fields.size() == 1 ? " field)" : " fields)"));
        } else {
            bed = true;
            if (fields.size() < 3) throw fail("not a BED line (record, start, end)");
            if (!meant)
                throw fail(unmatchedRecordText(fields[0], genomeName, names));
            record = *meant;
        }
        const SequenceRecord& sequence = records[record];
        // Both indices exist by now: a numeric line has exactly two fields, a BED line at least
        // three.
        const std::size_t at = numeric ? 0 : 1;
        std::int64_t start = 0, end = 0;
        const bool parsed = parseWholeField(fields[at], start) && parseWholeField(fields[at + 1], end);
        // The end is exclusive, so it may equal the written length. A start equal to the end
        // passes here.
        if (!parsed || start < 0 || end < start || end > sequence.writtenLength) {
            const std::string form = numeric ? "start TAB end line" : "BED line (record, start, end)";
            throw fail("not a " + form + " of record " + sequence.name + ": start " + std::string(fields[at]) +
                       " and end " + std::string(fields[at + 1]) + " must be whole numbers from 0 to " +
                       std::to_string(sequence.writtenLength) + ", the start not after the end");
        }
        integers[record].push_back(static_cast<int>(sequence.letterIndex(start)));
        integers[record].push_back(static_cast<int>(sequence.letterIndex(end)));
    });
    // Pairs of the other form stay in the order given, so the check below sees them as they were
    // written.
    if (bed)  // BED lines come in any order and may overlap: order them and merge what overlaps
        for (std::vector<int>& pairs : integers) pairs = orderedAndMerged(pairs);
    std::vector<IslandList> islands;
    // A record that no line named still gets an entry, which keeps the result parallel to
    // genome.records.
    for (std::size_t record = 0; record < integers.size(); ++record) {
        // The file flags are all true here, so only the pairs themselves can be refused.
        const IslandIntegers read{integers[record], true};
        const int length = static_cast<int>(records[record].baseCount());
        if (const auto problem = islandListProblem(read, length))
            throw Failure(fileName + ": record " + records[record].name + ": " + *problem);
        islands.push_back(makeIslandList(integers[record], length));
    }
    return islands;
}

}  // namespace tarnevo
