#include "reports/bed_file.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <utility>
#include <tuple>

#include "core/failure.hpp"
#include "core/text_lines.hpp"
#include "formats/sequence_names.hpp"
#include "reports/result_text.hpp"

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

// A BED name stays one field: blanks and control characters (a tab, a line
// end) in the words of a tool (a gene's product or anticodon) become '_'.
std::string oneField(std::string text)
{
    std::replace_if(
        text.begin(), text.end(),
        [](char c) { return static_cast<unsigned char>(c) <= 0x20 || static_cast<unsigned char>(c) == 0x7f; }, '_');
    return text;
}

}  // namespace

bool readAsBedHeader(std::string_view recordName)
{
    return recordName.starts_with('#') || recordName.starts_with("track") || recordName.starts_with("browser");
}

std::string bedName(const GenomeResults& results, const IslandResult& island)
{
    if (!island.evidence.present) return island.id;
    const IslandEvidence& e = island.evidence;
    std::string name = island.id + "|" + e.confidence;
    if (results.transferRnaSearch == GeneSearch::off) {
        name += "|tRNA_not_searched";
    } else {
        const std::string& gene = !e.leftGene.empty() && (e.leftPlaced || e.rightGene.empty()) ? e.leftGene : e.rightGene;
        if (!gene.empty()) name += "|" + gene;
    }
    if (!e.repeat.empty() && e.repeatMeaningful) name += "|DR" + std::to_string(e.repeat.size());
    if (!e.rrna.empty() && e.confidence != "rRNA") name += "|rRNA";
    if (results.mobilityAsked) {
        if (results.mobilitySearch == GeneSearch::off)
            name += "|mobility_not_searched";
        else if (e.mobilityInside + e.mobilityFlanks > 0)
            name += "|mob" + std::to_string(e.mobilityInside + e.mobilityFlanks) + (e.integraseAtEdge ? "|integrase" : "");
    }
    if (e.scans > 1) name += "|support_" + formatFixed(static_cast<double>(e.scansCalling) / e.scans, 2);
    if (e.relativesGiven > 0)
        name += "|relatives_" + std::to_string(e.relativesWith) + "/" + std::to_string(e.relativesWithout) + "/" +
                std::to_string(e.relativesGiven);
    if (e.comparative) name += island.windows == 0 ? "|comparative_alone" : "|comparative";
    if (const ContigEdge edge = contigEdgeOf(results, island); edge != ContigEdge::none)
        name += "|" + std::string(contigEdgeWord(edge));
    return oneField(std::move(name));
}

int bedScore(double pValue)
{
    const double score = std::round(100.0 * minusLog10(pValue));
    return static_cast<int>(std::min(1000.0, score));
}

ScanPhase finalPhase(const GenomeResults& results)
{
    return results.refined ? ScanPhase::refinement : ScanPhase::first;
}

std::string islandsBedText(const GenomeResults& results)
{
    return islandsBedText(results, finalPhase(results));
}

std::string islandsBedText(const GenomeResults& results, ScanPhase phase)
{
    const bool final = phase == finalPhase(results);
    const std::string file = final ? "islands.bed" : "islands-first.bed";
    for (const RecordResult& record : results.records) checkColumnName(record.name, file);
    checkIslands(results, file);
    std::vector<const IslandResult*> islands;
    for (const IslandResult& island : results.islands)
        if (island.phase == phase) islands.push_back(&island);
    std::stable_sort(islands.begin(), islands.end(), [](const IslandResult* a, const IslandResult* b) {
        return std::tie(a->record, a->start, a->end) < std::tie(b->record, b->start, b->end);
    });

    const std::string which =
        phase == ScanPhase::refinement
            ? (results.firstPhaseScanned
                   ? ", refined (the final calls; the first-phase islands are in islands-first.bed)"
                   : ", refined (the final calls) from the islands given")
        : final ? ", first phase (no refinement)"
                : ", first phase (the refined islands, the final calls, are in islands.bed)";
    std::string text = "# tarnevo islands of " + oneLine(results.name) + which +
                       ": name = island id" +
                       (results.evidence ? std::string("|confidence|tRNA/tmRNA gene|DR<repeat length>|rRNA") +
                                                (results.mobilityAsked ? "|mob<mobility genes>|integrase" : "") +
                                                "|support" +
                                                (results.relatives.empty() ? "" : "|relatives with/without/given|comparative") +
                                                "|contig_end or whole_contig"
                                          : std::string()) +
                       ", score = min(1000, round(100 * -log10 best P))\n" +
                       provenanceComments(results.provenance);
    for (const IslandResult* island : islands) {
        text += island->record + '\t' + std::to_string(island->start) + '\t' + std::to_string(island->end) +
                '\t' + bedName(results, *island) + '\t' + std::to_string(bedScore(island->bestPValue)) + "\t.\n";
    }
    return text;
}

