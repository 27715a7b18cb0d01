// Text compressed in memory, for the tests of the gzip readers.
#pragma once

#include <zlib.h>

#include <stdexcept>
#include <string>

namespace tarnevo::testing_support {

// content as one gzip member. Level 0 stores the content as it is.
inline std::string gzipped(const std::string& content, int level = Z_BEST_SPEED)
{
    z_stream stream{};
    if (deflateInit2(&stream, level, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::runtime_error("deflateInit2 failed");
    std::string out(deflateBound(&stream, content.size()), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(content.data()));
    stream.avail_in = static_cast<uInt>(content.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    const int result = deflate(&stream, Z_FINISH);
    deflateEnd(&stream);
    if (result != Z_STREAM_END) throw std::runtime_error("deflate did not finish");
    out.resize(stream.total_out);
    return out;
}

}  // namespace tarnevo::testing_support
