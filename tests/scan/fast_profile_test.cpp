// The fast path of the in-memory hand-off beside the plain one: a window's
// counts from the count index (16-bit rows, the nearest checkpoint, rows
// fetched ahead), its profile rounded in vector registers, must equal the
// literal profile (every word looked up in the dictionary's tree, every value
// computed as (c / s + c / p) / w) rounded as the profile files round it, bit
// for bit, on a genome long enough to cross many blocks of the index's rows.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "composition/kmer_codes.hpp"
#include "composition/kmer_count_index.hpp"
#include "composition/profile_codec.hpp"
#include "scan/profile_hand_off.hpp"
#include "support/literal_profile.hpp"

namespace tarnevo {
namespace {

// Uniform letters with a GC-rich stretch and a run of one letter longer than
// a block of the index, in both cases.
std::string longGenome()
{
    std::mt19937 random(20261225);
    std::string genome(600'000, 'a');
    for (char& letter : genome) letter = "acgtACGT"[random() >> 29];
    for (std::size_t i = 150'000; i < 230'000; ++i) genome[i] = "ggccat"[random() % 6];
    std::fill_n(genome.begin() + 300'000, 140'000, 'A');
    return genome;
}

std::vector<double> literalAsRead(int k, std::string_view window, DistanceMeasure measure)
{
    KmerDictionary dictionary;
    buildDictionary(dictionary, k);
    std::vector<double> values =
        testing_support::literalProfile(k, window, static_cast<int>(window.size()), dictionary, measure);
    for (double& value : values) value = profileValueAsRead(value);
    return values;
}

void expectSameBits(std::span<const double> fast, const std::vector<double>& literal, const std::string& what)
{
    ASSERT_EQ(fast.size(), literal.size()) << what;
    for (std::size_t code = 0; code < literal.size(); ++code)
        ASSERT_EQ(std::bit_cast<std::uint64_t>(fast[code]), std::bit_cast<std::uint64_t>(literal[code]))
            << what << " code " << code << ": " << fast[code] << " against " << literal[code];
}

struct Case {
    int k;
    DistanceMeasure measure;
    int size;
};

TEST(FastProfile, EqualsTheLiteralProfileRoundedAsTheFilesRoundIt)
{
    const std::string genome = longGenome();
    std::mt19937 random(77);
    // The literal Markov profile walks the whole tree for every word, so the
    // Markov cases stay at k <= 4.
    for (const Case& c : {Case{1, 4, 5000}, Case{2, 1, 20000}, Case{3, 4, 5000}, Case{4, 4, 5000},
                          Case{4, 1, 20000}, Case{4, 4, 997}, Case{5, 2, 5000}, Case{6, 1, 5000}, Case{7, 1, 20000}}) {
        for (const int threads : {1, 4}) {
            const KmerCountIndex index(genome, c.k, KmerCountIndex::defaultMemoryBudget, threads);
            ASSERT_GT(index.spacing(), 0u);
            // Samples at random, at the ends of the genome, and ending either
            // side of blocks of full rows and of half-way points between checkpoints.
            std::vector<int> starts;
            const int last = static_cast<int>(genome.size()) - c.size;
            for (int i = 0; i < 6; ++i) starts.push_back(static_cast<int>(random() % static_cast<unsigned>(last)));
            starts.push_back(0);
            starts.push_back(last);
            const auto block = static_cast<int>(index.blockLength());
            const auto half = static_cast<int>(index.spacing() / 2);
            for (const int edge : {block, 4 * block, 5 * block + half})
                for (const int shift : {-1, 0, 1}) {
                    starts.push_back(edge + shift);
                    starts.push_back(edge + shift - c.size + c.k - 1);
                }
            const int sampleCount = static_cast<int>(starts.size() / 3);
            starts.resize(static_cast<std::size_t>(3 * sampleCount));
            WindowWork work(c.k, sampleCount);
            MemoryHandOff handOff(c.measure);
            const int windowStart = 300'000 - c.size / 2;  // half in the run of one letter
            handOff.handOver({index, windowStart, c.size, index, starts}, work);

            const std::string what = "k " + std::to_string(c.k) + " measure " + std::to_string(c.measure) +
                                     " size " + std::to_string(c.size) + " threads " + std::to_string(threads);
            expectSameBits(work.windowProfile,
                           literalAsRead(c.k, std::string_view(genome).substr(windowStart, c.size), c.measure),
                           what + " window");
            const std::size_t n = wordCount(c.k);
            for (std::size_t i = 0; i < starts.size(); ++i)
                expectSameBits(std::span<const double>(work.sampleProfiles).subspan(i * n, n),
                               literalAsRead(c.k, std::string_view(genome).substr(starts[i], c.size), c.measure),
                               what + " sample at " + std::to_string(starts[i]));
        }
    }
}

// The quotient the kernel uses for a whole number of micro-units is the one the
// reader of a profile file makes by dividing, for every number a profile value
// below 10 can round to.
TEST(FastProfile, MicroUnitsBecomeTheValueTheReaderGivesBack)
{
    long long differ = 0;
    for (int units = 0; units <= 10'000'000; ++units)
        differ += profileMicroUnitsAsValue(units) != static_cast<double>(units) / 1e6;
    EXPECT_EQ(differ, 0);
    std::vector<double> read(1);
    for (const int units : {0, 1, 3, 999'999, 1'000'000, 1'234'567, 2'000'000, 9'999'999}) {
        char line[32];
        std::snprintf(line, sizeof line, "%d.%06d\n", units / 1'000'000, units % 1'000'000);
        ASSERT_EQ(parseProfileValues(line, read), 1u);
        EXPECT_EQ(std::bit_cast<std::uint64_t>(profileMicroUnitsAsValue(units)), std::bit_cast<std::uint64_t>(read[0]))
            << line;
    }
}

}  // namespace
}  // namespace tarnevo
