#include "formats/sequence_file.hpp"

#include <fcntl.h>
#include <htslib/kseq.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "composition/kmer_codes.hpp"
#include "core/failure.hpp"
#include "core/owned_file.hpp"
#include "formats/byte_source.hpp"
#include "formats/sequence_names.hpp"

namespace tarnevo {

namespace {

int readBytes(ByteSource* source, unsigned char* buffer, int size)
{
    return source->read(buffer, size);
}

// Defines kstream_t, ks_init, ks_destroy and ks_getuntil for this file only.
KSTREAM_INIT(ByteSource*, readBytes, 1 << 17)

struct KstreamDestroyer {
    void operator()(kstream_t* stream) const noexcept { ks_destroy(stream); }
};

// One line of the stream at a time, in a buffer that kstream grows as needed.
class LineBuffer {
public:
    LineBuffer() = default;
    LineBuffer(const LineBuffer&) = delete;
    LineBuffer& operator=(const LineBuffer&) = delete;
    ~LineBuffer() { std::free(text_.s); }

    kstring_t* get() { return &text_; }
    std::string_view view() const { return {text_.s, text_.l}; }

private:
    kstring_t text_ = {0, 0, nullptr};
};

// ---------------------------------------------------------------------------
// What each byte of a sequence line is.

enum class ByteKind : unsigned char { blank, base, otherLetter, binary };

constexpr std::array<ByteKind, 256> makeByteKinds()
{
    std::array<ByteKind, 256> kinds{};
    for (int byte = 0; byte < 256; ++byte) {
        if (baseCode[byte] != noBase)
            kinds[byte] = ByteKind::base;
        else if (isSequenceBlank(static_cast<char>(byte)))
            kinds[byte] = ByteKind::blank;
        else if (byte < 0x20 || byte >= 0x7f)
            kinds[byte] = ByteKind::binary;
        else
            kinds[byte] = ByteKind::otherLetter;
    }
    return kinds;
}

constexpr std::array<ByteKind, 256> byteKinds = makeByteKinds();

ByteKind kindOf(char c)
{
    return byteKinds[static_cast<unsigned char>(c)];
}

bool isBlank(char c)
{
    return kindOf(c) == ByteKind::blank;
}

// Whether every byte of text is A, C, G or T in either case. No branch in the
// loop, so that it runs in vector registers.
bool allBases(std::string_view text)
{
    unsigned char other = 0;
    for (const char c : text) other |= static_cast<unsigned char>(!isBase(c));
    return other == 0;
}

bool isBlankLine(std::string_view line)
{
    return std::all_of(line.begin(), line.end(), isBlank);
}

// Titles may hold any text, UTF-8 included, but no control bytes.
bool isControlByte(char c)
{
    const auto byte = static_cast<unsigned char>(c);
    return (byte < 0x20 || byte == 0x7f) && !isBlank(c);
}

std::string hexByte(char c)
{
    char text[8];
    std::snprintf(text, sizeof text, "0x%02x", static_cast<unsigned>(static_cast<unsigned char>(c)));
    return text;
}

// ---------------------------------------------------------------------------
// The records, built from the stream's lines.
//
// A FASTA file is titles ('>' first on the line) each followed by any number
// of sequence lines. A FASTQ file is records of a title ('@'), sequence lines,
// a line starting with '+', and quality lines until the quality is as long as
// the sequence (so a quality line may itself start with '@'). The first title
// decides which of the two the file is.

class RecordParser {
public:
    explicit RecordParser(std::string displayName) : displayName_(std::move(displayName)) {}

    void line(std::string_view text)
    {
        ++lineNumber_;
        switch (expect_) {
            case Expect::firstTitle:
                return firstLine(text);
            case Expect::fastaSequence:
                if (!text.empty() && text.front() == '>') {
                    finishRecord();
                    return startRecord(text);
                }
                return addSequence(text);
            case Expect::fastqTitle:
                return fastqTitleLine(text);
            case Expect::fastqSequence:
                return fastqSequenceLine(text);
            case Expect::fastqQuality:
                return qualityLine(text);
        }
    }

    // A regular file of this many bytes: the letters' buffer is made that
    // large at once (the system gives it pages only as they fill), so that it
    // is never copied while it grows.
    void expectBytes(std::int64_t bytes)
    {
        expectedBytes_ = std::clamp<std::int64_t>(bytes, 0, longestGenome);
        letters_.reserve(static_cast<std::size_t>(expectedBytes_));
    }

