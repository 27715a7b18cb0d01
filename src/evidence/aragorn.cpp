/*
 * Builds aragorn's argument lists and chunk rule, and turns its batch output into RnaGene records.
 * parseAragorn walks the output line by line and carries one piece of state, the sequence named by
 * the latest title; readGeneLine takes each gene line apart, and the gene is filed under that
 * sequence. A title or gene line that cannot be used becomes an entry in the report's unexpected
 * list, and reading goes on.
 */
#include "evidence/aragorn.hpp"

#include <optional>

namespace tarnevo {
namespace {

using namespace tool_text;

constexpr std::string_view tool = "aragorn";

// A gene line's fields, or what it lacks.
struct GeneLine {
    std::optional<RnaGene> gene;
    // Set only when gene is empty: what was expected, in the wording unexpectedLine takes. It
    // views a string literal, so it outlives readGeneLine.
    std::string_view problem;
};

GeneLine readGeneLine(std::string_view rest)
{
    const bool tmRna = rest.starts_with("tmRNA");
    // Without a '[' open is npos, and searches starting there give npos too. Ruling out comma >
    // close keeps the length close - comma - 1 below from wrapping round.
    const std::size_t open = rest.find('[');
    const std::size_t comma = rest.find(',', open);
    const std::size_t close = rest.find(']', open);
    if (open == std::string_view::npos || comma == std::string_view::npos || close == std::string_view::npos ||
        comma > close)
        return {std::nullopt, "an aragorn gene line (number, product, [start,end])"};
    RnaGene gene;
    gene.kind = tmRna ? RnaKind::tmRNA : RnaKind::tRNA;
    gene.product = std::string(tmRna ? std::string_view("tmRNA") : rest.substr(0, rest.find_first_of(" \t")));
    gene.strand = open > 0 && rest[open - 1] == 'c' ? '-' : '+';
    std::int64_t first = 0, last = 0;
    if (!readPosition(rest.substr(open + 1, comma - open - 1), first) ||
        !readPosition(rest.substr(comma + 1, close - comma - 1), last))
        return {std::nullopt, "a gene with whole-number positions [start,end]"};
    if (last < first) return {std::nullopt, "a gene on a linear sequence (start <= end; run aragorn with -l)"};
    // One-based inclusive positions become zero-based half-open ones: [11,85] gives 10 to 85, 75
    // letters.
    gene.start = first - 1;
    gene.end = last;
    if (!tmRna) {
        // Searched from the ']' on, so parentheses earlier in the line are not taken for the
        // anticodon.
        const std::size_t codonOpen = rest.find('(', close);
        const std::size_t codonClose = rest.find(')', codonOpen);
        if (codonOpen == std::string_view::npos || codonClose == std::string_view::npos)
            return {std::nullopt, "a tRNA line with its anticodon in parentheses"};
        gene.anticodon = std::string(rest.substr(codonOpen + 1, codonClose - codonOpen - 1));
    }
    return {std::move(gene), {}};
}

}  // namespace

ChunkRule aragornChunks(std::int64_t chunk) { return {chunk, 0, aragornOverlap, 1, false}; }

std::vector<std::string> aragornArguments(const std::filesystem::path& fasta)
{
    // With -l a gene has start <= end, which readGeneLine insists on.
    return {"aragorn", "-t", "-m", "-gcbact", "-l", "-w", fasta.string()};
}

std::vector<std::string> aragornVersionArguments() { return {"aragorn", "-h"}; }

ToolReport parseAragorn(std::string_view output)
{
    ToolReport report;
    std::optional<std::size_t> sequence;
    const auto lines = linesOf(output);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string_view line = trimmed(lines[i]);
        if (line.starts_with('>')) {
            const std::string_view name = line.substr(1, line.find_first_of(" \t") - 1);
            // An unrecognised title empties sequence, so genes under it are reported and not
            // credited to the sequence before.
            sequence = batchSequenceNumber(name);
            if (!sequence && name != "end")
                report.unexpected.push_back(unexpectedLine(tool, i + 1, lines[i], "the title of a sequence it was given"));
            continue;
        }
        // A gene line: its number, then the product.
        const std::size_t numberEnd = line.find_first_of(" \t");
        std::int64_t number = 0;
        if (numberEnd == std::string_view::npos || !readInteger(line.substr(0, numberEnd), number)) continue;
        const std::string_view rest = trimmed(line.substr(numberEnd));
        if (!rest.starts_with("tmRNA") && !rest.starts_with("tRNA-")) continue;  // "82 genes found" and the like
        GeneLine read = readGeneLine(rest);
        // A line with a problem of its own keeps that message; this one is for well-formed genes
        // without a sequence.
        if (read.gene && !sequence) read = {std::nullopt, "a gene line after the title of its sequence"};
        if (!read.gene) {
            report.unexpected.push_back(unexpectedLine(tool, i + 1, lines[i], read.problem));
            continue;
        }
        report.genes.push_back({*sequence, std::move(*read.gene)});
    }
    return report;
}

}  // namespace tarnevo
