#include "formats/byte_source.hpp"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace tarnevo {

ByteSource::ByteSource(int descriptor, ByteSourceBounds bounds)
    : descriptor_(descriptor), bounds_(bounds), input_(1 << 17)
{
}

ByteSource::~ByteSource()
{
    if (inflating_) inflateEnd(&stream_);
}

int ByteSource::read(unsigned char* buffer, int size)
{
    if (error_ != StreamError::none || size <= 0) return 0;
    if (!started_ && !start()) return 0;
    const int got = inflating_ ? inflateInto(buffer, size) : copyInto(buffer, size);
    return got > 0 ? bounded(buffer, got) : got;
}

// Decides from the first two bytes whether the stream is gzip.
bool ByteSource::start()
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
bool ByteSource::fill()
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

void ByteSource::taken(const unsigned char* bytes, std::size_t count)
{
    bytesRead_ += count;
    hash_.add(bytes, count);
}

// Keeps the last bytes of the input, for the end-of-file marker.
void ByteSource::remember(const unsigned char* bytes, std::size_t count)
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
// line or a whole input past its bound ends the data with an error.
int ByteSource::bounded(const unsigned char* buffer, int got)
{
    delivered_ += static_cast<std::uint64_t>(got);
    const void* lastLineEnd = memrchr(buffer, '\n', static_cast<std::size_t>(got));
    if (lastLineEnd == nullptr)
        lineLength_ += static_cast<std::uint64_t>(got);
    else
        lineLength_ = static_cast<std::uint64_t>(buffer + got - static_cast<const unsigned char*>(lastLineEnd) - 1);
    if (lineLength_ > bounds_.longestLine) error_ = StreamError::lineTooLong;
    else if (delivered_ > bounds_.longestInput) error_ = StreamError::inputTooLong;
    return error_ == StreamError::none ? got : 0;
}

int ByteSource::copyInto(unsigned char* buffer, int size)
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

int ByteSource::inflateInto(unsigned char* buffer, int size)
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

}  // namespace tarnevo