    SequenceFile finish()
    {
        switch (expect_) {
            case Expect::firstTitle:
                fail(lineNumber_ == 0 ? "the file is empty" : "the file holds only blank lines");
            case Expect::fastaSequence:
                finishRecord();
                break;
            case Expect::fastqSequence:
                failMissingQualityLine();
            case Expect::fastqQuality:
                failQualityLength(qualityLength_);
            case Expect::fastqTitle:
                break;
        }
        return std::move(file_);
    }

private:
    enum class Expect { firstTitle, fastaSequence, fastqTitle, fastqSequence, fastqQuality };

    [[noreturn]] void fail(const std::string& what) const { throw Failure(displayName_ + ": " + what); }
    [[noreturn]] void failOnLine(const std::string& what) const
    {
        throw Failure(placeInFile(displayName_, lineNumber_) + ": " + what);
    }

    [[noreturn]] void failBinary(char byte) const
    {
        failOnLine("not a FASTA or FASTQ file: the line holds the byte " + hexByte(byte));
    }

    [[noreturn]] void failMissingQualityLine() const
    {
        fail("FASTQ record \"" + name_ + "\" has no quality line (a line starting with '+')");
    }

    [[noreturn]] void failQualityLength(std::int64_t quality) const
    {
        fail("FASTQ record \"" + name_ + "\" has " + std::to_string(written_) + " sequence letters but " +
             std::to_string(quality) + " quality letters");
    }

    void firstLine(std::string_view text)
    {
        if (isBlankLine(text)) return;
        if (text.front() == '>' || text.front() == '@') return startRecord(text);
        const auto binary =
            std::find_if(text.begin(), text.end(), [](char c) { return kindOf(c) == ByteKind::binary; });
        if (binary != text.end()) failBinary(*binary);
        failOnLine("not a FASTA or FASTQ file: the line comes before the first title (a line starting with '>' or "
                   "'@')");
    }

    void fastqTitleLine(std::string_view text)
    {
        if (isBlankLine(text)) return;
        if (text.front() != '@')
            failOnLine("the line should be a FASTQ title (starting with '@')");
        startRecord(text);
    }

    void fastqSequenceLine(std::string_view text)
    {
        if (!text.empty() && text.front() == '+') {
            qualityLength_ = 0;
            expect_ = Expect::fastqQuality;
            if (written_ == 0) finishFastqRecord();
            return;
        }
        if (!text.empty() && text.front() == '@') failMissingQualityLine();
        addSequence(text);
    }

    void qualityLine(std::string_view text)
    {
        std::int64_t letters = 0;
        for (const char c : text) {
            const ByteKind kind = kindOf(c);
            if (kind == ByteKind::binary) failBinary(c);
            if (kind != ByteKind::blank) ++letters;
        }
        const std::int64_t total = qualityLength_ + letters;
        if (total > written_) {
            // A short quality followed by the next record's title reads best
            // as what it is, not as one long quality.
            failQualityLength(!text.empty() && text.front() == '@' ? qualityLength_ : total);
        }
        qualityLength_ = total;
        if (total == written_) finishFastqRecord();
    }

    void startRecord(std::string_view text)
    {
        const bool fastq = text.front() == '@';
        const std::string_view title = text.substr(1);
        for (const char c : title)
            if (isControlByte(c)) failBinary(c);
        const std::string_view name = recordNameOf(title);
        if (name.empty()) failOnLine("the title has no name");

        name_.assign(name);
        const std::size_t number = file_.records.size() + 1;
        if (const auto [earlier, isNew] = recordNumbers_.try_emplace(name_, number); !isNew)
            fail("record \"" + name_ + "\" appears twice (records " + std::to_string(earlier->second) +
                 " and " + std::to_string(number) + ")");
        title_.assign(title);
        letters_.clear();
        runEnds_.clear();
        written_ = 0;
        skipped_ = 0;
        inSkippedRun_ = false;
        expect_ = fastq ? Expect::fastqSequence : Expect::fastaSequence;
    }

