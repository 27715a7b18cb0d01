#include "formats/sequence_file.hpp"

#include <fcntl.h>
#include <htslib/kseq.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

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

#include "core/failure.hpp"
#include "core/sha256.hpp"

namespace tarnevo {

namespace {

// ---------------------------------------------------------------------------
// The byte stream: plain bytes, or gzip inflated on the fly.
//
// A stream that starts with gzip's magic bytes is inflated member after
// member (bgzip is a series of small members ending in an empty one); any
// other stream passes through unchanged. The input must end exactly where a
// member ends: input that runs out inside a member, a member that fails its
// checksum or length, and bytes after a member that do not start a valid one
// are all errors. zlib's gzread is not used because it ends cleanly when the
// input runs out right after the last compressed block and the inflated data
// has just filled a read (the missing trailer then goes unnoticed).
//
// kstream treats a negative count from its read function as data and loops
// on it, so read() reports every failure as the end of the data and keeps
// what went wrong; the reader checks it before it trusts a line and before it
// trusts the end.

enum class StreamError { none, systemError, corruptGzip, outOfMemory, lineTooLong, inputTooLong };

// bgzip ends every file with this empty member; a file cut at a block
// boundary inflates cleanly but lacks it.
constexpr std::array<unsigned char, 28> bgzipEndOfFile = {0x1f, 0x8b, 0x08, 0x04, 0, 0, 0, 0, 0, 0xff, 0x06, 0,
                                                          0x42, 0x43, 0x02, 0, 0x1b, 0, 0x03, 0, 0, 0, 0, 0,
                                                          0,    0,    0,    0};

class ByteSource {
public:
    explicit ByteSource(int descriptor) : descriptor_(descriptor), input_(1 << 17) {}
    ByteSource(const ByteSource&) = delete;
    ByteSource& operator=(const ByteSource&) = delete;
    ~ByteSource()
    {
        if (inflating_) inflateEnd(&stream_);
    }

    // Up to size bytes into buffer; 0 at the end of the data or after an error.
    int read(unsigned char* buffer, int size)
    {
        if (error_ != StreamError::none || size <= 0) return 0;
        if (!started_ && !start()) return 0;
        const int got = inflating_ ? inflateInto(buffer, size) : copyInto(buffer, size);
        return got > 0 ? bounded(buffer, got) : got;
    }

    StreamError error() const { return error_; }
    int systemError() const { return systemError_; }
    bool isCompressed() const { return inflating_; }
    // Whether the first member carries bgzip's BC field, and whether the input
    // ended with bgzip's end-of-file member.
    bool isBgzip() const { return bgzip_; }
    // The bytes read from the descriptor so far, and their SHA-256.
    std::uint64_t bytesRead() const { return bytesRead_; }
    std::string digest() { return hash_.hexDigest(); }
    bool endsWithBgzipMarker() const
    {
        return tailSize_ == tail_.size() && tail_ == bgzipEndOfFile;
    }

private:
    // Decides from the first two bytes whether the stream is gzip.
    bool start()
    {
        started_ = true;
        while (stream_.avail_in < 2 && !inputEnded_)
            if (!fill()) return false;
        if (stream_.avail_in < 2 || stream_.next_in[0] != 0x1f || stream_.next_in[1] != 0x8b) return true;
        while (stream_.avail_in < 18 && !inputEnded_)
            if (!fill()) return false;
        // FEXTRA set, and the first extra subfield is 'B' 'C' (bgzip's block size).
        const unsigned char* header = stream_.next_in;
        bgzip_ = stream_.avail_in >= 18 && (header[3] & 4) != 0 && header[12] == 'B' && header[13] == 'C';
        if (inflateInit2(&stream_, 15 + 16) != Z_OK) {  // gzip wrapper only
            error_ = StreamError::outOfMemory;
            return false;
        }
        inflating_ = true;
        return true;
    }

    // Appends what one read() gives to the unread input. False on an error.
    bool fill()
    {
        if (stream_.avail_in > 0) std::memmove(input_.data(), stream_.next_in, stream_.avail_in);
        stream_.next_in = input_.data();
        unsigned char* const end = input_.data() + stream_.avail_in;
        const std::size_t room = input_.size() - stream_.avail_in;
        ssize_t got;
        do {
            got = ::read(descriptor_, end, room);
        } while (got < 0 && errno == EINTR);
        if (got < 0) {
            systemError_ = errno;
            error_ = StreamError::systemError;
            return false;
        }
        if (got == 0) inputEnded_ = true;
        taken(end, static_cast<std::size_t>(got));
        remember(end, static_cast<std::size_t>(got));
        stream_.avail_in += static_cast<uInt>(got);
        return true;
    }

