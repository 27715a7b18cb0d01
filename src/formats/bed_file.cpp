#include "formats/bed_file.hpp"

#include <algorithm>
#include <cmath>
#include <tuple>

#include "core/atomic_file.hpp"
#include "formats/result_text.hpp"

namespace tarnevo {

namespace {

// A comment line may not break: control characters become blanks.
std::string oneLine(std::string_view text)
{
    std::string line(text);
    std::replace_if(
        line.begin(), line.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; }, ' ');
    return line;
}

}  // namespace

bool readAsBedHeader(std::string_view recordName)
{
    return recordName.starts_with('#') || recordName.starts_with("track") || recordName.starts_with("browser");
}

int bedScore(double pValue)
{
    const double score = std::round(100.0 * minusLog10(pValue));
    return static_cast<int>(std::min(1000.0, score));
}

std::string islandsBedText(const GenomeResults& results)
{
    for (const RecordResult& record : results.records) checkColumnName(record.name, "islands.bed");
    checkIslands(results, "islands.bed");
    std::vector<const IslandResult*> islands;
    for (const IslandResult& island : results.islands) islands.push_back(&island);
    std::stable_sort(islands.begin(), islands.end(), [](const IslandResult* a, const IslandResult* b) {
        return std::tie(a->record, a->start, a->end, a->phase) <
               std::tie(b->record, b->start, b->end, b->phase);
    });

    std::string text = "# tarnevo islands of " + oneLine(results.name) +
                       ": name = island id, score = min(1000, round(100 * -log10 best P))\n";
    for (const IslandResult* island : islands) {
        text += island->record + '\t' + std::to_string(island->start) + '\t' + std::to_string(island->end) +
                '\t' + island->id + '\t' + std::to_string(bedScore(island->bestPValue)) + "\t.\n";
    }
    return text;
}

void writeIslandsBed(const GenomeResults& results, const std::filesystem::path& file)
{
    writeFileAtomically(file, islandsBedText(results));
}

}  // namespace tarnevo
