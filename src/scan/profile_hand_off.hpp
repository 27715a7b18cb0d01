// How a probing window's profiles reach its judgement: a front end supplies a
// ProfileHandOff. The dialogue's hand-off writes the profiles to files and
// reads them back for every window; the memory hand-off here rounds every
// value exactly as that round trip through a profile file does, so both give
// the same profiles bit for bit.
#pragma once

#include <atomic>
#include <span>
#include <string>
#include <vector>

#include "composition/distance_measure.hpp"
#include "composition/kmer_count_index.hpp"
#include "composition/window_profile.hpp"
#include "scan/sample_profile_cache.hpp"
#include "scan/window_judgement.hpp"

namespace tarnevo {

// What one thread needs to profile and judge a window, sized once per phase.
struct WindowWork {
    WindowWork(int kmerLength, int sampleCount);
    ProfileScratch profile;
    std::vector<double> windowProfile;   // 4^k values
    std::vector<double> sampleProfiles;  // 3·b·4^k values
    std::vector<SampleProfileCache::Entry> cachedSamples;   // 3·b: the cache's entry of each sample, if any
    std::vector<SampleProfileCache::Staged> stagedSamples;  // the profiles made, for the cache
    JudgementScratch judgement;
};

// One probing window as the hand-off sees it: its letters in the probe
// sequence, its samples' letters in the sample sequence.
struct HandOffWindow {
    const KmerCountIndex& probe;
    int start;
    int size;
    const KmerCountIndex& samples;
    std::span<const int> sampleStarts;  // 3·b starts
    // The sample profiles made so far at this size, when the starts recur; a
    // hand-off that profiles in memory takes what it holds and keeps the rest.
    SampleProfileCache* sampleCache = nullptr;
};

class ProfileHandOff {
public:
    virtual ~ProfileHandOff() = default;

    // Fills work.windowProfile and work.sampleProfiles with the profiles of
    // the window and of its samples.
    virtual void handOver(const HandOffWindow& window, WindowWork& work) = 0;

    // Whether handOver may run on several threads at once, each with its own work.
    virtual bool isConcurrent() const = 0;

    // The window has been judged and its outcome delivered.
    virtual void windowDone() {}
    // Every window of one size of the first phase is done.
    virtual void sizeDone() {}
    // The refinement's windows are all done.
    virtual void phaseDone() {}
};

// Whether a memory hand-off takes sample profiles from the cache the scan
// offers. Both ways give the same profiles bit for bit; off serves the tests
// that hold one against the other.
enum class SampleCaching { on, off };

class MemoryHandOff final : public ProfileHandOff {
public:
    explicit MemoryHandOff(DistanceMeasure measure, SampleCaching caching = SampleCaching::on)
        : model_(measure.profileModel()), caching_(caching)
    {
    }
    void handOver(const HandOffWindow& window, WindowWork& work) override;
    bool isConcurrent() const override { return true; }

    // Sample profiles handed over so far with a cache at hand, and how many of
    // them came from it.
    long long sampleProfiles() const { return profiles_.load(std::memory_order_relaxed); }
    long long cachedSampleProfiles() const { return cached_.load(std::memory_order_relaxed); }

private:
    ProfileModel model_;
    SampleCaching caching_;
    std::atomic<long long> profiles_{0};
    std::atomic<long long> cached_{0};
};

}  // namespace tarnevo
