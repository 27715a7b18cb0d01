/*
 * Runs prodigal as a child process and turns its protein file into genes with letter positions.
 * The path for one genome is trainingSample, then trainProdigal, whose file is passed to each
 * predictGenes call; without that file prodigal runs in its meta mode. A long stretch is first cut
 * by geneChunks, and keptGenes then shifts the genes of each chunk to record positions and drops
 * those another chunk owns. The functions share no state and hand problems up as a Failure.
 */
#include "evidence/prodigal.hpp"

#include <algorithm>

#include "core/failure.hpp"
#include "core/owned_file.hpp"
#include "core/text_lines.hpp"
#include "evidence/child_process.hpp"
#include "evidence/fasta_text.hpp"

namespace tarnevo {
namespace {

// prodigal writes its genes and proteins to files; on standard output and
// error only a few lines at most.
constexpr std::size_t outputLimit = 1u << 20;

std::int64_t number(std::string_view text, std::size_t line)
{
    std::int64_t value = 0;
    if (!parseWholeField(text, value))
        throw Failure(placeInFile("prodigal proteins", static_cast<long long>(line)) + ": \"" + std::string(text) +
                      "\" is not a whole number");
    return value;
}

std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\r')) text.remove_suffix(1);
    return text;
}

// ">NAME # START # END # STRAND # ID=..;partial=XY;..."
PredictedGene geneOfHeader(std::string_view header, std::size_t line)
{
    std::vector<std::string_view> fields;
    // The separator is three characters long, hence the step of 3, and the last field takes the
    // rest of the header. "c_1 # 3 # 98 # 1 # ID=1_1;partial=00" gives five fields.
    for (std::size_t at = 0;;) {
        const std::size_t next = header.find(" # ", at);
        fields.push_back(header.substr(at, next == std::string_view::npos ? next : next - at));
        if (next == std::string_view::npos) break;
        at = next + 3;
    }
    // Builds the Failure without throwing it, so each check below reads as one line; the header is
    // quoted up to 200 characters to keep the message short.
    const auto bad = [&](const std::string& what) {
        return Failure(placeInFile("prodigal proteins", static_cast<long long>(line)) + ": " + what + " in \"" +
                       std::string(header.substr(0, 200)) + "\"");
    };
    if (fields.size() != 5) throw bad("expected NAME # START # END # STRAND # ATTRIBUTES");
    PredictedGene gene;
    // From 1-based inclusive to 0-based with the end excluded, so only the start shifts: 3 to 98
    // becomes [2, 98), which is 96 letters.
    gene.start = number(trimmed(fields[1]), line) - 1;
    gene.end = number(trimmed(fields[2]), line);
    if (gene.start < 0 || gene.end <= gene.start) throw bad("bad coordinates");
    const std::string_view strand = trimmed(fields[3]);
    if (strand != "1" && strand != "-1") throw bad("strand must be 1 or -1");
    gene.strand = strand == "1" ? '+' : '-';
    const std::size_t partial = fields[4].find("partial=");
    // "partial=" is 8 characters and its two flags make 10; the length is checked first so that
    // both flags can be read below.
    if (partial == std::string_view::npos || fields[4].size() < partial + 10) throw bad("no partial=XY");
    const std::string_view flags = fields[4].substr(partial + 8, 2);
    if ((flags[0] != '0' && flags[0] != '1') || (flags[1] != '0' && flags[1] != '1')) throw bad("bad partial=");
    gene.openLeft = flags[0] == '1';
    gene.openRight = flags[1] == '1';
    return gene;
}

std::string fastaOfPieces(const std::vector<std::string_view>& pieces)
{
    std::string text;
    for (std::size_t i = 0; i < pieces.size(); ++i) appendFasta(text, "piece" + std::to_string(i + 1), pieces[i]);
    return text;
}

}  // namespace

std::vector<PredictedGene> parseProdigalProteins(std::string_view proteins)
{
    std::vector<PredictedGene> genes;
    std::size_t lineNumber = 0;
    for (const std::string_view line : splitTextLines(proteins, "prodigal proteins").lines) {
        // Counted before any line is skipped, so that a Failure names the true line of the file.
        ++lineNumber;
        if (line.starts_with('>')) {
            genes.push_back(geneOfHeader(line.substr(1), lineNumber));
            continue;
        }
        const std::string_view residues = trimmed(line);
        if (residues.empty()) continue;
        if (genes.empty())
            throw Failure(placeInFile("prodigal proteins", static_cast<long long>(lineNumber)) +
                          ": amino acids before the first header");
        genes.back().protein += residues;
    }
    // Done once the lines of each protein are joined, because only then is the end known; a '*'
    // inside a protein stays.
    for (PredictedGene& gene : genes)
        while (!gene.protein.empty() && gene.protein.back() == '*') gene.protein.pop_back();
    return genes;
}

