// SHA-256 of a stream of bytes (nettle's implementation), the checksum that
// sha256sum prints, so that an input named in a result file's provenance can
// be checked against the file the run read.
#pragma once

#include <nettle/sha2.h>

#include <string>
#include <string_view>

namespace tarnevo {

class Sha256 {
public:
    Sha256();
    void add(const void* bytes, std::size_t count);
    void add(std::string_view bytes) { add(bytes.data(), bytes.size()); }
    // The digest as 64 lower-case hexadecimal digits; the state starts anew.
    std::string hexDigest();

private:
    sha256_ctx context_{};
};

// The digest of bytes, as Sha256::hexDigest gives it.
std::string sha256Hex(std::string_view bytes);

}  // namespace tarnevo
