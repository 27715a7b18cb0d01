// The cache of sample profiles: what it gives back is bit for bit what it was
// given, it keeps no more than its bound and nothing it cannot give back
// exactly, it holds up under threads that fill and read it at once, and scans
// with it judge every window exactly as scans without it.
#include "scan/sample_profile_cache.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "composition/kmer_codes.hpp"
#include "composition/kmer_count_index.hpp"
#include "formats/profile_file.hpp"
#include "scan/first_phase.hpp"
#include "scan/profile_hand_off.hpp"
#include "scan/refinement.hpp"
#include "support/reference_scan.hpp"
#include "support/scan_recording.hpp"

namespace tarnevo {
namespace {

using testing_support::expectSameOutcomes;
using testing_support::randomGenome;
using testing_support::RecordingObserver;

// The profiles a memory hand-off makes of windows of one size, by start.
struct Profiles {
    Profiles(const std::string& letters, int k, int size, ProfileModel model)
        : index(letters, k, letters.size(), 1), k(k), size(size), model(model)
    {
    }
    // Counts the words of the window that begins at start and turns them into a profile with the
    // hand-off's own function. Its values carry the rounding of the profile files, which is what
    // lets the cache give them back exactly. Every call works in a fresh scratch, so no counts
    // carry over.
    std::vector<double> of(int start)
    {
        ProfileScratch scratch(k);
        index.countWindow(static_cast<std::size_t>(start), static_cast<std::size_t>(size), scratch.counts);
        std::vector<double> profile(wordCount(k));
        computeProfileAsRead(size, model, scratch, profile);
        return profile;
    }
    KmerCountIndex index;
    int k, size;
    ProfileModel model;
};

// Compares bytes, since == on doubles would let 0.0 pass for -0.0. The sizes are compared first,
// so memcmp stays inside both vectors.
bool sameBits(const std::vector<double>& a, const std::vector<double>& b)
{
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0;
}

TEST(SampleProfileCache, GivesBackEveryProfileItKeptBitForBit)
{
    const std::string letters = randomGenome(7, 20000);
    struct Case {
        int k, size;
        ProfileModel model;
    };
    // The plain case needs a k this large: a word then weighs about 2/256 = 0.0078, while at k = 2
    // it would be about 0.125 and the profile would not be kept.
    for (const Case c : {Case{4, 5000, ProfileModel::markov}, Case{3, 700, ProfileModel::markov},
                         Case{4, 5000, ProfileModel::plain}, Case{6, 1500, ProfileModel::markov}}) {
        SCOPED_TRACE(testing::Message() << "k " << c.k << ", window " << c.size);
        Profiles profiles(letters, c.k, c.size, c.model);
        SampleProfileCache cache(wordCount(c.k));
        // Window starts lie below this range; the last one used, 20000 - size - 1, is the highest
        // that does.
        cache.restart(20000 - c.size);
        std::vector<double> found(wordCount(c.k), -1.0);
        for (const int start : {0, 124, 248, 9000, 20000 - c.size - 1}) {
            // Nothing is kept yet for this start, so the lookup must miss even though other starts
            // are already stored.
            EXPECT_FALSE(cache.find(start, found)) << "start " << start;
            cache.keep(start, profiles.of(start));
        }
        // Read back in another order than they were kept, so a cache that simply replayed its
        // entries would fail.
        for (const int start : {9000, 0, 248, 124, 20000 - c.size - 1}) {
            ASSERT_TRUE(cache.find(start, found)) << "start " << start;
            EXPECT_TRUE(sameBits(found, profiles.of(start))) << "start " << start;
        }
        EXPECT_FALSE(cache.find(1, found));
        EXPECT_EQ(cache.entries(), 5u);
    }
}

TEST(SampleProfileCache, AFullCacheFindsEachStartsOwnProfile)
{
    // 64 entries in a table of 128 slots: starts share their first slots.
    SampleProfileCache cache(4);
    // The range limits how many entries fit, here 64; the starts kept below run up to 189.
    cache.restart(64);
    // The first value is the start itself in micro-units, so a profile handed out for the wrong
    // start shows. All values are whole micro-units, as keeping them requires.
    const auto profileOf = [](int start) {
        return std::vector<double>{static_cast<double>(start) / 1e6, 0.000001, 0, static_cast<double>(start % 7) / 1e6};
    };
    for (int start = 0; start < 64 * 3; start += 3) cache.keep(start, profileOf(start));
    EXPECT_EQ(cache.entries(), 64u);
    std::vector<double> found(4);
    // Two of every three starts were never kept and must miss although the cache is full.
    for (int start = 0; start < 64 * 3; ++start) {
        const bool kept = start % 3 == 0;
        ASSERT_EQ(cache.find(start, found), kept) << "start " << start;
        if (kept) {
            EXPECT_EQ(found, profileOf(start)) << "start " << start;
        }
    }
}

TEST(SampleProfileCache, KeepsNoValueItCannotGiveBackExactly)
{
    // Without the Markov model a word of k = 2 weighs about 2/16: far above 16 bits of micro-units.
    const std::string letters = randomGenome(7, 20000);
    Profiles plain(letters, 2, 3000, ProfileModel::plain);
    SampleProfileCache kept(wordCount(2));
    kept.restart(17000);
    std::vector<double> profile(wordCount(2));
    kept.keep(500, plain.of(500));
    // About 0.125 is 125000 micro-units, more than the 65535 that 16 bits hold.
    EXPECT_FALSE(kept.find(500, profile));
    EXPECT_EQ(kept.entries(), 0u);


    SampleProfileCache cache(4);
    cache.restart(100);
    std::vector<double> found(4);
    // In the three profiles after this one a single value does not fit while the rest are 0: one
    // such value is enough for the whole profile to be turned away.
    cache.keep(1, std::vector<double>{0.065535, 0, 0, 0.000001});  // the largest value that fits
    cache.keep(2, std::vector<double>{0.065536, 0, 0, 0});          // one micro-unit more
    cache.keep(3, std::vector<double>{0.0000015, 0, 0, 0});         // not whole micro-units
    cache.keep(4, std::vector<double>{-0.000001, 0, 0, 0});
    EXPECT_TRUE(cache.find(1, found));
    EXPECT_EQ(found, (std::vector<double>{0.065535, 0, 0, 0.000001}));
    EXPECT_FALSE(cache.find(2, found));
    EXPECT_FALSE(cache.find(3, found));
    EXPECT_FALSE(cache.find(4, found));
}

TEST(SampleProfileCache, HoldsNoMoreThanItsBound)
{
    // 4^7 values a profile: the pool of 16 MiB holds 512 of them.
    const std::size_t words = wordCount(7);
    SampleProfileCache cache(words);
    cache.restart(1 << 20);
    // Each value takes 2 bytes, so a profile of 16384 values takes 32768 bytes and 16 MiB / 32768
    // = 512. The range of 2^20 is too large to lower that.
    EXPECT_EQ(cache.capacity(), SampleProfileCache::poolBytes / (2 * words));
    const std::vector<double> profile(words, 0.000002);
    for (int start = 0; start < 600; ++start) cache.keep(start, profile);
    EXPECT_EQ(cache.entries(), cache.capacity());
    std::vector<double> found(words);
    // Once full, the cache turns new profiles away and does not replace old ones: start 0 stays
    // and start 599 never gets in.
    EXPECT_TRUE(cache.find(0, found));
    EXPECT_FALSE(cache.find(599, found));
    // No more entries than starts below the range; a restart forgets every entry.
    SampleProfileCache small(256);
    // With short profiles and a huge range the fixed limit on entries decides; after restart(40)
    // the range does. Capacity is thus set again by each restart.
    small.restart(1 << 30);
    EXPECT_EQ(small.capacity(), SampleProfileCache::largestEntryCount);
    small.restart(40);
    EXPECT_EQ(small.capacity(), 40u);
    cache.restart(1000);
    EXPECT_FALSE(cache.find(0, found));
    EXPECT_EQ(cache.entries(), 0u);
}

TEST(SampleProfileCache, ThreadsFillingAndReadingAtOnceGetTheProfilesTheyWouldMake)
{
    const std::string letters = randomGenome(11, 30000);
    Profiles profiles(letters, 4, 2000, ProfileModel::markov);
    std::vector<std::vector<double>> expected;
    // Made before the threads start, which then only read them. The last start is 199 * 124 =
    // 24676, below the range of 28000.
    for (int start = 0; start < 200; ++start) expected.push_back(profiles.of(start * 124));
    SampleProfileCache cache(wordCount(4));
    cache.restart(28000);
    // One counter per thread, so the threads share no counter; they are read only after every
    // join.
    std::vector<int> wrong(8, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&, t] {
            std::vector<double> found(wordCount(4));
            for (int round = 0; round < 5; ++round)
                for (int i = 0; i < 200; ++i) {
                    // As 7 and 200 have no common factor, each round visits all 200 starts once.
                    // The offset t * 13 lets the threads begin apart: thread 0 goes 0, 7, 14 and
                    // thread 1 goes 13, 20, 27. They still meet on the same starts, some filling
                    // while others read.
                    const int start = ((i * 7 + t * 13) % 200);
                    if (cache.find(start * 124, found))
                        wrong[static_cast<std::size_t>(t)] += !sameBits(found, expected[static_cast<std::size_t>(start)]);
                    else
                        cache.keep(start * 124, expected[static_cast<std::size_t>(start)]);
                }
        });
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(wrong, std::vector<int>(8, 0));
    // Several threads may miss the same start and all offer its profile, yet it must count as one
    // entry.
    EXPECT_EQ(cache.entries(), 200u);
}

// Scans that offer the cache (a genome far below 4 megabases: every sample
// start lies on the grid) judge each window as scans that make every profile.
TEST(SampleProfileCache, ScansWithAndWithoutItJudgeEveryWindowAlike)
{
    const std::string letters = randomGenome(5, 6500);
    const std::vector<int> lengths{4000, 2500};
    const ScanSequence genome(letters, lengths);
    // Both parameter sets are filled by position: k, window size, sample count and step, then the
    // window increment for the first phase only, the file names and last the measure.
    const FirstPhaseParameters first{4, 800, 10, 50, 400, "", 4};
    const RefinementParameters refine{4, 400, 10, 25, "", "", 4};
    const std::vector<IslandList> islands{{{1000, 2500}}, {{500, 1500}}};
    for (const int threads : {1, 4}) {
        SCOPED_TRACE(testing::Message() << threads << " threads");
        // The two hand-offs differ only in the caching switch. Seed and thread count are the same
        // in both scans, so a difference in outcomes can only come from the cache.
        MemoryHandOff cached(first.measure), uncached(first.measure, SampleCaching::off);
        RecordingObserver withCache, withoutCache;
        scanFirstPhase(genome, first, 3, threads, cached, withCache);
        scanFirstPhase(genome, first, 3, threads, uncached, withoutCache);
        expectSameOutcomes(withCache.outcomes, withoutCache.outcomes);
        // Equal outcomes would mean nothing if the cache were never hit, so a minimum share of
        // hits is required. It is a bound and not an exact count, because with several threads the
        // number of hits can depend on their timing.
        EXPECT_GT(cached.cachedSampleProfiles(), cached.sampleProfiles() / 4)
            << cached.sampleProfiles() << " sample profiles";
        EXPECT_EQ(uncached.cachedSampleProfiles(), 0);

        // New hand-offs, so the counts of the first phase do not enter those of the refinement.
        MemoryHandOff refinedCached(refine.measure), refinedUncached(refine.measure, SampleCaching::off);
        RecordingObserver refinedWith, refinedWithout;
        scanRefinement(genome, islands, refine, 3, threads, refinedCached, refinedWith);
        scanRefinement(genome, islands, refine, 3, threads, refinedUncached, refinedWithout);
        expectSameOutcomes(refinedWith.outcomes, refinedWithout.outcomes);
        EXPECT_GT(refinedCached.cachedSampleProfiles(), refinedCached.sampleProfiles() / 10)
            << refinedCached.sampleProfiles() << " sample profiles";
    }
}

}  // namespace
}  // namespace tarnevo