// The pieces are views into the records' letters, not copies, so those letters must outlive the
// sample.
std::vector<std::string_view> trainingSample(const std::vector<std::string_view>& records, std::int64_t limit,
                                             std::int64_t pieceLength)
{
    std::int64_t total = 0;
    for (const std::string_view record : records) total += static_cast<std::int64_t>(record.size());
    if (total <= limit) {
        std::vector<std::string_view> all;
        for (const std::string_view record : records)
            if (!record.empty()) all.push_back(record);
        return all;
    }
    // Pieces start at evenly spaced positions of the records laid end to end.
    const std::int64_t pieces = std::max<std::int64_t>(1, limit / std::max<std::int64_t>(1, pieceLength));
    std::vector<std::string_view> sample;
    std::size_t record = 0;
    std::int64_t recordStart = 0;
    for (std::int64_t p = 0; p < pieces; ++p) {
        // With 1000 letters, a limit of 300 and pieces of 100, three pieces start at 0, 333 and
        // 666.
        const std::int64_t at = p * total / pieces;
        // The positions never go down, so one pass over the records serves all pieces. As p is
        // below pieces, the position stays below total and the walk ends inside a record; empty
        // records are stepped over.
        while (recordStart + static_cast<std::int64_t>(records[record].size()) <= at) {
            recordStart += static_cast<std::int64_t>(records[record].size());
            ++record;
        }
        const auto offset = static_cast<std::size_t>(at - recordStart);
        // substr stops at the end of the record, so a piece that starts near it comes out shorter
        // instead of running into the next record.
        sample.push_back(records[record].substr(offset, static_cast<std::size_t>(pieceLength)));
    }
    return sample;
}

void trainProdigal(const std::filesystem::path& program, const std::vector<std::string_view>& pieces,
                   const std::filesystem::path& trainingFile, const ToolBounds& bounds)
{
    const TemporaryFile sample(".fa");
    sample.write(fastaOfPieces(pieces));
    runProgram(program, {"prodigal", "-q", "-p", "single", "-i", sample.path().string(), "-t", trainingFile.string()},
               outputLimit, 4096, bounds);
}

std::vector<PredictedGene> predictGenes(const std::filesystem::path& program,
                                        const std::optional<std::filesystem::path>& trainingFile,
                                        std::string_view letters, const ToolBounds& bounds)
{
    const TemporaryFile sequence(".fa");
    const TemporaryFile proteins(".faa");
    std::string text;
    appendFasta(text, "chunk", letters);
    sequence.write(text);
    // The usual gene output goes to /dev/null because the protein headers already carry the
    // coordinates, strand and partial flags.
    std::vector<std::string> arguments{"prodigal", "-q", "-i", sequence.path().string(), "-a",
                                       proteins.path().string(), "-o", "/dev/null"};
    if (trainingFile)
        arguments.insert(arguments.end(), {"-p", "single", "-t", trainingFile->string()});
    else
        arguments.insert(arguments.end(), {"-p", "meta"});
    runProgram(program, arguments, outputLimit, 4096, bounds);
    const std::optional<std::string> written = readInputFile(proteins.path());
    if (!written) throw Failure(program.string() + " wrote no protein file " + proteins.path().string());
    return parseProdigalProteins(*written);
}

std::vector<GeneChunk> geneChunks(std::int64_t stretchStart, std::int64_t stretchEnd, std::int64_t recordLength,
                                  std::int64_t chunkLength, std::int64_t margin)
{
    std::vector<GeneChunk> chunks;
    // At least 1, or the loop below would not advance.
    const std::int64_t length = std::max<std::int64_t>(1, chunkLength);
    for (std::int64_t own = stretchStart; own < stretchEnd; own += length) {
        const std::int64_t ownEnd = std::min(stretchEnd, own + length);
        // For the stretch [1000, 2500) of a record of 3000 letters, with chunks of 1000 and a
        // margin of 600, the first chunk owns [1000, 2000) and reads [400, 2600); the second owns
        // [2000, 2500) and reads [1400, 3000), clipped at the record's end.
        chunks.push_back({std::max<std::int64_t>(0, own - margin), std::min(recordLength, ownEnd + margin), own,
                          ownEnd, stretchStart, stretchEnd});
    }
    return chunks;
}

std::vector<PredictedGene> keptGenes(std::vector<PredictedGene> genes, const GeneChunk& chunk,
                                     std::int64_t recordLength)
{
    std::vector<PredictedGene> kept;
    for (PredictedGene& gene : genes) {
        // The shift comes first, since every position compared below is one of the record.
        gene.start += chunk.start;
        gene.end += chunk.start;
        if ((gene.openLeft && chunk.start > 0) || (gene.openRight && chunk.end < recordLength)) continue;
        if (gene.end <= chunk.stretchStart || gene.start >= chunk.stretchEnd) continue;
        // A gene that starts before the stretch counts as starting at its edge: with a stretch
        // from 1000, a gene at [900, 1400) goes to the chunk that owns 1000. The owned parts cover
        // the stretch without overlap, so a gene predicted alike in two overlapping chunks is kept
        // once.
        const std::int64_t owner = std::max(gene.start, chunk.stretchStart);
        if (owner < chunk.ownStart || owner >= chunk.ownEnd) continue;
        kept.push_back(std::move(gene));
    }
    return kept;
}

}  // namespace tarnevo