    void addSequence(std::string_view text)
    {
        if (lettersBefore_ + static_cast<std::int64_t>(letters_.size() + text.size()) > longestGenome)
            checkGenomeLength(text);
        // Most lines are bases alone: appended whole.
        if (!inSkippedRun_ && allBases(text)) {
            letters_ += text;
            written_ += static_cast<std::int64_t>(text.size());
            return;
        }
        for (const char c : text) {
            switch (kindOf(c)) {
                case ByteKind::blank:
                    continue;
                case ByteKind::base:
                    if (inSkippedRun_) {
                        runEnds_.push_back({static_cast<std::int64_t>(letters_.size()), skipped_});
                        inSkippedRun_ = false;
                    }
                    letters_.push_back(c);
                    break;
                case ByteKind::otherLetter:
                    ++skipped_;
                    inSkippedRun_ = true;
                    break;
                case ByteKind::binary:
                    failBinary(c);
            }
            ++written_;
        }
    }

    // The bases so far and those of text, counted exactly once the total could pass the bound.
    void checkGenomeLength(std::string_view text) const
    {
        const auto bases = std::count_if(text.begin(), text.end(),
                                         [](char c) { return kindOf(c) == ByteKind::base; });
        if (lettersBefore_ + static_cast<std::int64_t>(letters_.size()) + bases > longestGenome)
            fail("more than " + std::to_string(longestGenome) +
                 " letters; genomes of at most that many letters can be scanned");
    }

    void finishFastqRecord()
    {
        finishRecord();
        expect_ = Expect::fastqTitle;
    }

    // A record that fills at least half of the buffer made for what the file
    // may still hold takes the buffer as it is (a genome's chromosome is never
    // copied), and the next record gets a buffer for what is left. A smaller
    // record takes a copy of exactly its size, and the buffer serves the next
    // record: a draft of many tiny contigs costs a few hundred bytes per
    // record, not a buffer (and a page of memory) each. The skipped runs are
    // copied, of exactly their own size.
    void finishRecord()
    {
        if (letters_.empty()) fail("record \"" + name_ + "\" has no A, C, G or T");
        SequenceRecord record;
        record.name = name_;
        record.title = title_;
        if (letters_.size() >= letters_.capacity() / 2) {
            record.letters = std::move(letters_);
            letters_ = std::string();
            letters_.reserve(static_cast<std::size_t>(
                std::max<std::int64_t>(0, expectedBytes_ - lettersBefore_ - record.baseCount())));
        } else {
            record.letters.assign(letters_);
            letters_.clear();
        }
        record.writtenLength = written_;
        record.skippedRunEnds.assign(runEnds_.begin(), runEnds_.end());
        lettersBefore_ += record.baseCount();
        file_.records.push_back(std::move(record));
    }

    std::string displayName_;
    Expect expect_ = Expect::firstTitle;
    std::int64_t lineNumber_ = 0;
    SequenceFile file_;
    std::unordered_map<std::string, std::size_t> recordNumbers_;  // name -> 1-based record number

