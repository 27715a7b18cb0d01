// Comparative evidence: which letters of a genome its relatives (other
// assemblies of the species, finished or draft) carry. Each relative is
// indexed in memory with minimap2's library (an assembly preset) and the
// genome's records are mapped onto it in chunks; every alignment that passes
// the identity and length thresholds covers the genome letters it spans. An
// island that close relatives lack while they carry both of its flanks is
// the comparative sign of a recent insertion; a stretch every relative
// carries is native, whatever its composition.
//
// One relative's index is in memory at a time: coverOf builds it, maps the
// chunks on the threads given and frees it before it returns, and coversOf
// does so for each relative in turn. (Reading and indexing the next relative
// while mapping the one before was 10 to 20 % faster and took twice the
// memory in a batch: docs/relatives.md.) The chunks are
// fixed by the settings, not by the thread count, and their alignments are
// merged by chunk order, so the cover is the same for any number of threads.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "formats/sequence_file.hpp"
#include "results/genome_results.hpp"

namespace tarnevo {

struct RelativeSettings {
    // minimap2's assembly preset: asm5 for relatives up to about 5 % apart,
    // asm10 up to about 10 %. asm10 carries the backbone between E. coli
    // strains further (PAI I and V of 536 lacked by K-12 and DH1 with both
    // flanks carried, where asm5 leaves their flanks half unaligned), and
    // on S. aureus it finds more of the composition's calls carried by every
    // relative (docs/relatives.md).
    std::string preset = "asm10";
    // An alignment covers letters when at least this share of its columns
    // are matches (minimap2's residue matches over its block length) ...
    double minIdentity = 0.9;
    // ... and it spans at least this many letters of the genome.
    std::int64_t minAlignedLetters = 1000;
    // (An alignment is cut at every gap of structuralGapLetters or more: its
    // identity leaves those gaps out, and each piece must be this long.)
    // The genome's records are mapped in pieces of this many letters, each
    // reaching chunkOverlap letters into the next, so that an alignment cut
    // at one chunk's end is whole in the next.
    std::int64_t chunkLetters = 100000;
    // minimap2's chains end where this many letters hold no seed, and its
    // alignments keep to a band this wide (the preset's 10 kb and 100 kb
    // cost up to 100 MB per thread and align across insertions that the
    // cover cuts out again); measured in docs/relatives.md.
    std::int64_t chainGap = 2000;
    std::int64_t bandwidth = 1000;
    std::int64_t chunkOverlap = 2000;
    int threads = 1;
};

// Gaps of an alignment this long or longer are no longer small indels
// between strains but an insertion that one genome has and the other lacks:
// the alignment is cut there, and their columns do not count against its identity.
inline constexpr std::int64_t structuralGapLetters = 100;

// A half-open stretch of a record in written positions.
struct CoveredStretch {
    std::int64_t start = 0;
    std::int64_t end = 0;
    friend bool operator==(const CoveredStretch&, const CoveredStretch&) = default;
};

// The aligned columns that fall in one stretch of identityBinLetters written
// positions of a genome record, summed over the alignments that cover it,
// and how many of them are matches.
struct AlignedColumns {
    std::int64_t columns = 0;
    std::int64_t matches = 0;
    friend bool operator==(const AlignedColumns&, const AlignedColumns&) = default;
};

// How finely a cover keeps its identity along the genome: an island's
// identity in a relative is that of the bins it spans.
inline constexpr std::int64_t identityBinLetters = 1000;

// What one relative covers of a genome: per record of the genome (in the
// genome's order), sorted stretches that neither overlap nor touch, and per
// record the aligned columns of those stretches in bins of
// identityBinLetters (bin i holds written positions from i × the bin).
struct RelativeCover {
    std::string name;  // the relative as the user named it (its file)
    std::vector<std::vector<CoveredStretch>> records;
    std::vector<std::vector<AlignedColumns>> identity;
    // The columns of all the bins: matches over columns is the relative's
    // identity with the genome over the backbone they share.
    AlignedColumns backbone;
};

// The columns of the bins that [start, end) of the record touches.
AlignedColumns alignedColumns(const RelativeCover& cover, std::size_t record, std::int64_t start, std::int64_t end);

// Matches over columns; 0 for no columns.
double identityOf(const AlignedColumns& columns);

// Aligned columns at letters [low, high) of a genome record (letter
// indices; a deletion's columns sit at one letter, low = high), and how many
// of them match.
struct ColumnRun {
    std::int64_t low = 0;
    std::int64_t high = 0;
    std::int64_t columns = 0;
    std::int64_t matches = 0;
};

// One piece of an alignment between its long gaps: the query letters it
// spans, and the columns of its CIGAR (with =/X, minimap2's MM_F_EQX).
struct AlignedPiece {
    CoveredStretch letters;
    std::vector<ColumnRun> columns;
};

// The pieces of the query [queryStart, queryEnd) that an alignment's CIGAR
// (minimap2's packing: length << 4 | operation, along the relative) aligns,
// cut at every gap of structuralGapLetters or more, in the order the CIGAR
// walks them: on the reverse strand from the query's end down. A piece may
// be empty (two long gaps in a row).
std::vector<AlignedPiece> alignedPieces(std::int64_t queryStart, std::int64_t queryEnd, bool reverse,
                                        std::span<const std::uint32_t> cigar);

// The stretches of each genome record that the relative's records cover.
// Throws Failure for a preset that minimap2 does not know, or a relative
// record longer than minimap2 indexes (4 Gbp).
RelativeCover coverOf(const std::string& name, const std::vector<SequenceRecord>& relative,
                      const std::vector<SequenceRecord>& genome, const RelativeSettings& settings);

// A relative as it is read: its name (the file as given) and its records.
struct NamedRelative {
    std::string name;
    std::vector<SequenceRecord> records;
};

// What each of count relatives covers, in their order: read(i) gives the
// relative i, called in order when its turn comes (what it throws comes out
// here), and its records are let go once they are indexed.
std::vector<RelativeCover> coversOf(std::size_t count, const std::function<NamedRelative(std::size_t)>& read,
                                    const std::vector<SequenceRecord>& genome, const RelativeSettings& settings);

// Letters of [start, end) that the sorted stretches cover.
std::int64_t coveredLetters(const std::vector<CoveredStretch>& stretches, std::int64_t start, std::int64_t end);

// The letters on either side of an island that a relative must carry for
// its absence from the island to count: the island is then lacked, not lost
// with a whole region (or with the end of a draft's contig).
inline constexpr std::int64_t relativeFlankLetters = 5000;

// How an island of one record stands in the relatives. A relative carries
// it when it covers at least half of its letters; it lacks it when it covers
// less than half while covering at least half of each flank (the flank
// letters next to the island within the record; an island at a record's end
// has no flank there, so no relative lacks it); otherwise it says nothing.
//
// A relative carries it at the backbone's identity when, besides, the
// island's identity in it is at most carriedIdentityDrop below the
// relative's identity over the whole genome. Strains share their backbone at
// one identity (S. aureus strains at about 99 %, E. coli at 97 to 98 %); an
// island whose letters a relative aligns at markedly less is a different
// element at the same site, as a pathogenicity island of one family sits at
// the same attachment site in strains that carry another (N315's SaPIn2:
// carried by every relative at 95 to 96 % against their 98 to 99 %). Such an
// island is carried, for the counts, but it is no sign of native DNA.
inline constexpr double carriedIdentityDrop = 0.02;

struct RelativePresence {
    int given = 0;
    int with = 0;
    int withAtBackbone = 0;  // of with, those carrying it at the backbone's identity
    int without = 0;
    std::vector<int> carrying;  // the numbers (from 1, in the covers' order) of those that carry it
    double alignedShare = 0;  // the island's covered letters over all relatives, over given × its letters
};

RelativePresence presenceOf(const std::vector<RelativeCover>& covers, std::size_t record, std::int64_t recordLength,
                            std::int64_t start, std::int64_t end);

// Comparative islands: stretches of a record that at least absentShare of
// the relatives lack while carrying both flanks (presenceOf's "without"),
// called whatever their composition. Letters are absent where fewer than
// that share of the relatives cover them; absent runs less than joinLetters
// apart are one stretch (an insertion sequence or a tRNA inside an island
// aligns to its copy elsewhere in a relative), and stretches of at least
// minLetters are kept. The share that comparative methods of the field take
// is all of them, and 8 kb the least length.
struct ComparativeSettings {
    double absentShare = 1.0;
    std::int64_t minLetters = 8000;
    std::int64_t joinLetters = 2000;
};

// The relatives that must lack a stretch: absentShare of them, at least one.
int relativesNeeded(int given, double absentShare);

// Per record (of recordLengths, written lengths, in the covers' order), the
// comparative stretches in written positions, sorted.
std::vector<std::vector<CoveredStretch>> comparativeStretches(const std::vector<RelativeCover>& covers,
                                                              const std::vector<std::int64_t>& recordLengths,
                                                              const ComparativeSettings& settings);

// The comparative stretches as islands of the phase given (no windows, best
// P 1), for the island calls of every scan before the evidence merges them
// with the composition's islands.
std::vector<IslandResult> comparativeIslands(const GenomeResults& results,
                                             const std::vector<std::vector<CoveredStretch>>& stretches,
                                             ScanPhase phase);

// Marks the islands of the phase that hold letters of a comparative stretch.
void markComparative(GenomeResults& results, const std::vector<std::vector<CoveredStretch>>& stretches,
                     ScanPhase phase);

// The cover as the results keep it for the picture.
RelativeTrack trackOf(const RelativeCover& cover);

// Fills in the relatives' part of every island's evidence (relativesGiven,
// relativesWith, relativesWithout, relativesAligned) from the covers, made
// for the records of results in their order. Nothing changes without covers.
void addRelativeEvidence(GenomeResults& results, const std::vector<RelativeCover>& covers);

}  // namespace tarnevo
