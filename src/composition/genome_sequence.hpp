// GenomeSequence: the bases of a plain-format sequence file. Every byte that is
// one of A, C, G, T, a, c, g, t is a base, kept as it stands (upper case stays
// upper case); every other byte is skipped. Positions count from 0.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "core/environment.hpp"

namespace tarnevo {

struct GenomeSequence {
    std::string letters;  // the bases in file order, case kept
    int length() const { return static_cast<int>(letters.size()); }
};

// Reads the file twice, counting the bases and then storing them in one
// allocation of exactly that size. Empty when the file cannot be opened.
std::optional<GenomeSequence> readGenomeFile(const std::filesystem::path& file);

enum class GenomePhase { firstPhase, refinement };

// Loads the genome of a scan. When the file cannot be opened it prints "Cannot
// open sequence file" on standard output (with a line end in the first phase,
// without one in the refinement), says on standard error which file could not
// be opened and why, and ends the run with status 1.
GenomeSequence loadGenome(const Environment& environment, const std::string& fileName, GenomePhase phase);

// The first phase's length check: unless the genome is longer than the initial
// window, prints "Check the Window size [Sugg: Minimize it]\n" and ends the run
// with status 0.
void checkGenomeLength(Console& console, const GenomeSequence& genome, int initialWindowSize);

}  // namespace tarnevo
