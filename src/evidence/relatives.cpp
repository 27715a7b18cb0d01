#include "evidence/relatives.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <memory>
#include <mutex>
#include <span>

#include <minimap.h>

#include "core/failure.hpp"
#include "core/parallel_for.hpp"

namespace tarnevo {
namespace {

struct IndexRelease {
    void operator()(mm_idx_t* index) const { mm_idx_destroy(index); }
};
struct BufferRelease {
    void operator()(mm_tbuf_t* buffer) const { mm_tbuf_destroy(buffer); }
};

// The alignments mm_map returns: an array of malloc's, each with its own
// malloc'ed CIGAR block.
class Alignments {
public:
    Alignments(mm_reg1_t* regions, int count) : regions_(regions), count_(count) {}
    Alignments(const Alignments&) = delete;
    Alignments& operator=(const Alignments&) = delete;
    ~Alignments()
    {
        for (int i = 0; i < count_; ++i) std::free(regions_[i].p);
        std::free(regions_);
    }
    const mm_reg1_t* begin() const { return regions_; }
    const mm_reg1_t* end() const { return regions_ + count_; }

private:
    mm_reg1_t* regions_;
    int count_;
};

// One relative's minimizer index with the mapping options made for it.
class RelativeIndex {
public:
    RelativeIndex(const std::string& name, const std::vector<SequenceRecord>& records, const RelativeSettings& settings)
    {
        const std::string& preset = settings.preset;
        // minimap2 writes its warnings to standard error unless told not to;
        // the engine prints nothing.
        static std::once_flag quiet;
        std::call_once(quiet, [] { mm_verbose = 0; });
        mm_idxopt_t indexing;
        mm_set_opt(nullptr, &indexing, &mapping_);
        if (mm_set_opt(preset.c_str(), &indexing, &mapping_) != 0)
            throw Failure("relatives: " + preset + " is not one of minimap2's presets (asm5, asm10)");
        std::vector<const char*> letters;
        std::vector<const char*> names;
        for (const SequenceRecord& record : records) {
            if (record.letters.size() > std::numeric_limits<std::uint32_t>::max())
                throw Failure(name + ": record " + record.name + " has " + std::to_string(record.letters.size()) +
                              " letters; minimap2 indexes records of at most 4294967295");
            letters.push_back(record.letters.c_str());
            names.push_back(record.name.c_str());
        }
        index_.reset(mm_idx_str(indexing.w, indexing.k, indexing.flag & MM_I_HPC, indexing.bucket_bits,
                                static_cast<int>(letters.size()), letters.data(), names.data()));
        if (!index_) throw Failure(name + ": minimap2 could not index the relative");
        mm_mapopt_update(&mapping_, index_.get());
        // Chains end at gaps without seeds, and the alignment's band stays
        // narrow: a piece is cut at a gap of structuralGapLetters anyway, and
        // the preset's band of 100 kb costs about 100 MB of scratch per thread.
        mapping_.max_gap = static_cast<int>(settings.chainGap);
        mapping_.bw = std::min(mapping_.bw, static_cast<int>(settings.bandwidth));
        mapping_.bw_long = static_cast<int>(settings.bandwidth);
        // The CIGAR makes mlen and blen exact: matches and columns of the alignment.
        // =/X in the CIGAR: the identity of each stretch, not only the alignment's.
        mapping_.flag |= MM_F_CIGAR | MM_F_EQX;
    }

