/*
 * Builds barrnap's argument lists and chunk rule, and turns its GFF3 output into RnaGene records.
 * barrnapArguments scales the E-value cut-off to the letters in the batch, so the batch must
 * describe the same sequences as the FASTA file. parseBarrnap treats each line on its own, with no
 * state carried between lines: it yields a gene, one unexpected entry, or nothing.
 */
#include "evidence/barrnap.hpp"

#include <algorithm>
#include <cstdio>

namespace tarnevo {
namespace {

using namespace tool_text;

constexpr std::string_view tool = "barrnap";

int hexValue(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// A GFF3 value with its %XX escapes undone (a '%' not followed by two hex digits stays).
std::string percentDecoded(std::string_view value)
{
    std::string text;
    for (std::size_t i = 0; i < value.size(); ++i) {
        // "%2C" gives 2 * 16 + 12 = 44, a comma. Decoded text is not scanned again, so "%2541"
        // becomes "%41".
        if (value[i] == '%' && i + 2 < value.size() && hexValue(value[i + 1]) >= 0 && hexValue(value[i + 2]) >= 0) {
            text += static_cast<char>(hexValue(value[i + 1]) * 16 + hexValue(value[i + 2]));
            i += 2;
        } else {
            text += value[i];
        }
    }
    return text;
}

}  // namespace

ChunkRule barrnapChunks(std::int64_t chunk) { return {chunk, barrnapMargin, barrnapMargin, barrnapMinimumBases, true}; }

std::vector<std::string> barrnapArguments(const ToolBatch& batch, const std::vector<SequenceRecord>& records,
                                          int threads, const std::filesystem::path& fasta)
{
    std::vector<std::string> arguments{"barrnap", "--quiet", "--kingdom", "bac", "--threads",
                                       std::to_string(std::max(1, threads))};
    // The letters searched, and those the cut-off is meant for.
    std::int64_t letters = 0, ruled = 0;
    for (const BatchSequence& sequence : batch.sequences) {
        letters += sequence.end - sequence.start;
        // For a chunk the cut-off is meant for its whole record, otherwise for the longest
        // sequence in the batch.
        ruled = std::max(ruled, batch.chunk ? records[sequence.record].writtenLength : sequence.end - sequence.start);
    }
    // Equal for one whole record, which keeps barrnap's default, and for an empty batch, where
    // both are 0 and the division would fail. A chunk of 1,000,000 letters from a record of
    // 4,000,000 gets 2.5e-7; whole records of 1,000, 2,000 and 3,000 letters get 2e-6.
    if (letters != ruled) {
        char cutOff[32];
        // 17 significant digits carry a double exactly, and the longest such text fits the buffer.
        std::snprintf(cutOff, sizeof cutOff, "%.17g",
                      barrnapEvalue * static_cast<double>(letters) / static_cast<double>(ruled));
        arguments.insert(arguments.end(), {"--evalue", cutOff});
    }
    arguments.push_back(fasta.string());
    return arguments;
}

std::vector<std::string> barrnapVersionArguments() { return {"barrnap", "--version"}; }

ToolReport parseBarrnap(std::string_view gff3)
{
    ToolReport report;
    const auto lines = linesOf(gff3);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string_view line = lines[i];
        if (line.empty() || line.front() == '#') continue;
        auto unexpected = [&](std::string_view expected) {
            report.unexpected.push_back(unexpectedLine(tool, i + 1, line, expected));
        };
        const auto fields = split(line, '\t');
        if (fields.size() != 9) {
            unexpected("a GFF3 line of nine tab-separated columns");
            continue;
        }
        // Other feature types are passed over without a report, but only after the column count
        // has been checked.
        if (fields[2] != "rRNA") continue;
        const auto sequence = batchSequenceNumber(percentDecoded(fields[0]));
        std::int64_t first = 0, last = 0;
        // The checks form one chain, so a line with several problems is reported once, for the
        // first.
        if (!sequence) {
            unexpected("a feature on a sequence it was given");
        } else if (!readPosition(fields[3], first) || !readPosition(fields[4], last)) {
            unexpected("a feature with whole-number positions");
        } else if (last < first) {
            unexpected("a feature with start <= end");
        } else if (fields[6] != "+" && fields[6] != "-") {
            unexpected("a feature on + or -");
        } else {
            RnaGene gene;
            gene.kind = RnaKind::rRNA;
            // GFF3 counts from one with the end included: 101 to 220 becomes 100 to 220, 120
            // letters.
            gene.start = first - 1;
            gene.end = last;
            gene.strand = fields[6].front();
            // Split before decoding, so an escaped semicolon stays inside its value. If Name
            // occurs twice, the last one wins.
            for (const std::string_view attribute : split(fields[8], ';'))
                if (attribute.starts_with("Name=")) gene.product = percentDecoded(attribute.substr(5));
            if (gene.product.empty()) gene.product = "rRNA";
            report.genes.push_back({*sequence, std::move(gene)});
        }
    }
    return report;
}

}  // namespace tarnevo
