// The plain genome file the dialogue reads: every byte that is one of A, C, G,
// T, a, c, g, t is a base, kept as it stands; every other byte is skipped.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>

#include "composition/genome_sequence.hpp"

namespace tarnevo {

// The bounds of a plain-format genome, so that an input that never ends
// (/dev/zero, an endless pipe) is refused after a bounded read: 4 GiB of
// bytes, and the most letters a length of int can count.
inline constexpr std::uint64_t longestPlainGenomeFile = std::uint64_t{4} << 30;
inline constexpr int longestPlainGenome = 2147483647;

// Reads the file in one pass into memory, so a pipe, a named pipe or a process
// substitution (/dev/fd/N) serves as well as a file. Empty, with errno set,
// when the file cannot be opened or read; a directory gives EISDIR. Throws
// Failure (status 1) naming the file for a device (/dev/zero, a disk), and
// naming the bounds for a longer input.
std::optional<GenomeSequence> readGenomeFile(const std::filesystem::path& file);

}  // namespace tarnevo
