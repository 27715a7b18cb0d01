/*
 * Turns the islands of a genome into GFF3 text: a version line, a sequence-region line for each
 * record, then a feature line for each island. islandsGff3Text checks the islands, sorts pointers
 * to them by record and position, and joins the columns. Record names and free attribute values
 * are percent-encoded on the way, so a tab, semicolon or line break inside them cannot split a
 * line.
 */
#include "formats/gff3_file.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string_view>
#include <tuple>
#include <vector>

#include "core/atomic_file.hpp"
#include "formats/result_text.hpp"

namespace tarnevo {

namespace {

void appendPercent(std::string& text, unsigned char byte)
{
    static constexpr char digits[] = "0123456789ABCDEF";
    text += '%';
    text += digits[byte >> 4];
    text += digits[byte & 0xf];
}

// The bytes a GFF3 seqid may hold as they are; a blank, a percent sign and any byte from 0x80 up
// are encoded instead.
bool seqidKeeps(unsigned char byte)
{
    if ((byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || (byte >= '0' && byte <= '9'))
        return true;
    return std::string_view(".:^*$@!+_?-|").find(static_cast<char>(byte)) != std::string_view::npos;
}

std::string attributesOf(const IslandResult& island)
{
    std::string text =
        "ID=" + escapeGffAttribute(island.id) + ";phase=" + std::string(phaseName(island.phase)) +
        ";windows=" + std::to_string(island.windows) + ";best_p=" + formatShortest(island.bestPValue) +
        ";gc=" + formatFixed(island.gcFraction, 4);
    if (!island.parentFirst.empty()) text += ";parent_first=" + escapeGffAttribute(island.parentFirst);
    return text;
}

// A P value that is not available is NaN and becomes the dot GFF3 uses for an empty column.
std::string scoreOf(double pValue)
{
    return std::isnan(pValue) ? "." : formatShortest(pValue);
}

}  // namespace

std::string escapeGffSeqid(std::string_view name)
{
    std::string text;
    for (std::size_t i = 0; i < name.size(); ++i) {
        const auto byte = static_cast<unsigned char>(name[i]);
        // A leading > would look like a FASTA header, so it is encoded in that place only: >a>b
        // becomes %3Ea>b.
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
        // Encodes control characters and those that structure the attribute column: a=b;c becomes
        // a%3Db%3Bc. Bytes from 0x80 up pass, so UTF-8 text stays as it is.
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
    std::string text = "##gff-version 3\n";
    for (const RecordResult& record : results.records)
        text +=
            "##sequence-region " + escapeGffSeqid(record.name) + " 1 " + std::to_string(record.length) + '\n';

    std::vector<std::pair<std::size_t, const IslandResult*>> islands;
    for (const IslandResult& island : results.islands)
        islands.emplace_back(recordIndex(results, island.record), &island);
    // Sorting on the record's index keeps the records in input order rather than in order of name.
    std::stable_sort(islands.begin(), islands.end(), [](const auto& a, const auto& b) {
        return std::tie(a.first, a.second->start, a.second->end, a.second->phase) <
               std::tie(b.first, b.second->start, b.second->end, b.second->phase);
    });
    for (const auto& [index, island] : islands) {
        // GFF3 counts from 1 and includes the end, so only the start shifts: 0 to 1000 is written
        // as 1 and 1000.
        text += escapeGffSeqid(island->record) + "\ttarnevo\tgenomic_island\t" +
                std::to_string(island->start + 1) + '\t' + std::to_string(island->end) + '\t' +
                scoreOf(island->bestPValue) + "\t.\t.\t" + attributesOf(*island) + '\n';
    }
    return text;
}

void writeIslandsGff3(const GenomeResults& results, const std::filesystem::path& file)
{
    writeFileAtomically(file, islandsGff3Text(results));
}

}  // namespace tarnevo
