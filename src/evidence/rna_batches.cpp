/*
 * Turns a genome's records into the FASTA files a tool reads, and turns the genes it reports back
 * into positions in the records' letters. batchesOf plans the files, batchFasta writes one, and
 * genesOfBatch reads the tool's report on it. The three are tied together only by index: a batch
 * stores record numbers, and a sequence is known by its place in the batch. All of them therefore
 * need the same records in the same order, and a batch must not be reordered once its text is
 * written. Planning and cutting use written positions; only the final genes are in letter indices.
 */
#include "evidence/rna_batches.hpp"

#include <algorithm>
#include <limits>

#include "composition/kmer_codes.hpp"

namespace tarnevo {
namespace {

// The runs of a record's bases that stand side by side as written: bases
// first..last-1 at written positions first + offset onwards.
struct WrittenRun {
    std::int64_t first = 0, last = 0, offset = 0;
};

std::vector<WrittenRun> writtenRuns(const SequenceRecord& record)
{
    std::vector<WrittenRun> runs;
    std::int64_t first = 0, offset = 0;
    // skippedBefore is the running total of skipped characters, so it replaces the offset rather
    // than adding to it. ACGT--GG has one run end (baseIndex 4, skippedBefore 2) and gives the
    // runs 0..4 at offset 0 and 4..6 at offset 2, which puts the last two bases at written 6 and
    // 7.
    for (const SkippedRunEnd& runEnd : record.skippedRunEnds) {
        runs.push_back({first, runEnd.baseIndex, offset});
        first = runEnd.baseIndex;
        offset = runEnd.skippedBefore;
    }
    runs.push_back({first, record.baseCount(), offset});
    return runs;
}

// The written characters start..end-1 of record, those that are not bases as N.
std::string maskedText(const SequenceRecord& record, std::int64_t start, std::int64_t end)
{
    // Starts as all N, so whatever no run overwrites stays masked and the length matches the
    // written stretch.
    std::string text(static_cast<std::size_t>(end - start), 'N');
    for (const WrittenRun& run : writtenRuns(record)) {
        const std::int64_t from = std::max(start, run.first + run.offset);
        const std::int64_t to = std::min(end, run.last + run.offset);
        if (from < to)
            text.replace(static_cast<std::size_t>(from - start), static_cast<std::size_t>(to - from), record.letters,
                         static_cast<std::size_t>(from - run.offset), static_cast<std::size_t>(to - from));
    }
    return text;
}

bool holdsAllFourBases(std::string_view letters)
{
    bool seen[4] = {false, false, false, false};
    for (const char c : letters) {
        const std::uint8_t code = baseCode[static_cast<unsigned char>(c)];
        if (code == noBase) continue;
        seen[code] = true;
        if (seen[0] && seen[1] && seen[2] && seen[3]) return true;
    }
    return false;
}

// The view points into record.letters, so the record must outlive it.
std::string_view basesOf(const SequenceRecord& record, std::int64_t start, std::int64_t end)
{
    const std::int64_t first = record.letterIndex(start);
    return std::string_view(record.letters)
        .substr(static_cast<std::size_t>(first), static_cast<std::size_t>(record.letterIndex(end) - first));
}

// The batch with its longest sequence first, for barrnap's alphabet guess.
ToolBatch longestFirst(ToolBatch batch)
{
    // Needs a batch that is not empty, which flush checks. The rotation keeps the others in order:
    // lengths 3, 9, 5 become 9, 3, 5.
    const auto longest = std::max_element(batch.sequences.begin(), batch.sequences.end(),
                                          [](const BatchSequence& a, const BatchSequence& b) {
                                              return a.end - a.start < b.end - b.start;
                                          });
    std::rotate(batch.sequences.begin(), longest, longest + 1);
    return batch;
}

}  // namespace

Batches batchesOf(const std::vector<SequenceRecord>& records, const ChunkRule& rule)
{
    std::vector<SearchStretch> whole;
    for (std::size_t r = 0; r < records.size(); ++r) whole.push_back({r, 0, records[r].writtenLength});
    return batchesOf(records, rule, whole);
}

Batches batchesOf(const std::vector<SequenceRecord>& records, const ChunkRule& rule,
                  const std::vector<SearchStretch>& stretches)
{
    Batches out;
    // A chunk of 0 or less would keep the cutting loop below from advancing.
    const std::int64_t chunk = std::max<std::int64_t>(rule.chunk, 1);
    ToolBatch pending;
    std::int64_t pendingLetters = 0;
    auto flush = [&] {
        if (!pending.sequences.empty()) out.batches.push_back(longestFirst(std::move(pending)));
        pending = {};
        pendingLetters = 0;
    };
    auto gather = [&](const BatchSequence& sequence, bool part) {
        const std::int64_t length = sequence.end - sequence.start;
        // Lengths include margins. With a chunk of 500000 and 300000 letters pending, 200000 more
        // still fit, while 250000 start a new batch. A sequence longer than the chunk is accepted
        // into an empty batch.
        if (pendingLetters > 0 && pendingLetters + length > chunk) flush();
        pending.sequences.push_back(sequence);
        pending.chunk = pending.chunk || part;
        pendingLetters += length;
    };
    // No record has this index, so the first stretch always runs the record's tests. Their result
    // is reused while the record stays the same; stretches out of record order would count a
    // skipped record more than once.
    std::size_t lastRecord = records.size();
    bool lastSkipped = false;
    for (const SearchStretch& stretch : stretches) {
        const SequenceRecord& record = records[stretch.record];
        if (stretch.record != lastRecord) {
            lastRecord = stretch.record;
            lastSkipped = record.baseCount() < rule.minimumBases ||
                          (rule.allFourBases && !holdsAllFourBases(record.letters));
            if (lastSkipped) ++out.skippedRecords;
        }
        if (lastSkipped) continue;
        const std::int64_t length = record.writtenLength;
        const std::int64_t from = std::clamp<std::int64_t>(stretch.start, 0, length);
        // The lower bound is from, so a reversed stretch becomes empty and is dropped below.
        const std::int64_t to = std::clamp<std::int64_t>(stretch.end, from, length);
        if (to <= from) continue;
        const bool whole = from == 0 && to == length;
        // The margins are allowed on top of the chunk, which spares a record barely over the chunk
        // length from being cut in two.
        if (whole && length <= chunk + rule.leftMargin + rule.rightMargin) {
            gather({stretch.record, 0, length, 0, length}, false);
            continue;
        }
        // The kept ranges tile the stretch without overlap; only the margins overlap. With a chunk
        // of 500000, a record of 1200000 keeps 0..500000, 500000..1000000 and 1000000..1200000.
        for (std::int64_t keepStart = from; keepStart < to; keepStart += chunk) {
            const std::int64_t keepEnd = std::min(to, keepStart + chunk);
            const BatchSequence piece{stretch.record, std::max<std::int64_t>(0, keepStart - rule.leftMargin),
                                      std::min(length, keepEnd + rule.rightMargin), keepStart, keepEnd};
            // A piece can lack a base although its record has all four. It is left out without
            // counting the record as skipped.
            if (rule.allFourBases && !holdsAllFourBases(basesOf(record, piece.start, piece.end))) continue;
            // A chunk of a record searched whole is a file of its own, so that
            // the chunks of one long record are searched side by side.
            if (whole)
                out.batches.push_back({{piece}, true});
            else
                gather(piece, true);
        }
    }
    flush();
    return out;
}

std::string batchFasta(const ToolBatch& batch, const std::vector<SequenceRecord>& records)
{
    std::string text;
    for (std::size_t i = 0; i < batch.sequences.size(); ++i) {
        const BatchSequence& sequence = batch.sequences[i];
        const std::string letters = maskedText(records[sequence.record], sequence.start, sequence.end);
        text += '>' + batchSequenceName(i) + '\n';
        for (std::size_t at = 0; at < letters.size(); at += 80) {
            text.append(letters, at, 80);
            text += '\n';
        }
    }
    return text;
}

BatchGenes genesOfBatch(const ToolBatch& batch, const std::vector<SequenceRecord>& records, ToolReport report,
                        std::string_view tool)
{
    BatchGenes out;
    out.warnings = std::move(report.unexpected);
    constexpr std::int64_t unbounded = std::numeric_limits<std::int64_t>::max();
    for (ReportedGene& reported : report.genes) {
        RnaGene& gene = reported.gene;
        // Built before the gene is changed, so warnings quote the tool's own positions, counted
        // from 1.
        const std::string where = std::string(tool) + " reported " + gene.product + " at " +
                                  std::to_string(gene.start + 1) + ".." + std::to_string(gene.end);
        if (reported.sequence >= batch.sequences.size()) {
            out.warnings.push_back(where + " on a sequence it was not given; left out");
            continue;
        }
        const BatchSequence& sequence = batch.sequences[reported.sequence];
        const SequenceRecord& record = records[sequence.record];
        const std::int64_t length = sequence.end - sequence.start;
        if (gene.end <= 0 || gene.start >= length) {
            out.warnings.push_back(where + " of a sequence of " + std::to_string(length) + " letters (record " +
                                   record.name + " from " + std::to_string(sequence.start + 1) +
                                   "), outside it; left out");
            continue;
        }
        // Kept by where it begins as the tool wrote it, so that a gene two
        // overlapping chunks both hold is kept once.
        const std::int64_t start = sequence.start + gene.start;
        // A partial gene may begin before the record, say at -5, and a bound of 0 would drop it.
        const std::int64_t keepStart = sequence.keepStart == 0 ? -unbounded : sequence.keepStart;
        const std::int64_t keepEnd = sequence.keepEnd == record.writtenLength ? unbounded : sequence.keepEnd;
        if (start < keepStart || start >= keepEnd) continue;
        // Counted after the kept range is tested, so a clipped gene that two chunks hold counts
        // once.
        if (gene.start < 0 || gene.end > length) ++out.clipped;
        const std::int64_t first = record.letterIndex(sequence.start + std::max<std::int64_t>(gene.start, 0));
        const std::int64_t last = record.letterIndex(sequence.start + std::min(gene.end, length));
        // Both ends give the same index when the gene lies wholly in masked characters.
        if (last <= first) {
            out.warnings.push_back(where + " on record " + record.name + ", where it covers no base; left out");
            continue;
        }
        gene.start = first;
        gene.end = last;
        out.genes.push_back({sequence.record, std::move(gene)});
    }
    return out;
}

}  // namespace tarnevo