    // The alignments of letters (a chunk of a genome record) onto the relative.
    Alignments map(std::string_view letters, mm_tbuf_t* buffer) const
    {
        int count = 0;
        // No query name: minimap2 hashes it into its tie-breaking, which must
        // not depend on what the chunk is called.
        mm_reg1_t* regions = mm_map(index_.get(), static_cast<int>(letters.size()), letters.data(), &count, buffer,
                                    &mapping_, nullptr);
        return {regions, count};
    }

private:
    std::unique_ptr<mm_idx_t, IndexRelease> index_;
    mm_mapopt_t mapping_{};
};

struct Chunk {
    std::size_t record = 0;
    std::int64_t start = 0;  // letter indices of the record
    std::int64_t end = 0;
};

std::vector<Chunk> chunksOf(const std::vector<SequenceRecord>& genome, const RelativeSettings& settings)
{
    std::vector<Chunk> chunks;
    const std::int64_t step = std::max<std::int64_t>(1, settings.chunkLetters);
    for (std::size_t r = 0; r < genome.size(); ++r) {
        const std::int64_t length = genome[r].baseCount();
        for (std::int64_t start = 0; start < length; start += step)
            chunks.push_back({r, start, std::min(length, start + step + std::max<std::int64_t>(0, settings.chunkOverlap))});
    }
    return chunks;
}

// What the alignments of one chunk cover: the stretches, and the columns
// inside them.
struct ChunkCover {
    std::vector<CoveredStretch> stretches;
    std::vector<ColumnRun> columns;
};

// The pieces of the genome that one alignment covers, in the record's letter
// indices: none when its identity, leaving out its long gaps, is below the
// least; otherwise its pieces between long gaps that are long enough, with
// their columns.
void addAlignedPieces(const mm_reg1_t& alignment, const RelativeSettings& settings, std::int64_t offset,
                      ChunkCover& found)
{
    if (alignment.p == nullptr || alignment.blen <= 0) return;
    const std::span<const std::uint32_t> cigar(alignment.p->cigar, alignment.p->n_cigar);
    std::int64_t gapColumns = 0;
    for (const std::uint32_t entry : cigar) {
        const std::int64_t length = entry >> 4;
        const std::uint32_t op = entry & 0xf;
        if ((op == MM_CIGAR_INS || op == MM_CIGAR_DEL) && length >= structuralGapLetters) gapColumns += length;
    }
    const auto columns = static_cast<double>(alignment.blen - gapColumns);
    if (columns <= 0 || static_cast<double>(alignment.mlen) < settings.minIdentity * columns) return;
    for (AlignedPiece& piece : alignedPieces(alignment.qs, alignment.qe, alignment.rev != 0, cigar)) {
        if (piece.letters.end - piece.letters.start < settings.minAlignedLetters) continue;
        if (piece.letters.end > piece.letters.start)
            found.stretches.push_back({offset + piece.letters.start, offset + piece.letters.end});
        for (ColumnRun& run : piece.columns) {
            run.low += offset;
            run.high += offset;
            found.columns.push_back(run);
        }
    }
}

// The letter stretches of the chunk that alignments passing the thresholds span.
ChunkCover chunkCover(const RelativeIndex& index, const SequenceRecord& record, const Chunk& chunk,
                      const RelativeSettings& settings, mm_tbuf_t* buffer)
{
    const std::string_view letters = std::string_view(record.letters)
                                         .substr(static_cast<std::size_t>(chunk.start),
                                                 static_cast<std::size_t>(chunk.end - chunk.start));
    ChunkCover found;
    for (const mm_reg1_t& alignment : index.map(letters, buffer))
        addAlignedPieces(alignment, settings, chunk.start, found);
    return found;
}

// Adds a run's columns to the bins of written positions it spans, each bin
// its share of the run's letters (a run over skipped letters, N, is rare and
// short: its letters are taken as contiguous from its first written position).
void addToBins(const SequenceRecord& record, const ColumnRun& run, std::vector<AlignedColumns>& bins)
{
    const std::int64_t first = record.writtenPosition(run.low);
    const std::int64_t letters = std::max<std::int64_t>(1, run.high - run.low);
    std::int64_t done = 0, columnsDone = 0, matchesDone = 0;
    for (std::int64_t at = first; done < letters;) {
        const std::int64_t bin = at / identityBinLetters;
        const std::int64_t take = std::min(letters - done, (bin + 1) * identityBinLetters - at);
        // The columns and matches of the letters up to done + take, in proportion.
        const std::int64_t columnsTo = run.columns * (done + take) / letters;
        const std::int64_t matchesTo = run.matches * (done + take) / letters;
        if (bins.size() <= static_cast<std::size_t>(bin)) bins.resize(static_cast<std::size_t>(bin) + 1);
        bins[static_cast<std::size_t>(bin)].columns += columnsTo - columnsDone;
        bins[static_cast<std::size_t>(bin)].matches += matchesTo - matchesDone;
        columnsDone = columnsTo;
        matchesDone = matchesTo;
        done += take;
        at += take;
    }
}

// Sorts the stretches and joins those that overlap or touch.
std::vector<CoveredStretch> joined(std::vector<CoveredStretch> stretches)
{
    std::sort(stretches.begin(), stretches.end(),
              [](const CoveredStretch& a, const CoveredStretch& b) { return a.start < b.start || (a.start == b.start && a.end < b.end); });
    std::vector<CoveredStretch> out;
    for (const CoveredStretch& s : stretches) {
        if (!out.empty() && s.start <= out.back().end)
            out.back().end = std::max(out.back().end, s.end);
        else
            out.push_back(s);
    }
    return out;
}

// Letter stretches of a record in written positions (the reader skips N and
// other letters that are not bases; a stretch spans what lies between).
std::vector<CoveredStretch> written(const SequenceRecord& record, const std::vector<CoveredStretch>& stretches)
{
    std::vector<CoveredStretch> out;
    for (const CoveredStretch& s : stretches) out.push_back({record.writtenPosition(s.start), record.writtenEnd(s.end)});
    return joined(std::move(out));
}

}  // namespace

namespace {

// The genome mapped onto one relative's index, chunk by chunk on the threads.
RelativeCover mappedOnto(const std::string& name, const RelativeIndex& index, const std::vector<SequenceRecord>& genome,
                         const RelativeSettings& settings)
{
    const std::vector<Chunk> chunks = chunksOf(genome, settings);
    std::vector<ChunkCover> found(chunks.size());
    // Each worker keeps minimap2's scratch of its own for the chunks it maps.
    const int workers = static_cast<int>(std::clamp<std::int64_t>(
        settings.threads, 1, static_cast<std::int64_t>(std::max<std::size_t>(1, chunks.size()))));
    std::vector<std::unique_ptr<mm_tbuf_t, BufferRelease>> buffers(static_cast<std::size_t>(workers));
    parallelFor(chunks.size(), workers, [&](std::size_t c, int worker) {
        std::unique_ptr<mm_tbuf_t, BufferRelease>& buffer = buffers[static_cast<std::size_t>(worker)];
        if (!buffer) buffer.reset(mm_tbuf_init());
        found[c] = chunkCover(index, genome[chunks[c].record], chunks[c], settings, buffer.get());
    });

    RelativeCover cover{name, std::vector<std::vector<CoveredStretch>>(genome.size()),
                        std::vector<std::vector<AlignedColumns>>(genome.size()), {}};
    std::vector<std::vector<CoveredStretch>> letters(genome.size());
    for (std::size_t c = 0; c < chunks.size(); ++c) {
        const std::size_t record = chunks[c].record;
        for (const CoveredStretch& s : found[c].stretches) letters[record].push_back(s);
        for (const ColumnRun& run : found[c].columns) addToBins(genome[record], run, cover.identity[record]);
    }
    for (std::size_t r = 0; r < genome.size(); ++r) cover.records[r] = written(genome[r], joined(std::move(letters[r])));
    for (const std::vector<AlignedColumns>& record : cover.identity)
        for (const AlignedColumns& bin : record) {
            cover.backbone.columns += bin.columns;
            cover.backbone.matches += bin.matches;
        }
    return cover;
}

}  // namespace

RelativeCover coverOf(const std::string& name, const std::vector<SequenceRecord>& relative,
                      const std::vector<SequenceRecord>& genome, const RelativeSettings& settings)
{
    const RelativeIndex index(name, relative, settings);
    return mappedOnto(name, index, genome, settings);
}

std::vector<RelativeCover> coversOf(std::size_t count, const std::function<NamedRelative(std::size_t)>& read,
                                    const std::vector<SequenceRecord>& genome, const RelativeSettings& settings)
{
    std::vector<RelativeCover> covers;
    for (std::size_t i = 0; i < count; ++i) {
        // The index keeps its own packed copy of the letters: the records
        // go once it is built, and the index once the genome is mapped.
        std::unique_ptr<const RelativeIndex> index;
        std::string name;
        {
            NamedRelative relative = read(i);
            name = std::move(relative.name);
            index = std::make_unique<const RelativeIndex>(name, relative.records, settings);
        }
        covers.push_back(mappedOnto(name, *index, genome, settings));
    }
    return covers;
}

std::vector<AlignedPiece> alignedPieces(std::int64_t queryStart, std::int64_t queryEnd, bool reverse,
                                        std::span<const std::uint32_t> cigar)
{
    std::vector<AlignedPiece> pieces;
    std::int64_t at = reverse ? queryEnd : queryStart;
    std::int64_t pieceStart = at;
    std::vector<ColumnRun> columns;
    const auto closePiece = [&] {
        pieces.push_back({{std::min(pieceStart, at), std::max(pieceStart, at)}, std::move(columns)});
        columns.clear();
    };
    for (const std::uint32_t entry : cigar) {
        const std::int64_t length = entry >> 4;
        const std::uint32_t op = entry & 0xf;
        if ((op == MM_CIGAR_INS || op == MM_CIGAR_DEL || op == MM_CIGAR_N_SKIP) && length >= structuralGapLetters) {
            closePiece();
            if (op == MM_CIGAR_INS) at += reverse ? -length : length;
            pieceStart = at;
            continue;
        }
        const bool consumesQuery = op == MM_CIGAR_MATCH || op == MM_CIGAR_INS || op == MM_CIGAR_EQ_MATCH ||
                                   op == MM_CIGAR_X_MISMATCH;
        const std::int64_t next = consumesQuery ? at + (reverse ? -length : length) : at;
        if (op != MM_CIGAR_N_SKIP)
            columns.push_back({std::min(at, next), std::max(at, next), length, op == MM_CIGAR_EQ_MATCH ? length : 0});
        at = next;
    }
    closePiece();
    return pieces;
}

std::int64_t coveredLetters(const std::vector<CoveredStretch>& stretches, std::int64_t start, std::int64_t end)
{
    std::int64_t covered = 0;
    auto at = std::upper_bound(stretches.begin(), stretches.end(), start,
                               [](std::int64_t position, const CoveredStretch& s) { return position < s.end; });
    for (; at != stretches.end() && at->start < end; ++at)
        covered += std::min(end, at->end) - std::max(start, at->start);
    return covered;
}

AlignedColumns alignedColumns(const RelativeCover& cover, std::size_t record, std::int64_t start, std::int64_t end)
{
    AlignedColumns sum;
    if (record >= cover.identity.size() || end <= start) return sum;
    const std::vector<AlignedColumns>& bins = cover.identity[record];
    const auto last = std::min<std::int64_t>(static_cast<std::int64_t>(bins.size()), (end - 1) / identityBinLetters + 1);
    for (std::int64_t bin = start / identityBinLetters; bin < last; ++bin) {
        sum.columns += bins[static_cast<std::size_t>(bin)].columns;
        sum.matches += bins[static_cast<std::size_t>(bin)].matches;
    }
    return sum;
}

double identityOf(const AlignedColumns& columns)
{
    return columns.columns > 0 ? static_cast<double>(columns.matches) / static_cast<double>(columns.columns) : 0;
}

RelativePresence presenceOf(const std::vector<RelativeCover>& covers, std::size_t record, std::int64_t recordLength,
                            std::int64_t start, std::int64_t end)
{
    RelativePresence presence;
    presence.given = static_cast<int>(covers.size());
    const std::int64_t letters = end - start;
    if (letters <= 0 || covers.empty()) return presence;
    const std::int64_t leftStart = std::max<std::int64_t>(0, start - relativeFlankLetters);
    const std::int64_t rightEnd = std::min(recordLength, end + relativeFlankLetters);
    const auto halfCovered = [](std::int64_t covered, std::int64_t length) { return length > 0 && 2 * covered >= length; };
    std::int64_t aligned = 0;
    for (std::size_t r = 0; r < covers.size(); ++r) {
        const std::vector<CoveredStretch>& stretches = covers[r].records.at(record);
        const std::int64_t covered = coveredLetters(stretches, start, end);
        aligned += covered;
        if (halfCovered(covered, letters)) {
            ++presence.with;
            presence.carrying.push_back(static_cast<int>(r) + 1);
            const double here = identityOf(alignedColumns(covers[r], record, start, end));
            if (here >= identityOf(covers[r].backbone) - carriedIdentityDrop) ++presence.withAtBackbone;
        }
        else if (halfCovered(coveredLetters(stretches, leftStart, start), start - leftStart) &&
                 halfCovered(coveredLetters(stretches, end, rightEnd), rightEnd - end))
            ++presence.without;
    }
    presence.alignedShare =
        static_cast<double>(aligned) / (static_cast<double>(letters) * static_cast<double>(covers.size()));
    return presence;
}

int relativesNeeded(int given, double absentShare)
{
    // A share a hair above a whole number of relatives must not ask for one more.
    const double needed = std::ceil(absentShare * given - 1e-9);
    return std::clamp(static_cast<int>(needed), 1, std::max(1, given));
}

namespace {

// The stretches of [0, length) that fewer than present relatives cover.
std::vector<CoveredStretch> absentRuns(const std::vector<RelativeCover>& covers, std::size_t record,
                                       std::int64_t length, int present)
{
    // +1 where a relative's stretch starts, -1 where it ends: a sweep of the
    // letters by the number of relatives covering them.
    std::vector<std::pair<std::int64_t, int>> steps;
    for (const RelativeCover& cover : covers)
        for (const CoveredStretch& s : cover.records.at(record)) {
            steps.push_back({s.start, 1});
            steps.push_back({s.end, -1});
        }
    steps.push_back({length, 0});
    std::sort(steps.begin(), steps.end());
    std::vector<CoveredStretch> runs;
    int covering = 0;
    std::int64_t at = 0;
    for (const auto& [position, change] : steps) {
        if (position > at && covering < present) {
            if (!runs.empty() && runs.back().end == at)
                runs.back().end = std::min(position, length);
            else
                runs.push_back({at, std::min(position, length)});
        }
        at = std::max(at, position);
        covering += change;
    }
    return runs;
}

}  // namespace

std::vector<std::vector<CoveredStretch>> comparativeStretches(const std::vector<RelativeCover>& covers,
                                                              const std::vector<std::int64_t>& recordLengths,
                                                              const ComparativeSettings& settings)
{
    std::vector<std::vector<CoveredStretch>> found(recordLengths.size());
    if (covers.empty()) return found;
    const int given = static_cast<int>(covers.size());
    const int needed = relativesNeeded(given, settings.absentShare);
    for (std::size_t r = 0; r < recordLengths.size(); ++r) {
        std::vector<CoveredStretch> joinedRuns;
        for (const CoveredStretch& run : absentRuns(covers, r, recordLengths[r], given - needed + 1)) {
            if (!joinedRuns.empty() && run.start - joinedRuns.back().end < settings.joinLetters)
                joinedRuns.back().end = run.end;
            else
                joinedRuns.push_back(run);
        }
        for (const CoveredStretch& stretch : joinedRuns)
            if (stretch.end - stretch.start >= settings.minLetters &&
                presenceOf(covers, r, recordLengths[r], stretch.start, stretch.end).without >= needed)
                found[r].push_back(stretch);
    }
    return found;
}

std::vector<IslandResult> comparativeIslands(const GenomeResults& results,
                                             const std::vector<std::vector<CoveredStretch>>& stretches,
                                             ScanPhase phase)
{
    std::vector<IslandResult> islands;
    for (std::size_t r = 0; r < stretches.size() && r < results.records.size(); ++r)
        for (const CoveredStretch& stretch : stretches[r]) {
            IslandResult island;
            island.record = results.records[r].name;
            island.phase = phase;
            island.start = stretch.start;
            island.end = stretch.end;
            islands.push_back(std::move(island));
        }
    return islands;
}

void markComparative(GenomeResults& results, const std::vector<std::vector<CoveredStretch>>& stretches,
                     ScanPhase phase)
{
    for (IslandResult& island : results.islands) {
        if (island.phase != phase) continue;
        const std::size_t record = recordIndex(results, island.record);
        if (record < stretches.size() && coveredLetters(stretches[record], island.start, island.end) > 0)
            island.evidence.comparative = true;
    }
}

RelativeTrack trackOf(const RelativeCover& cover)
{
    RelativeTrack track{cover.name, {}};
    for (const std::vector<CoveredStretch>& record : cover.records) {
        track.covered.emplace_back();
        for (const CoveredStretch& s : record) track.covered.back().push_back({s.start, s.end});
    }
    return track;
}

void addRelativeEvidence(GenomeResults& results, const std::vector<RelativeCover>& covers)
{
    if (covers.empty()) return;
    for (IslandResult& island : results.islands) {
        const std::size_t record = recordIndex(results, island.record);
        const RelativePresence presence =
            presenceOf(covers, record, results.records[record].length, island.start, island.end);
        island.evidence.relativesGiven = presence.given;
        island.evidence.relativesWith = presence.with;
        island.evidence.relativesWithAtBackbone = presence.withAtBackbone;
        island.evidence.relativesCarrying = presence.carrying;
        island.evidence.relativesWithout = presence.without;
        island.evidence.relativesAligned = presence.alignedShare;
    }
}

}  // namespace tarnevo
