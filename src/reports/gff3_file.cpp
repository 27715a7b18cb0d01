/*
 * Writes the islands of both phases, the RNA genes and the mobility genes of a genome as one GFF3
 * text. islandsGff3Text puts the comment lines first, sorts the islands by record and start, and
 * merges the two gene lists in between them with cursors that only move forward. The helpers above
 * it build the attribute column: those that extend an island's attributes begin each piece with
 * ';', so their results can simply be joined. Positions are held from 0 with the end excluded, so
 * only starts get 1 added when written. Text that could break a column or an attribute passes
 * through the two escape functions.
 */
#include "reports/gff3_file.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <string_view>
#include <tuple>
#include <vector>

#include "reports/result_text.hpp"

namespace tarnevo {

namespace {

// Writes the high four bits, then the low four, as hexadecimal digits: a comma, 0x2C, becomes
// "%2C". The byte has to be unsigned, as a negative one would index outside the digits.
void appendPercent(std::string& text, unsigned char byte)
{
    static constexpr char digits[] = "0123456789ABCDEF";
    text += '%';
    text += digits[byte >> 4];
    text += digits[byte & 0xf];
}

// The ranges are spelled out instead of using isalnum, whose answer depends on the locale.
bool seqidKeeps(unsigned char byte)
{
    if ((byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || (byte >= '0' && byte <= '9'))
        return true;
    return std::string_view(".:^*$@!+_?-|").find(static_cast<char>(byte)) != std::string_view::npos;
}

// Ends without a ';' so that evidenceAttributesOf, which begins with one, can follow directly.
std::string attributesOf(const IslandResult& island)
{
    std::string text =
        "ID=" + escapeGffAttribute(island.id) + ";phase=" + std::string(phaseName(island.phase)) +
        ";windows=" + std::to_string(island.windows) + ";best_p=" + formatShortest(island.bestPValue) +
        ";gc=" + formatFixed(island.gcFraction, 4);
    if (!island.parentFirst.empty()) text += ";parent_first=" + escapeGffAttribute(island.parentFirst);
    return text;
}

// Keeps apart a gene that was looked for and not found, "none", and a search that was not made,
// "not searched". The blank in the latter may stand, as GFF3 allows blanks in attribute values.
std::string geneAttribute(const GenomeResults& results, const std::string& gene)
{
    if (results.transferRnaSearch == GeneSearch::off) return "not searched";
    return gene.empty() ? "none" : escapeGffAttribute(gene);
}

// An edge that was not placed is "composition" whatever the repeat says; repeatAtGene only chooses
// between the two kinds of placed edge.
std::string edgeAttribute(bool placed, bool repeatAtGene)
{
    return !placed ? "composition" : repeatAtGene ? "attachment_site" : "tRNA_3prime_end";
}

// A comma-separated list as a GFF3 attribute of several values: each value
// escaped, the commas between them kept.
std::string escapedList(std::string_view list)
{
    std::string text;
    // Escaping the list in one go would turn its commas into "%2C" and make it a single value. The
    // last value, after which no comma is found, ends the loop. An empty list would give an empty
    // text, so callers test for it and write "none" themselves.
    for (std::size_t at = 0;;) {
        const std::size_t comma = list.find(',', at);
        text += escapeGffAttribute(list.substr(at, comma == std::string_view::npos ? std::string_view::npos : comma - at));
        if (comma == std::string_view::npos) return text;
        text += ',';
        at = comma + 1;
    }
}

// The mobility genes of an island: inside, in its flanks, their families, and
// the nearest integrase to an edge.
std::string mobilityAttributesOf(const GenomeResults& results, const IslandEvidence& e)
{
    if (!results.mobilityAsked) return "";
    if (results.mobilitySearch == GeneSearch::off) return ";mobility_genes=not searched";
    // A negative integraseEdgeDistance means there is no distance to give and is written as
    // "none"; 0 is a real distance and stays a number.
    return ";mobility_genes=" + std::to_string(e.mobilityInside) +
           ";mobility_flank_genes=" + std::to_string(e.mobilityFlanks) + ";mobility_families=" +
           (e.mobilityFamilies.empty() ? std::string("none") : escapedList(e.mobilityFamilies)) +
           ";integrase_at_edge=" + (e.integraseAtEdge ? "yes" : "no") + ";integrase_edge_distance=" +
           (e.integraseEdgeDistance < 0 ? std::string("none") : std::to_string(e.integraseEdgeDistance));
}

// Numbers separated by ',' (a GFF3 list), or "none".
std::string numberList(const std::vector<int>& numbers)
{
    if (numbers.empty()) return "none";
    std::string text;
    for (const int number : numbers) text += (text.empty() ? "" : ",") + std::to_string(number);
    return text;
}

// The evidence of an island (IslandEvidence) as attributes.
std::string evidenceAttributesOf(const GenomeResults& results, const IslandResult& island)
{
    const IslandEvidence& e = island.evidence;
    std::string text = ";confidence=" + e.confidence + (e.scored ? ";island_score=" + std::to_string(e.score) : "") +
                       ";compositional_start=" +
                       std::to_string(e.compositionalStart + 1) + ";compositional_end=" +
                       std::to_string(e.compositionalEnd) + ";left_edge=" + edgeAttribute(e.leftPlaced, e.repeatAtGene) +
                       ";right_edge=" + edgeAttribute(e.rightPlaced, e.repeatAtGene) +
                       ";left_gene=" + geneAttribute(results, e.leftGene) +
                       ";right_gene=" + geneAttribute(results, e.rightGene);
    if (e.repeat.empty()) {
        text += ";repeat=none";
    } else {
        // Both copies have the same length, so one length gives both ranges: 20 letters from the
        // 0-based start 999 are written as 1000-1019.
        const auto length = static_cast<std::int64_t>(e.repeat.size());
        text += ";repeat=" + e.repeat + ";repeat_length=" + std::to_string(length) + ";repeat_left=" +
                std::to_string(e.repeatLeftStart + 1) + "-" + std::to_string(e.repeatLeftStart + length) +
                ";repeat_right=" + std::to_string(e.repeatRightStart + 1) + "-" +
                std::to_string(e.repeatRightStart + length) + ";repeat_chance=" + formatShortest(e.repeatChance) +
                ";repeat_at_gene=" + (e.repeatAtGene ? "yes" : "no");
    }
    if (results.ribosomalRnaSearch == GeneSearch::off)
        text += ";rrna=not searched";
    else
        text += ";rrna=" + (e.rrna.empty() ? std::string("none") : escapedList(e.rrna)) +
                ";rrna_letters=" + std::to_string(e.rrnaLetters);
    text += mobilityAttributesOf(results, e);
    // The divisor is at least 1, so an island with no scans recorded does not divide by zero.
    // Support is written for every island with evidence, whereas bedName gives it only for more
    // than one scan.
    text += ";gc_deviation=" + formatFixed(e.gcDeviation, 4) + ";support=" +
            formatFixed(static_cast<double>(e.scansCalling) / std::max(1, e.scans), 2) +
            ";scans=" + std::to_string(e.scans) + ";pieces=" + std::to_string(e.pieces);
    const ContigEdge edge = contigEdgeOf(results, island);
    text += ";contig_edge=" + std::string(edge == ContigEdge::none ? "no" : edge == ContigEdge::end ? "end" : "whole");
    // Left out altogether when no relatives were given, so that a missing attribute differs from a
    // count of 0. "alone" marks a comparative island with no windows of its own.
    if (e.relativesGiven > 0)
        text += ";relatives_carrying=" + numberList(e.relativesCarrying) +
                ";relatives_with=" + std::to_string(e.relativesWith) + ";relatives_without=" +
                std::to_string(e.relativesWithout) + ";relatives_given=" + std::to_string(e.relativesGiven) +
                ";relatives_aligned=" + formatFixed(e.relativesAligned, 2) + ";comparative=" +
                (!e.comparative ? "no" : island.windows == 0 ? "alone" : "yes");
    return text;
}

// SO names of the gene kinds: tRNA SO:0000253, tmRNA SO:0000584, rRNA SO:0000252.
std::string geneLine(const RnaGeneResult& gene, int number)
{
    // The source column names the tool by the kind of gene: barrnap for rRNA, aragorn for the
    // other kinds.
    const std::string source = gene.kind == RnaKind::rRNA ? "barrnap" : "aragorn";
    const std::string kind(rnaKindName(gene.kind));
    std::string attributes = "ID=" + kind + "_" + std::to_string(number) + ";Name=" +
                             escapeGffAttribute(gene.product);
    if (!gene.anticodon.empty()) attributes += ";anticodon=" + escapeGffAttribute(gene.anticodon);
    return escapeGffSeqid(gene.record) + '\t' + source + '\t' + kind + '\t' + std::to_string(gene.start + 1) +
           '\t' + std::to_string(gene.end) + "\t.\t" + gene.strand + "\t.\t" + attributes + '\n';
}

// A mobility gene: a CDS (SO:0000316) predicted by prodigal, its family from hmmsearch.
std::string mobilityGeneLine(const MobilityGeneResult& gene, int number)
{
    std::string attributes = "ID=mobility_" + std::to_string(number) + ";Name=" + escapeGffAttribute(gene.family) +
                             ";family=" + escapeGffAttribute(gene.family);
    // HMMER writes "-" where a profile has no accession, and that must not become a database
    // reference.
    if (gene.accession != "-") attributes += ";Dbxref=Pfam:" + escapeGffAttribute(gene.accession);
    attributes += std::string(";integrase=") + (gene.integrase ? "yes" : "no");
    if (gene.partial) attributes += ";partial=true";
    // The 0 before the attributes is the phase column, which GFF3 requires for a CDS; the other
    // features here leave it as ".".
    return escapeGffSeqid(gene.record) + "\tprodigal\tCDS\t" + std::to_string(gene.start + 1) + '\t' +
           std::to_string(gene.end) + '\t' + formatFixed(gene.score, 1) + '\t' + gene.strand + "\t0\t" + attributes +
           '\n';
}

// Where the RNA genes listed were searched, when not over the whole genome:
// a line for each tool that searched, each stretch as SEQID:START-END
// (1-based, end included).
std::string rnaSearchedComments(const GenomeResults& results)
{
    if (!results.rnaSearchedNearIslands) return "";
    std::string text;
    // The tuples hold pointers to the stretches so that the lists are not copied. A tool that was
    // off gets no line, while one that searched but had no stretches gets "none".
    for (const auto& [search, stretches, name] :
         {std::tuple{results.transferRnaSearch, &results.transferRnaSearched, "trna"},
          std::tuple{results.ribosomalRnaSearch, &results.ribosomalRnaSearched, "rrna"}}) {
        if (search == GeneSearch::off) continue;
        text += std::string("#!") + name + "-searched near-islands";
        if (stretches->empty()) text += " none";
        // A record name may itself hold ':', which escapeGffSeqid keeps, so a reader has to split
        // each stretch at its last colon.
        for (const RecordStretch& stretch : *stretches)
            text += ' ' + escapeGffSeqid(stretch.record) + ':' + std::to_string(stretch.start + 1) + '-' +
                    std::to_string(stretch.end);
        text += '\n';
    }
    return text;
}

std::string scoreOf(double pValue)
{
    // GFF3 writes an undefined score as ".", so a P-value that is not a number does not reach the
    // column as text.
    return std::isnan(pValue) ? "." : formatShortest(pValue);
}

}  // namespace

// '%' is not among the bytes kept, so it is escaped too and the name can be decoded without doubt:
// "chr 1" becomes "chr%201" and "a%b" becomes "a%25b".
std::string escapeGffSeqid(std::string_view name)
{
    std::string text;
    for (std::size_t i = 0; i < name.size(); ++i) {
        const auto byte = static_cast<unsigned char>(name[i]);
        if (seqidKeeps(byte) && !(i == 0 && byte == '>'))
            text += static_cast<char>(byte);
        else
            appendPercent(text, byte);
    }
    return text;
}

std::string escapeGffAttribute(std::string_view value)
{
    std::string text;
    for (char c : value) {
        const auto byte = static_cast<unsigned char>(c);
        // Blanks and bytes above 0x7f pass unchanged, so UTF-8 text stays readable; "a;b" becomes
        // "a%3Bb", as a bare ';' would end the attribute.
        if (byte < 0x20 || byte == 0x7f || std::string_view(";=&,%").find(c) != std::string_view::npos)
            appendPercent(text, byte);
        else
            text += c;
    }
    return text;
}

std::string islandsGff3Text(const GenomeResults& results)
{
    checkIslands(results, "islands.gff3");
    // The version line has to be the first line of a GFF3 file, so other comments can only go
    // after it.
    std::string text = "##gff-version 3\n" + provenanceComments(results.provenance) + rnaSearchedComments(results);
    for (const RecordResult& record : results.records)
        text +=
            "##sequence-region " + escapeGffSeqid(record.name) + " 1 " + std::to_string(record.length) + '\n';

    std::vector<std::pair<std::size_t, const IslandResult*>> islands;
    for (const IslandResult& island : results.islands)
        islands.emplace_back(recordIndex(results, island.record), &island);
    // The pairs carry the record's index, so records follow the genome's order and not their
    // names. Phase is compared last and orders two islands with the same bounds, which can occur
    // as both phases share this file.
    std::stable_sort(islands.begin(), islands.end(), [](const auto& a, const auto& b) {
        return std::tie(a.first, a.second->start, a.second->end, a.second->phase) <
               std::tie(b.first, b.second->start, b.second->end, b.second->phase);
    });
    // The genes go among the islands, each record's lines ordered by start.
    std::map<std::string, int> numbers;
    // The next unwritten entry of each gene list. Only that entry is ever looked at, so both lists
    // must come ordered by record and then start; an entry out of order would hold back those
    // behind it.
    std::size_t gene = 0;
    std::size_t mobility = 0;
    // The comparison of starts is strict: a gene that starts exactly where an island does is not
    // before it and is written after the island's line.
    auto before = [&](const auto& next, std::size_t record, std::int64_t start) {
        const std::size_t at = recordIndex(results, next.record);
        return at < record || (at == record && next.start < start);
    };
    auto genesBefore = [&](std::size_t record, std::int64_t start) {
        for (;;) {
            const bool rna = gene < results.genes.size() && before(results.genes[gene], record, start);
            const bool mobile =
                mobility < results.mobilityGenes.size() && before(results.mobilityGenes[mobility], record, start);
            if (!rna && !mobile) break;
            // Of the two kinds, the one that starts first.
            if (rna && (!mobile || !before(results.mobilityGenes[mobility],
                                           recordIndex(results, results.genes[gene].record),
                                           results.genes[gene].start + 1))) {
                // Reached only when the next mobility gene starts after this gene. The start + 1
                // in the test makes a tie go the other way: with both at 100, 100 < 101 holds and
                // the mobility gene is written first. Numbers count per kind over the whole genome
                // in the order written, from 1, which keeps the IDs of a kind distinct.
                text += geneLine(results.genes[gene], ++numbers[std::string(rnaKindName(results.genes[gene].kind))]);
                ++gene;
            } else {
                text += mobilityGeneLine(results.mobilityGenes[mobility], ++numbers["mobility"]);
                ++mobility;
            }
        }
    };
    for (const auto& [index, island] : islands) {
        genesBefore(index, island->start);
        text += escapeGffSeqid(island->record) + "\ttarnevo\tgenomic_island\t" +
                std::to_string(island->start + 1) + '\t' + std::to_string(island->end) + '\t' +
                scoreOf(island->bestPValue) + "\t.\t.\t" + attributesOf(*island) +
                (island->evidence.present ? evidenceAttributesOf(results, *island) : std::string()) + '\n';
    }
    // The index one past the last record puts all genes still waiting before it, so those after
    // the last island, or in a run without islands, are written too.
    genesBefore(results.records.size(), 0);
    return text;
}

}  // namespace tarnevo
