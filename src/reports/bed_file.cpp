/*
 * Turns the islands of a run into the text of BED files, as strings that the caller has to write.
 * Each text starts with checks on the results, goes on with "#" comment lines and ends with one
 * line per island, whose name and score columns come from bedName and bedScore. Whether the run
 * was refined settles, through finalPhase, which phase is final, and that picks the file name
 * given to the checks and the wording of the heading. Called islands are sorted here, while
 * candidates keep the order they come in.
 */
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
    // Without the cast, bytes above 0x7f would be negative where char is signed, count as below
    // 0x20 and turn the letters of UTF-8 names into blanks.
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

// Words are added in a fixed order, each behind '|', and those that do not apply are left out, so
// a reader must know a word by its form and not by its position.
std::string bedName(const GenomeResults& results, const IslandResult& island)
{
    if (!island.evidence.present) return island.id;
    const IslandEvidence& e = island.evidence;
    std::string name = island.id + "|" + e.confidence;
    if (results.transferRnaSearch == GeneSearch::off) {
        name += "|tRNA_not_searched";
    } else {
        // The left gene is named when its edge was placed or when there is no right gene;
        // otherwise the right one is. With genes on both sides and an unplaced left edge the right
        // gene wins, and with none on either side the result is empty and no word is added.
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
    // The share of scans that called the island: 3 of 4 gives "|support_0.75". The cast keeps the
    // division from being done in integers, which would give 0.
    if (e.scans > 1) name += "|support_" + formatFixed(static_cast<double>(e.scansCalling) / e.scans, 2);
    if (e.relativesGiven > 0)
        name += "|relatives_" + std::to_string(e.relativesWith) + "/" + std::to_string(e.relativesWithout) + "/" +
                std::to_string(e.relativesGiven);
    if (e.comparative) name += island.windows == 0 ? "|comparative_alone" : "|comparative";
    if (const ContigEdge edge = contigEdgeOf(results, island); edge != ContigEdge::none)
        name += "|" + std::string(contigEdgeWord(edge));
    // Cleaning the finished name covers every word taken from a tool at once; a blank or tab left
    // in it would shift the columns after it.
    return oneField(std::move(name));
}

int bedScore(double pValue)
{
    // For example p = 0.003 gives 100 * 2.5229, rounded to 252. The cap is applied while the value
    // is still a double, because casting a double beyond the int range is undefined.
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
    // Every record's name is checked, also that of a record without islands, and before any text
    // is built.
    for (const RecordResult& record : results.records) checkColumnName(record.name, file);
    checkIslands(results, file);
    std::vector<const IslandResult*> islands;
    for (const IslandResult& island : results.islands)
        if (island.phase == phase) islands.push_back(&island);
    // Only pointers are sorted, so the results stay as they are. Names compare as strings, which
    // puts "chr10" before "chr2"; this can differ from the record order that islands.gff3 follows.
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
    // The legend names only the words this run can produce, so a new word in bedName needs its
    // entry here under the same condition. The run's name goes through oneLine because a line end
    // in it would start a line without "#".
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
        // Start and end go out unchanged, since islands already count from 0 with the end
        // excluded, as BED does.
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
        // A candidate counts as called when some island in results.islands has the same id, so
        // both lists must share their ids; bounds are not compared.
        const bool called = std::ranges::any_of(results.islands, [&](const IslandResult& c) { return c.id == island.id; });
        text += island.record + '\t' + std::to_string(island.start) + '\t' + std::to_string(island.end) + '\t' +
                bedName(results, island) + "|score_" + std::to_string(island.evidence.score) +
                (called ? "|called" : "|not_called") + '\t' + std::to_string(bedScore(island.bestPValue)) + "\t.\n";
    }
    return text;
}

}  // namespace tarnevo
