// GenomeSequence: the bases of a plain-format sequence file. Every byte that is
// one of A, C, G, T, a, c, g, t is a base, kept as it stands (upper case stays
// upper case); every other byte is skipped. Positions count from 0.
#pragma once

#include <filesystem>
#include <optional>
#include <string>


namespace tarnevo {

struct GenomeSequence {
    std::string letters;  // the bases in file order, case kept
    int length() const { return static_cast<int>(letters.size()); }
};

// Reads the file twice, counting the bases and then storing them in one
// allocation of exactly that size. Empty when the file cannot be opened.
std::optional<GenomeSequence> readGenomeFile(const std::filesystem::path& file);

}  // namespace tarnevo