    void taken(const unsigned char* bytes, std::size_t count)
    {
        bytesRead_ += count;
        hash_.add(bytes, count);
    }

    // Keeps the last bytes of the input, for the end-of-file marker.
    void remember(const unsigned char* bytes, std::size_t count)
    {
        if (count >= tail_.size()) {
            std::memcpy(tail_.data(), bytes + count - tail_.size(), tail_.size());
            tailSize_ = tail_.size();
            return;
        }
        const std::size_t keep = std::min(tailSize_, tail_.size() - count);
        std::memmove(tail_.data(), tail_.data() + tailSize_ - keep, keep);
        std::memcpy(tail_.data() + keep, bytes, count);
        tailSize_ = keep + count;
    }

    // Counts the bytes handed out and the length of the line they end in; a
    // line or a whole input past its bound ends the data with an error, so
    // that a never-ending input (/dev/zero, an endless pipe) is refused after
    // a bounded read instead of buffered without end.
    int bounded(const unsigned char* buffer, int got)
    {
        delivered_ += static_cast<std::uint64_t>(got);
        const void* lastLineEnd = memrchr(buffer, '\n', static_cast<std::size_t>(got));
        if (lastLineEnd == nullptr)
            lineLength_ += static_cast<std::uint64_t>(got);
        else
            lineLength_ = static_cast<std::uint64_t>(buffer + got - static_cast<const unsigned char*>(lastLineEnd) - 1);
        if (lineLength_ > longestSequenceLine) error_ = StreamError::lineTooLong;
        else if (delivered_ > longestSequenceInput) error_ = StreamError::inputTooLong;
        return error_ == StreamError::none ? got : 0;
    }

    int copyInto(unsigned char* buffer, int size)
    {
        if (stream_.avail_in > 0) {  // the bytes start() looked at
            const uInt count = std::min(stream_.avail_in, static_cast<uInt>(size));
            std::memcpy(buffer, stream_.next_in, count);
            stream_.next_in += count;
            stream_.avail_in -= count;
            return static_cast<int>(count);
        }
        if (inputEnded_) return 0;
        ssize_t got;
        do {
            got = ::read(descriptor_, buffer, static_cast<std::size_t>(size));
        } while (got < 0 && errno == EINTR);
        if (got < 0) {
            systemError_ = errno;
            error_ = StreamError::systemError;
            return 0;
        }
        if (got == 0) inputEnded_ = true;
        taken(buffer, static_cast<std::size_t>(got));
        return static_cast<int>(got);
    }

    int inflateInto(unsigned char* buffer, int size)
    {
        stream_.next_out = buffer;
        stream_.avail_out = static_cast<uInt>(size);
        while (stream_.avail_out > 0) {
            if (stream_.avail_in == 0 && !inputEnded_ && !fill()) return 0;
            if (stream_.avail_in == 0) {
                if (!memberEnded_) error_ = StreamError::corruptGzip;  // cut inside a member
                break;
            }
            if (memberEnded_) {  // more input: it must be the next member
                inflateReset(&stream_);
                memberEnded_ = false;
            }
            const int result = inflate(&stream_, Z_NO_FLUSH);
            if (result == Z_STREAM_END) {
                memberEnded_ = true;
            } else if (result == Z_MEM_ERROR) {
                error_ = StreamError::outOfMemory;
                break;
            } else if (result != Z_OK && !(result == Z_BUF_ERROR && stream_.avail_in == 0)) {
                error_ = StreamError::corruptGzip;  // bad header, bad data, bad checksum
                break;
            }
        }
        return error_ == StreamError::none ? size - static_cast<int>(stream_.avail_out) : 0;
    }

    int descriptor_;
    std::uint64_t bytesRead_ = 0;
    Sha256 hash_;
    std::vector<unsigned char> input_;
    z_stream stream_{};
    bool started_ = false;
    bool inputEnded_ = false;
    bool inflating_ = false;
    bool memberEnded_ = false;
    StreamError error_ = StreamError::none;
    int systemError_ = 0;
    bool bgzip_ = false;
    std::array<unsigned char, bgzipEndOfFile.size()> tail_{};
    std::size_t tailSize_ = 0;
    std::uint64_t delivered_ = 0;
    std::uint64_t lineLength_ = 0;
};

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

class UniqueDescriptor {
public:
    explicit UniqueDescriptor(int descriptor) : descriptor_(descriptor) {}
    UniqueDescriptor(const UniqueDescriptor&) = delete;
    UniqueDescriptor& operator=(const UniqueDescriptor&) = delete;
    ~UniqueDescriptor()
    {
        if (descriptor_ >= 0) ::close(descriptor_);
    }

