// Sequence files: the genome Tarnevo scans, read from FASTA or FASTQ, plain,
// gzip or bgzip (bgzip is a series of gzip members, so it reads as gzip), from
// a named file, standard input ("-"), a pipe or an open descriptor, in one
// forward pass.
//
// The bytes are inflated by the byte source (formats/byte_source) with zlib's
// inflate, member after member, so that a stream cut anywhere, even right
// after its last compressed block, is reported rather than read as a shorter
// genome (zlib's gzread misses exactly that cut when the inflated data has
// just filled a read). htslib's kseq.h
// supplies the buffered line reader (kstream) over those bytes. The records
// are parsed here rather than by kseq_read, because kseq_read silently skips
// text before the first title and after a FASTQ quality, and cannot say which
// line was wrong; our parser names the file and the line in every complaint.
// hts_open/BGZF would add random access and an index, which one pass does not
// need, and they log their errors to standard error.
//
// A record's bases are the letters A, C, G, T in either case, kept in order as
// written; every other sequence character (N, IUPAC codes, '-', '*', ...) is
// skipped, and each record maps base indices back to positions in the record
// as written, so that everything reported later refers to the file the user
// has. Blanks and line ends are not sequence characters and count nowhere.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace tarnevo {

// Where a run of skipped characters ends: the base with index baseIndex is the
// first one after the run, and skippedBefore characters were skipped before it
// in the record (this run and all earlier ones).
struct SkippedRunEnd {
    std::int64_t baseIndex = 0;
    std::int64_t skippedBefore = 0;

    friend bool operator==(const SkippedRunEnd&, const SkippedRunEnd&) = default;
};

struct SequenceRecord {
    std::string name;                // the first word of the title (recordNameOf)
    std::string title;               // the whole title line without its '>' or '@'
    std::string letters;             // the bases A, C, G, T (either case) in order, case kept
    std::int64_t writtenLength = 0;  // every sequence character as written, bases or not

    // Sorted by baseIndex, one entry per skipped run that has a base after it.
    std::vector<SkippedRunEnd> skippedRunEnds;

    std::int64_t baseCount() const { return static_cast<std::int64_t>(letters.size()); }

    // The 0-based position, in the record as written, of the base letters[baseIndex].
    // baseIndex may also be baseCount(), which gives writtenEnd(baseCount()).
    std::int64_t writtenPosition(std::int64_t baseIndex) const;

    // The written position just after base baseEnd - 1 (an exclusive end); 0 for 0.
    // baseEnd runs from 0 to baseCount().
    std::int64_t writtenEnd(std::int64_t baseEnd) const;

    // The number of bases written before written position `written`: the
    // base index of the first base at or after it (baseCount() past the last).
    std::int64_t letterIndex(std::int64_t written) const;
};

struct SequenceFile {
    std::vector<SequenceRecord> records;  // in file order; names are unique
    // Lines for standard error about a file that was read all the same (a
    // bgzip stream from a pipe without its end-of-file marker).
    std::vector<std::string> notices;
    // The bytes read from the file or stream, compressed ones as they came,
    // and their SHA-256: the file's provenance.
    std::uint64_t inputBytes = 0;
    std::string inputSha256;
};

// The bounds of what is read, so that an input that never ends (/dev/zero,
// an endless pipe) is refused after a bounded read: a line of at most 256 MiB
// (a chromosome of 268 million letters unwrapped), at most 16 GiB of text
// after decompression, and at most 2^31 - 1 bases in all, the most a genome
// may have to be scanned.
inline constexpr std::uint64_t longestSequenceLine = std::uint64_t{256} << 20;
inline constexpr std::uint64_t longestSequenceInput = std::uint64_t{16} << 30;
inline constexpr std::int64_t longestGenome = 2147483647;

// Reads a whole FASTA or FASTQ file, plain or gzip/bgzip compressed; "-" reads
// standard input. Throws Failure (status 1) with one line, naming the file, for
// a file that cannot be opened or read, a directory, an empty file, a file that
// is not FASTA or FASTQ, a truncated or corrupt gzip stream, a title without a
// name, two records of one name, a record without a single A, C, G or T, and a
// FASTQ record whose quality is not as long as its sequence, an input past one
// of the bounds above, and a bgzip file (a regular file) whose end-of-file
// marker is missing. From a pipe, a missing marker is a notice instead.
SequenceFile readSequenceFile(const std::filesystem::path& path);

// The same from a descriptor that is already open (a pipe, a socket, a file),
// read from its current position to its end. The descriptor stays the caller's:
// it is neither closed nor otherwise changed. displayName names it in messages.
SequenceFile readSequenceFile(int descriptor, std::string_view displayName);

}  // namespace tarnevo
