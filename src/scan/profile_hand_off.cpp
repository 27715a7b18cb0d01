#include "scan/profile_hand_off.hpp"

#include <algorithm>

#include "composition/kmer_codes.hpp"
#include "composition/profile_codec.hpp"

namespace tarnevo {

WindowWork::WindowWork(int kmerLength, int sampleCount)
    : profile(kmerLength),
      windowProfile(wordCount(kmerLength), 0.0),
      sampleProfiles(3 * static_cast<std::size_t>(std::max(sampleCount, 0)) * wordCount(kmerLength), 0.0),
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
    if (count > 0) window.samples.prefetchWindow(static_cast<std::size_t>(window.sampleStarts[0]), size);
    for (std::size_t i = 0; i < count; ++i) {
        // The samples lie anywhere in the genome: their rows are fetched while
        // the sample before them is profiled.
        if (i + 1 < count) window.samples.prefetchWindow(static_cast<std::size_t>(window.sampleStarts[i + 1]), size);
        profileInMemory(window.samples, window.sampleStarts[i], window.size, model_, work.profile,
                        samples.subspan(i * n, n));
    }
}

}  // namespace tarnevo
