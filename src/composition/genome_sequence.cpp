#include "composition/genome_sequence.hpp"

#include "core/unique_file.hpp"

#include <cerrno>
#include <cstdio>
#include <memory>
#include <ostream>
#include <system_error>

namespace tarnevo {

namespace {


bool isBase(char c)
{
    switch (c) {
        case 'A':
        case 'C':
        case 'G':
        case 'T':
        case 'a':
        case 'c':
        case 'g':
        case 't':
            return true;
        default:
            return false;
    }
}

// Calls take(chunk) for the file's bytes from its current position to its end,
// a chunk at a time. A read error counts as the end of the file.
template <typename Take>
void forEachChunk(std::FILE* file, Take take)
{
    char chunk[1 << 16];
    for (std::size_t got; (got = std::fread(chunk, 1, sizeof chunk, file)) > 0;)
        take(std::string_view(chunk, got));
}

std::size_t countBases(std::FILE* file)
{
    std::size_t bases = 0;
    forEachChunk(file, [&](std::string_view chunk) {
        for (const char c : chunk) bases += isBase(c) ? 1 : 0;
    });
    return bases;
}

// Stores the bases of the file into letters, which holds room for exactly the
// number the first pass counted; a file that changed in between gives at most
// that many.
void storeBases(std::FILE* file, std::string& letters)
{
    std::size_t stored = 0;
    forEachChunk(file, [&](std::string_view chunk) {
        for (const char c : chunk)
            if (isBase(c) && stored < letters.size()) letters[stored++] = c;
    });
    letters.resize(stored);  // only ever shrinks: no second allocation
}

GenomeSequence readOpenGenome(std::FILE* file)
{
    const std::size_t length = countBases(file);
    std::rewind(file);
    GenomeSequence genome;
    genome.letters = std::string(length, '\0');  // one allocation of exactly length letters
    storeBases(file, genome.letters);
    return genome;
}

}  // namespace

std::optional<GenomeSequence> readGenomeFile(const std::filesystem::path& file)
{
    const UniqueFile open(std::fopen(file.c_str(), "r"));
    if (!open) return std::nullopt;
    return readOpenGenome(open.get());
}

}  // namespace tarnevo
