/*
 * Feeds bytes to nettle's running SHA-256 state, in one piece or several with the same result,
 * then spells the digest out as text.
 */
#include "core/sha256.hpp"

#include <array>

namespace tarnevo {

Sha256::Sha256()
{
    sha256_init(&context_);
}

void Sha256::add(const void* bytes, std::size_t count)
{
    sha256_update(&context_, count, static_cast<const std::uint8_t*>(bytes));
}

std::string Sha256::hexDigest()
{
    std::array<std::uint8_t, SHA256_DIGEST_SIZE> digest{};
    sha256_digest(&context_, digest.size(), digest.data());  // also starts the state anew
    constexpr std::string_view hexDigits = "0123456789abcdef";
    std::string text;
    for (const std::uint8_t byte : digest) {
        // High half first: the byte 0x3f becomes "3", then "f".
        text += hexDigits[byte >> 4];
        text += hexDigits[byte & 0xf];
    }
    return text;
}

std::string sha256Hex(std::string_view bytes)
{
    Sha256 hash;
    hash.add(bytes);
    return hash.hexDigest();
}

}  // namespace tarnevo
