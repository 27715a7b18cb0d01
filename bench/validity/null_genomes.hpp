// Island-free genomes for judging island calls: every window of such a genome
// that a scan calls significant is a false positive.
//
// Three kinds, each drawn from a seed and the same for the same seed on every
// machine (only std::mt19937_64's raw output is used, never a library
// distribution):
//   - independent letters at a chosen G+C content;
//   - an order-5 Markov chain whose transitions are counted on a real
//     chromosome, both strands, so its words up to six letters look native;
//   - a real chromosome with its known islands cut out and the rest cut into
//     blocks laid end to end in a random order. It keeps the chromosome's own
//     atypical stretches (ribosomal RNA operons, highly expressed genes), so it
//     is a harder null than the other two.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "formats/sequence_file.hpp"

namespace tarnevo::validity {

// A stretch of a record as written: 0-based start, end exclusive.
struct Stretch {
    std::int64_t start = 0;
    std::int64_t end = 0;

    friend bool operator==(const Stretch&, const Stretch&) = default;
};

// The generator of every null genome.
class Draws {
public:
    explicit Draws(std::uint64_t seed) : engine_(seed) {}

    // Uniform in [0, bound), bound >= 1, without modulo bias.
    std::uint64_t below(std::uint64_t bound);

    // Uniform in [0, 1) with 53 bits.
    double unit() { return static_cast<double>(engine_() >> 11) * 0x1.0p-53; }

    // A fair coin.
    bool bit() { return (engine_() >> 63) != 0; }

private:
    std::mt19937_64 engine_;
};

// length letters A, C, G, T, each G or C with probability gc / 2 and each A or
// T with probability (1 - gc) / 2.
std::string uniformLetters(std::int64_t length, double gc, std::uint64_t seed);

// Counts of the six-letter words of a sequence and of its reverse complement.
// The index of a word is its 2-bit code, first letter highest (A 0, C 1, G 2,
// T 3), so the five-letter context of word i is i / 4 and its last letter i % 4.
struct MarkovCounts {
    static constexpr int order = 5;
    static constexpr int words = 4096;
    std::array<std::uint64_t, words> counts{};
};

// Letters other than A, C, G, T (either case) break the words: no word spans one.
MarkovCounts countWords(std::string_view letters);

// length letters of the order-5 chain: the first six letters are one word drawn
// in proportion to its count, every further letter follows the counts of the
// words that extend the last five letters (uniform for a context never seen).
std::string markovLetters(const MarkovCounts& model, std::int64_t length, std::uint64_t seed);

// The letters of the record outside the stretches (positions as written), in
// order, cut into blocks of blockSize letters (the last one may be shorter) laid
// end to end in a random order. Upper case.
std::string shuffledOutside(const SequenceRecord& record, const std::vector<Stretch>& removed, int blockSize,
                            std::uint64_t seed);

// The rows of a reference-regions table (accession, class, name, start, end,
// evidence; 1-based inclusive) for the accession whose class is island or
// island-comparative, as 0-based end-exclusive stretches.
std::vector<Stretch> islandStretches(const std::filesystem::path& table, std::string_view accession);

// A FASTA record: ">name", then the letters 80 to a line.
std::string fastaText(std::string_view name, std::string_view letters);

}  // namespace tarnevo::validity
