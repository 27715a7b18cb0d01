/*
 * Computes the profiles of a probing window and its samples from the k-mer count indexes, reusing
 * sample profiles that a cache already holds. handOver looks up every sample first, then copies or
 * makes each profile in turn, and publishes the new ones at the end. Buffers come from the
 * caller's own WindowWork, while the running totals are atomic because concurrent calls share
 * them.
 */
#include "scan/profile_hand_off.hpp"

#include <algorithm>

#include "composition/kmer_codes.hpp"
#include "composition/profile_codec.hpp"

namespace tarnevo {

// The buffers take a negative sampleCount as 0, since converting it to size_t would ask for an
// enormous size. With k = 4 and b = 10, sampleProfiles holds 3 · 10 · 256 = 7680 values.
WindowWork::WindowWork(int kmerLength, int sampleCount)
    : profile(kmerLength),
      windowProfile(wordCount(kmerLength), 0.0),
      sampleProfiles(3 * static_cast<std::size_t>(std::max(sampleCount, 0)) * wordCount(kmerLength), 0.0),
      cachedSamples(3 * static_cast<std::size_t>(std::max(sampleCount, 0)), nullptr),
      stagedSamples(3 * static_cast<std::size_t>(std::max(sampleCount, 0))),
      judgement(sampleCount)
{
}

namespace {

void profileInMemory(const KmerCountIndex& index, int start, int size, ProfileModel model, ProfileScratch& scratch,
                     std::span<double> profile)
{
    index.countWindow(static_cast<std::size_t>(start), static_cast<std::size_t>(size), scratch.counts);
    computeProfileAsRead(size, model, scratch, profile);
}

}  // namespace

void MemoryHandOff::handOver(const HandOffWindow& window, WindowWork& work)
{
    profileInMemory(window.probe, window.start, window.size, model_, work.profile, work.windowProfile);
    const std::size_t n = work.windowProfile.size();
    std::span<double> samples(work.sampleProfiles);
    const std::size_t count = window.sampleStarts.size();
    const auto size = static_cast<std::size_t>(window.size);
    SampleProfileCache* const cache = caching_ == SampleCaching::on ? window.sampleCache : nullptr;
    // What the cache holds is looked up first and fetched at once, many
    // entries in flight together; the rows of each sample that must be made
    // are fetched while the one before it is made.
    std::vector<SampleProfileCache::Entry>& entries = work.cachedSamples;
    entries.resize(count);
    long long cached = 0;
    for (std::size_t i = 0; i < count; ++i) {
        entries[i] = cache ? cache->entry(window.sampleStarts[i]) : nullptr;
        if (entries[i]) {
            cache->prefetch(entries[i]);
            ++cached;
        }
    }
    // Passes over samples the cache holds: if 1 and 2 are cached, the call made at sample 0
    // prefetches 3. Past the last sample it does nothing.
    const auto fetch = [&](std::size_t from) {
        while (from < count && entries[from]) ++from;
        if (from < count) window.samples.prefetchWindow(static_cast<std::size_t>(window.sampleStarts[from]), size);
    };
    std::vector<SampleProfileCache::Staged>& staged = work.stagedSamples;
    // Without this, profiles staged for the previous window would be published again.
    staged.clear();
    if (count > 0) fetch(0);
    for (std::size_t i = 0; i < count; ++i) {
        // Sample i owns the n values from i · n, so sampleStarts must not outnumber the 3·b rows
        // allotted.
        const std::span<double> profile = samples.subspan(i * n, n);
        if (entries[i]) {
            cache->copy(entries[i], profile);
            continue;
        }
        fetch(i + 1);
        profileInMemory(window.samples, window.sampleStarts[i], window.size, model_, work.profile, profile);
        if (cache)
            if (const auto made = cache->stage(window.sampleStarts[i], profile)) staged.push_back(*made);
    }
    // Made visible to every thread together, after the stores of every profile.
    for (const SampleProfileCache::Staged& made : staged) cache->publish(made);
    // Relaxed order is enough, as no other data is read on the strength of these totals.
    if (cache) {
        profiles_.fetch_add(static_cast<long long>(count), std::memory_order_relaxed);
        cached_.fetch_add(cached, std::memory_order_relaxed);
    }
}

}  // namespace tarnevo
