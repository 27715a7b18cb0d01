/*
 * Builds the BED text in memory from the islands of a genome's results and hands it over for
 * writing in one piece. Names and islands are checked before any line is made, and the islands are
 * ordered through pointers, so the results keep their own order.
 */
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

std::string bedName(const GenomeResults& results, const IslandResult& island)
{
    if (!island.evidence.present) return island.id;
    const IslandEvidence& e = island.evidence;
    std::string name = island.id + "|" + e.confidence;
    if (results.transferRnaSearch == GeneSearch::off) {
        name += "|tRNA_not_searched";
    } else {
        // The left gene is named when its edge was placed or there is no right gene; otherwise the
        // right one is. With genes on both sides and leftPlaced false, the right gene appears;
        // with neither, nothing is added.
        const std::string& gene = !e.leftGene.empty() && (e.leftPlaced || e.rightGene.empty()) ? e.leftGene : e.rightGene;
        if (!gene.empty()) name += "|" + gene;
    }
    if (!e.repeat.empty() && e.repeatMeaningful) name += "|DR" + std::to_string(e.repeat.size());
    if (!e.rrna.empty()) name += "|rRNA";
    // A single scan says nothing about support, so the part is left out; 3 of 4 scans give
    // "support_0.75".
    if (e.scans > 1) name += "|support_" + formatFixed(static_cast<double>(e.scansCalling) / e.scans, 2);
    return name;
}

int bedScore(double pValue)
{
    // For p = 0.001 this is 100 * 3 = 300. The cap is applied while the value is still a double,
    // so a huge score never reaches the conversion to int.
    const double score = std::round(100.0 * minusLog10(pValue));
    return static_cast<int>(std::min(1000.0, score));
}

std::string islandsBedText(const GenomeResults& results)
{
    for (const RecordResult& record : results.records) checkColumnName(record.name, "islands.bed");
    checkIslands(results, "islands.bed");
    std::vector<const IslandResult*> islands;
    for (const IslandResult& island : results.islands) islands.push_back(&island);
    // Islands equal in all four keys keep their order from the results, so the same results give
    // the same text.
    std::stable_sort(islands.begin(), islands.end(), [](const IslandResult* a, const IslandResult* b) {
        return std::tie(a->record, a->start, a->end, a->phase) <
               std::tie(b->record, b->start, b->end, b->phase);
    });

    std::string text = "# tarnevo islands of " + oneLine(results.name) +
                       ": name = island id" +
                       (results.evidence ? std::string("|confidence|tRNA/tmRNA gene|DR<repeat length>|rRNA|support") : std::string()) +
                       ", score = min(1000, round(100 * -log10 best P))\n";
    for (const IslandResult* island : islands) {
        text += island->record + '\t' + std::to_string(island->start) + '\t' + std::to_string(island->end) +
                '\t' + bedName(results, *island) + '\t' + std::to_string(bedScore(island->bestPValue)) + "\t.\n";
    }
    return text;
}

// The text is complete before the file is touched, so a failed check leaves an existing file as it
// was.
void writeIslandsBed(const GenomeResults& results, const std::filesystem::path& file)
{
    writeFileAtomically(file, islandsBedText(results));
}

}  // namespace tarnevo