    int get() const { return descriptor_; }

private:
    int descriptor_;
};

// ---------------------------------------------------------------------------
// What each byte of a sequence line is.

enum class ByteKind : unsigned char { blank, base, otherLetter, binary };

constexpr std::array<ByteKind, 256> makeByteKinds()
{
    std::array<ByteKind, 256> kinds{};
    for (int byte = 0; byte < 256; ++byte) {
        if (byte < 0x20 || byte >= 0x7f)
            kinds[byte] = ByteKind::binary;
        else
            kinds[byte] = ByteKind::otherLetter;
    }
    for (const unsigned char blank : {' ', '\t', '\r', '\v', '\f'}) kinds[blank] = ByteKind::blank;
    for (const unsigned char base : {'A', 'C', 'G', 'T', 'a', 'c', 'g', 't'}) kinds[base] = ByteKind::base;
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

// Whether every byte of text is A, C, G or T in either case: setting bit 5
// makes upper case lower and maps no other byte to a, c, g or t. No branch
// in the loop, so that it runs in vector registers.
bool allBases(std::string_view text)
{
    unsigned char other = 0;
    for (const char c : text) {
        const auto lower = static_cast<unsigned char>(static_cast<unsigned char>(c) | 0x20u);
        other |= static_cast<unsigned char>(lower != 'a' && lower != 'c' && lower != 'g' && lower != 't');
    }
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

    [[noreturn]] void failBinary(char byte) const
    {
        fail("not a FASTA or FASTQ file: line " + std::to_string(lineNumber_) + " holds the byte " +
             hexByte(byte));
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
        fail("not a FASTA or FASTQ file: line " + std::to_string(lineNumber_) +
             " comes before the first title (a line starting with '>' or '@')");
    }

    void fastqTitleLine(std::string_view text)
    {
        if (isBlankLine(text)) return;
        if (text.front() != '@')
            fail("line " + std::to_string(lineNumber_) + " should be a FASTQ title (starting with '@')");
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
        const auto nameBegin = std::find_if_not(title.begin(), title.end(), isBlank);
        const auto nameEnd = std::find_if(nameBegin, title.end(), isBlank);
        if (nameBegin == nameEnd) fail("the title on line " + std::to_string(lineNumber_) + " has no name");

        name_.assign(nameBegin, nameEnd);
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

    // The letters go to the record as they are, with the buffer made for the
    // file when it was; the next record gets a buffer for what the file may
    // still hold. The skipped runs are copied, of exactly their own size.
    void finishRecord()
    {
        if (letters_.empty()) fail("record \"" + name_ + "\" has no A, C, G or T");
        SequenceRecord record;
        record.name = name_;
        record.title = title_;
        record.letters = std::move(letters_);
        letters_ = std::string();
        letters_.reserve(static_cast<std::size_t>(
            std::max<std::int64_t>(0, expectedBytes_ - lettersBefore_ - record.baseCount())));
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

std::string systemReason(int errorNumber)
{
    return std::strerror(errorNumber);
}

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

    ByteSource source(descriptor.get());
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

bool endsWithIgnoringCase(std::string_view text, std::string_view ending)
{
    if (text.size() < ending.size()) return false;
    return std::equal(ending.begin(), ending.end(), text.end() - static_cast<std::ptrdiff_t>(ending.size()),
                      [](char a, char b) {
                          return std::tolower(static_cast<unsigned char>(a)) ==
                                 std::tolower(static_cast<unsigned char>(b));
                      });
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

std::string genomeNameOf(const std::filesystem::path& path)
{
    if (path == "-") return "stdin";
    std::string name = path.filename().string();
    if (name.empty()) name = path.parent_path().filename().string();  // "dir/" names dir
    if (name.empty() || name == "." || name == "..") return "genome";

    static constexpr std::string_view endings[] = {".gz",  ".bgz", ".fa",    ".fasta", ".fna",
                                                   ".fas", ".fq",  ".fastq", ".txt"};
    for (bool stripped = true; stripped;) {
        stripped = false;
        for (const std::string_view ending : endings) {
            if (name.size() > ending.size() && endsWithIgnoringCase(name, ending)) {
                name.resize(name.size() - ending.size());
                stripped = true;
                break;
            }
        }
    }
    return name;
}

std::string safeRecordFolderName(std::string_view recordName)
{
    std::string safe(recordName);
    for (char& c : safe) {
        const bool kept = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                          c == '.' || c == '_' || c == '-';
        if (!kept) c = '_';
    }
    if (safe.empty() || safe == "." || safe == "..") safe.insert(0, "_");
    return safe;
}

}  // namespace tarnevo