    // The record being read.
    std::string name_;
    std::string title_;
    std::string letters_;
    std::vector<SkippedRunEnd> runEnds_;
    std::int64_t written_ = 0;
    std::int64_t skipped_ = 0;
    bool inSkippedRun_ = false;
    std::int64_t qualityLength_ = 0;
    std::int64_t lettersBefore_ = 0;  // the bases of the records finished so far
    std::int64_t expectedBytes_ = 0;  // the size of a regular file, 0 for a stream
};

// ---------------------------------------------------------------------------

[[noreturn]] void failStream(const std::string& displayName, const ByteSource& source)
{
    switch (source.error()) {
        case StreamError::systemError:
            throw Failure(displayName + ": cannot read the file: " + systemReason(source.systemError()));
        case StreamError::outOfMemory:
            throw Failure(displayName + ": out of memory while reading the file");
        case StreamError::lineTooLong:
            throw Failure(displayName + ": a line is longer than " + std::to_string(longestSequenceLine) +
                          " bytes, more than any sequence line holds; not a FASTA or FASTQ file");
        case StreamError::inputTooLong:
            throw Failure(displayName + ": more than " + std::to_string(longestSequenceInput) +
                          " bytes of sequence text; genome files of at most that size are read");
        case StreamError::corruptGzip:
        case StreamError::none:
            break;
    }
    throw Failure(displayName + ": the gzip stream is truncated or corrupt");
}

// Reads the records from descriptor to its end; the caller owns and closes it.
SequenceFile readOwnedDescriptor(const UniqueDescriptor& descriptor, const std::string& displayName)
{
    struct stat status {};
    if (::fstat(descriptor.get(), &status) != 0)
        throw Failure(displayName + ": cannot read the file: " + systemReason(errno));
    if (S_ISDIR(status.st_mode)) throw Failure(displayName + ": is a directory, not a FASTA or FASTQ file");

    ByteSource source(descriptor.get(), {longestSequenceLine, longestSequenceInput});
    const std::unique_ptr<kstream_t, KstreamDestroyer> stream(ks_init(&source));
    if (!stream) throw Failure(displayName + ": out of memory while reading the file");

    RecordParser parser(displayName);
    if (S_ISREG(status.st_mode)) parser.expectBytes(static_cast<std::int64_t>(status.st_size));
    LineBuffer line;
    int delimiter = 0;
    // ks_getuntil returns the line's length as an int, negative for a line
    // over 2 GiB; only an empty kstring after a negative result is the end.
    const auto nextLine = [&] {
        return ks_getuntil(stream.get(), KS_SEP_LINE, line.get(), &delimiter) >= 0 || line.get()->l > 0;
    };
    try {
        while (nextLine()) {
            // Once the stream has failed, the line may be cut short: report
            // the stream, not whatever the cut line seems to say.
            if (source.error() != StreamError::none) failStream(displayName, source);
            parser.line(line.view());
        }
        if (source.error() != StreamError::none) failStream(displayName, source);
        std::vector<std::string> notices;
        if (source.isBgzip() && !source.endsWithBgzipMarker()) {
            if (S_ISREG(status.st_mode))
                throw Failure(displayName +
                              ": the bgzip end-of-file marker is missing: the file was cut short after a block");
            notices.push_back(displayName +
                              ": warning: the bgzip end-of-file marker is missing; the stream may have been cut "
                              "short after a block");
        }
        SequenceFile file = parser.finish();
        file.notices = std::move(notices);
        file.inputBytes = source.bytesRead();
        file.inputSha256 = source.digest();
        return file;
    } catch (const Failure&) {
        // Damaged compressed data can inflate to plausible bytes, and gzip's
        // checksum only tells at the end of the member; what the parser
        // stumbled on may be the damage. The stream's own verdict comes first.
        if (source.error() == StreamError::none && source.isCompressed()) {
            while (nextLine() && source.error() == StreamError::none) {
            }
        }
        if (source.error() != StreamError::none) failStream(displayName, source);
        throw;
    }
}

}  // namespace

std::int64_t SequenceRecord::writtenPosition(std::int64_t baseIndex) const
{
    if (baseIndex < 0 || baseIndex > baseCount())
        throw Failure("record \"" + name + "\": base index " + std::to_string(baseIndex) + " is outside 0.." +
                      std::to_string(baseCount()));
    const auto after = std::upper_bound(
        skippedRunEnds.begin(), skippedRunEnds.end(), baseIndex,
        [](std::int64_t index, const SkippedRunEnd& runEnd) { return index < runEnd.baseIndex; });
    const std::int64_t skipped = after == skippedRunEnds.begin() ? 0 : std::prev(after)->skippedBefore;
    return baseIndex + skipped;
}

std::int64_t SequenceRecord::writtenEnd(std::int64_t baseEnd) const
{
    if (baseEnd == 0) return 0;
    if (baseEnd < 0 || baseEnd > baseCount())
        throw Failure("record \"" + name + "\": base end " + std::to_string(baseEnd) + " is outside 0.." +
                      std::to_string(baseCount()));
    return writtenPosition(baseEnd - 1) + 1;
}

std::int64_t SequenceRecord::letterIndex(std::int64_t written) const
{
    std::int64_t low = 0, high = baseCount();
    while (low < high) {
        const std::int64_t middle = low + (high - low) / 2;
        if (writtenPosition(middle) < written)
            low = middle + 1;
        else
            high = middle;
    }
    return low;
}

SequenceFile readSequenceFile(const std::filesystem::path& path)
{
    if (path == "-") return readSequenceFile(STDIN_FILENO, "standard input");
    const std::string displayName = path.string();
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) throw Failure(displayName + ": cannot open the file: " + systemReason(errno));
    return readOwnedDescriptor(UniqueDescriptor(descriptor), displayName);
}

SequenceFile readSequenceFile(int descriptor, std::string_view displayName)
{
    const std::string name(displayName);
    const int copy = ::fcntl(descriptor, F_DUPFD_CLOEXEC, 0);
    if (copy < 0) throw Failure(name + ": cannot read: " + systemReason(errno));
    return readOwnedDescriptor(UniqueDescriptor(copy), name);
}

}  // namespace tarnevo
