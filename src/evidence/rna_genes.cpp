/*
 * Turns the text output of two gene finders into one common gene record, working on views into the
 * caller's text and copying only what a gene keeps. Both parsers cut the text into lines, pass
 * over those that are not genes, and check every number in full before using it. A gene line that
 * cannot be read throws with its line number, so a caller gets either the whole list or a failure,
 * not a partial list.
 */
#include "evidence/rna_genes.hpp"

#include <charconv>

#include "core/failure.hpp"

namespace tarnevo {
namespace {

// The views point into text, which must outlive them. A last line without a line end is kept,
// while a final line end adds no empty line; blank lines inside stay, so index + 1 is the true
// line number.
std::vector<std::string_view> linesOf(std::string_view text)
{
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.push_back(line);
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    return lines;
}

// The whole field must be the number: "12x", an empty field, a leading blank or plus sign, and a
// value too large for 64 bits all give false.
bool readInteger(std::string_view text, std::int64_t& value)
{
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size();
}

std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

// Empty fields are kept, so n separators give n + 1 fields and column positions hold even when a
// column is blank.
std::vector<std::string_view> split(std::string_view text, char separator)
{
    std::vector<std::string_view> fields;
    for (;;) {
        const std::size_t end = text.find(separator);
        fields.push_back(text.substr(0, end));
        if (end == std::string_view::npos) return fields;
        text.remove_prefix(end + 1);
    }
}

// The quoted line is cut to 120 characters to keep the message short when the output is not what
// was expected.
Failure badLine(std::string_view tool, std::size_t number, std::string_view line, std::string_view expected)
{
    return Failure(std::string(tool) + " output line " + std::to_string(number) + ": \"" +
                   std::string(line.substr(0, 120)) + "\" is not " + std::string(expected));
}

}  // namespace

std::string_view rnaKindName(RnaKind kind)
{
    switch (kind) {
    case RnaKind::tRNA: return "tRNA";
    case RnaKind::tmRNA: return "tmRNA";
    case RnaKind::rRNA: return "rRNA";
    }
    return "rRNA";
}

std::vector<RnaGene> parseAragorn(std::string_view output)
{
    std::vector<RnaGene> genes;
    const auto lines = linesOf(output);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string_view line = trimmed(lines[i]);
        // A gene line: its number, then the product.
        const std::size_t numberEnd = line.find_first_of(" \t");
        std::int64_t number = 0;
        // Titles and other text without a leading number end here; a count line passes this test
        // and is dropped by the product test below.
        if (numberEnd == std::string_view::npos || !readInteger(line.substr(0, numberEnd), number)) continue;
        const std::string_view rest = trimmed(line.substr(numberEnd));
        const bool tmRna = rest.starts_with("tmRNA");
        if (!tmRna && !rest.starts_with("tRNA-")) continue;  // "82 genes found" and the like
        const char* expected = "an aragorn gene line (number, product, [start,end])";
        const std::size_t open = rest.find('[');
        const std::size_t comma = rest.find(',', open);
        // A search starting at npos finds nothing, so a missing bracket carries through to the
        // single check below.
        const std::size_t close = rest.find(']', open);
        if (open == std::string_view::npos || comma == std::string_view::npos || close == std::string_view::npos ||
            comma > close)
            throw badLine("aragorn", i + 1, lines[i], expected);
        RnaGene gene;
        gene.kind = tmRna ? RnaKind::tmRNA : RnaKind::tRNA;
        gene.product = std::string(tmRna ? std::string_view("tmRNA") : rest.substr(0, rest.find_first_of(" \t")));
        // A 'c' directly before the bracket marks the complementary strand: "c[100,175]" is '-',
        // "[100,175]" is '+'.
        gene.strand = open > 0 && rest[open - 1] == 'c' ? '-' : '+';
        std::int64_t first = 0, last = 0;
        if (!readInteger(rest.substr(open + 1, comma - open - 1), first) ||
            !readInteger(rest.substr(comma + 1, close - comma - 1), last) || first < 1 || last < first)
            throw badLine("aragorn", i + 1, lines[i], "a gene on a linear sequence ([start,end], 1 <= start <= end)");
        // Positions in the output count from 1 with the end included, so only the start moves:
        // [100,175] becomes 99 to 175, still 76 letters.
        gene.start = first - 1;
        gene.end = last;
        if (!tmRna) {
            // The search begins after the coordinates, so a parenthesis earlier in the line cannot
            // be taken for the anticodon.
            const std::size_t codonOpen = rest.find('(', close);
            const std::size_t codonClose = rest.find(')', codonOpen);
            if (codonOpen == std::string_view::npos || codonClose == std::string_view::npos)
                throw badLine("aragorn", i + 1, lines[i], "a tRNA line with its anticodon in parentheses");
            gene.anticodon = std::string(rest.substr(codonOpen + 1, codonClose - codonOpen - 1));
        }
        genes.push_back(std::move(gene));
    }
    return genes;
}

std::vector<RnaGene> parseBarrnap(std::string_view gff3)
{
    std::vector<RnaGene> genes;
    const auto lines = linesOf(gff3);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string_view line = lines[i];
        if (line.empty() || line.front() == '#') continue;
        const auto fields = split(line, '\t');
        // This check must precede the indexing below, which reads up to fields[8].
        if (fields.size() != 9) throw badLine("barrnap", i + 1, line, "a GFF3 line of nine tab-separated columns");
        if (fields[2] != "rRNA") continue;
        RnaGene gene;
        gene.kind = RnaKind::rRNA;
        std::int64_t first = 0, last = 0;
        if (!readInteger(fields[3], first) || !readInteger(fields[4], last) || first < 1 || last < first)
            throw badLine("barrnap", i + 1, line, "a feature with 1 <= start <= end");
        if (fields[6] != "+" && fields[6] != "-") throw badLine("barrnap", i + 1, line, "a feature on + or -");
        gene.start = first - 1;
        gene.end = last;
        gene.strand = fields[6].front();
        // The attribute is taken as written, without decoding escapes; if Name occurs twice, the
        // last one stands.
        for (const std::string_view attribute : split(fields[8], ';'))
            if (attribute.starts_with("Name=")) gene.product = std::string(attribute.substr(5));
        // A missing or empty Name still leaves the gene with a usable product.
        if (gene.product.empty()) gene.product = "rRNA";
        genes.push_back(std::move(gene));
    }
    return genes;
}

}  // namespace tarnevo