std::string candidatesBedText(const GenomeResults& results)
{
    checkIslands(results, "candidates.bed");
    std::string text = "# tarnevo candidate islands of " + oneLine(results.name) +
                       ": every island the composition scan proposed; name = island id|class|evidence|score_<island "
                       "score>|called or not_called (islands.bed holds the called ones), score = min(1000, "
                       "round(100 * -log10 best P))\n" +
                       provenanceComments(results.provenance);
    for (const IslandResult& island : results.candidates) {
        const bool called = std::ranges::any_of(results.islands, [&](const IslandResult& c) { return c.id == island.id; });
        text += island.record + '\t' + std::to_string(island.start) + '\t' + std::to_string(island.end) + '\t' +
                bedName(results, island) + "|score_" + std::to_string(island.evidence.score) +
                (called ? "|called" : "|not_called") + '\t' + std::to_string(bedScore(island.bestPValue)) + "\t.\n";
    }
    return text;
}

namespace {

bool isBedHeader(std::string_view line)
{
    return line.empty() || line.front() == '#' || line.starts_with("track") || line.starts_with("browser");
}

}  // namespace

std::vector<int> orderedAndMerged(const std::vector<int>& pairs)
{
    std::vector<std::pair<int, int>> islands;
    for (std::size_t i = 0; i + 1 < pairs.size(); i += 2) islands.emplace_back(pairs[i], pairs[i + 1]);
    std::ranges::sort(islands);
    std::vector<int> merged;
    for (const auto& [start, end] : islands) {
        if (!merged.empty() && start <= merged.back()) {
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
    int lineNumber = 0;
    for (const std::string_view line : splitTextLines(text, fileName).lines) {
        ++lineNumber;
        if (isBedHeader(line)) continue;
        const std::vector<std::string_view> fields = blankSeparatedFields(line);
        if (fields.empty()) continue;
        const auto fail = [&](const std::string& what) {
            return Failure(placeInFile(fileName, lineNumber) + ": " + what);
        };
        // A line starting with a number is a start TAB end line, unless it is
        // a BED line of a record named by a number ("1", as Ensembl names chromosomes).
        const char first = fields[0].front();
        const std::optional<std::size_t> meant = recordMeant(fields[0], names, titles);
        const bool namesARecord = fields.size() >= 3 && meant;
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
        const std::size_t at = numeric ? 0 : 1;
        std::int64_t start = 0, end = 0;
        const bool parsed = parseWholeField(fields[at], start) && parseWholeField(fields[at + 1], end);
        if (!parsed || start < 0 || end < start || end > sequence.writtenLength) {
            const std::string form = numeric ? "start TAB end line" : "BED line (record, start, end)";
            throw fail("not a " + form + " of record " + sequence.name + ": start " + std::string(fields[at]) +
                       " and end " + std::string(fields[at + 1]) + " must be whole numbers from 0 to " +
                       std::to_string(sequence.writtenLength) + ", the start not after the end");
        }
        integers[record].push_back(static_cast<int>(sequence.baseIndexAt(start)));
        integers[record].push_back(static_cast<int>(sequence.baseIndexAt(end)));
    }
    if (bed)  // BED lines come in any order and may overlap: order them and merge what overlaps
        for (std::vector<int>& pairs : integers) pairs = orderedAndMerged(pairs);
    std::vector<IslandList> islands;
    for (std::size_t record = 0; record < integers.size(); ++record) {
        const IslandIntegers read{integers[record], true};
        const int length = static_cast<int>(records[record].baseCount());
        if (const auto problem = islandListProblem(read, length))
            throw Failure(fileName + ": record " + records[record].name + ": " + *problem);
        islands.push_back(makeIslandList(integers[record], length));
    }
    return islands;
}

}  // namespace tarnevo
