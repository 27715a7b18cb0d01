// ByteSource: the bytes of an input in one forward pass, plain bytes passed
// through or gzip inflated on the fly, counted and checksummed as they come
// and bounded, for the sequence file reader's line reader.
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
#pragma once

#include <zlib.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/sha256.hpp"

namespace tarnevo {

enum class StreamError { none, systemError, corruptGzip, outOfMemory, lineTooLong, inputTooLong };

// bgzip ends every file with this empty member; a file cut at a block
// boundary inflates cleanly but lacks it.
inline constexpr std::array<unsigned char, 28> bgzipEndOfFile = {
    0x1f, 0x8b, 0x08, 0x04, 0, 0, 0, 0, 0, 0xff, 0x06, 0, 0x42, 0x43, 0x02, 0, 0x1b, 0, 0x03, 0, 0, 0, 0, 0,
    0,    0,    0,    0};

// What a source hands out before it ends with an error: lines of at most
// longestLine bytes, and at most longestInput bytes in all (after inflating),
// so that a never-ending input (/dev/zero, an endless pipe) is refused after
// a bounded read instead of buffered without end.
struct ByteSourceBounds {
    std::uint64_t longestLine;
    std::uint64_t longestInput;
};

class ByteSource {
public:
    // Reads from descriptor, which stays the caller's.
    ByteSource(int descriptor, ByteSourceBounds bounds);
    ByteSource(const ByteSource&) = delete;
    ByteSource& operator=(const ByteSource&) = delete;
    ~ByteSource();

    // Up to size bytes into buffer; 0 at the end of the data or after an error.
    int read(unsigned char* buffer, int size);

    StreamError error() const { return error_; }
    int systemError() const { return systemError_; }
    bool isCompressed() const { return inflating_; }
    // Whether the first member carries bgzip's BC field, and whether the input
    // ended with bgzip's end-of-file member.
    bool isBgzip() const { return bgzip_; }
    bool endsWithBgzipMarker() const { return tailSize_ == tail_.size() && tail_ == bgzipEndOfFile; }
    // The bytes read from the descriptor so far, and their SHA-256.
    std::uint64_t bytesRead() const { return bytesRead_; }
    std::string digest() { return hash_.hexDigest(); }

private:
    bool start();
    bool fill();
    void taken(const unsigned char* bytes, std::size_t count);
    void remember(const unsigned char* bytes, std::size_t count);
    int bounded(const unsigned char* buffer, int got);
    int copyInto(unsigned char* buffer, int size);
    int inflateInto(unsigned char* buffer, int size);

    int descriptor_;
    ByteSourceBounds bounds_;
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

}  // namespace tarnevo
