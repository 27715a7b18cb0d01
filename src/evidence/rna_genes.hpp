// Structural RNA genes found by the field's own tools: tRNA and tmRNA genes by
// aragorn (evidence/aragorn), rRNA genes by barrnap (evidence/barrnap). Both
// tools read a FASTA file of many sequences at once and write what they found
// on each; this header holds the gene type they share and the reading of
// their output lines that both parsers need.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "results/genome_results.hpp"

namespace tarnevo {

struct RnaGene {
    RnaKind kind = RnaKind::tRNA;
    std::int64_t start = 0;  // 0-based, included
    std::int64_t end = 0;    // excluded
    char strand = '+';       // '+' or '-'
    std::string product;     // "tRNA-Leu", "tmRNA", "16S_rRNA", "5S_rRNA", ...
    std::string anticodon;   // a tRNA's anticodon as aragorn writes it ("caa"); empty otherwise

    // The gene's 3' end: the last letter it covers on its own strand, as a
    // 0-based position. Islands integrate at the 3' end of a tRNA gene.
    std::int64_t threePrime() const { return strand == '+' ? end - 1 : start; }
};

// A gene as a tool reported it on the sequence numbered `sequence` of the file
// it was given, in that sequence's coordinates (0-based, end excluded) and as
// written: a partial gene at a sequence end may begin before 0 or end after
// the sequence's last letter.
struct ReportedGene {
    std::size_t sequence = 0;
    RnaGene gene;
};

// What one run of a tool said: its genes, and the lines of its output that
// were not what the tool writes, each already worded for the user (tool,
// line number, the line quoted). A line not understood costs that line only.
struct ToolReport {
    std::vector<ReportedGene> genes;
    std::vector<std::string> unexpected;
};

// The name a sequence is given in the FASTA file a tool reads ("s0", "s1",
// ...), and the number read back from it (none for any other name).
std::string batchSequenceName(std::size_t sequence);
std::optional<std::size_t> batchSequenceNumber(std::string_view name);

// The reading of tool output lines that the parsers share.
namespace tool_text {

// The lines of text, without their line ends ("\n" or "\r\n").
std::vector<std::string_view> linesOf(std::string_view text);
// A whole decimal integer, sign allowed; false for anything else ("nan", "", "12x").
bool readInteger(std::string_view text, std::int64_t& value);
// A position a tool may report: a whole number of at most 15 digits, sign allowed.
bool readPosition(std::string_view text, std::int64_t& value);
// text without blanks and tabs at either end.
std::string_view trimmed(std::string_view text);
std::vector<std::string_view> split(std::string_view text, char separator);
// "<tool> output line <n>: "<line>" is not <expected>; passed over", the line cut at 120 bytes.
std::string unexpectedLine(std::string_view tool, std::size_t number, std::string_view line,
                           std::string_view expected);

}  // namespace tool_text

}  // namespace tarnevo
