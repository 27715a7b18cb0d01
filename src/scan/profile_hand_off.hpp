// How a probing window's profiles reach its judgement: a front end supplies a
// ProfileHandOff. The dialogue's hand-off writes the profiles to files and
// reads them back for every window; the memory hand-off here rounds every
// value exactly as that round trip through a profile file does, so both give
// the same profiles bit for bit.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "composition/distance_measure.hpp"
#include "composition/kmer_count_index.hpp"
#include "composition/window_profile.hpp"
#include "scan/window_judgement.hpp"

namespace tarnevo {

// What one thread needs to profile and judge a window, sized once per phase.
struct WindowWork {
    WindowWork(int kmerLength, int sampleCount);
    ProfileScratch profile;
    std::vector<double> windowProfile;   // 4^k values
    std::vector<double> sampleProfiles;  // 3·b·4^k values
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

class MemoryHandOff final : public ProfileHandOff {
public:
    explicit MemoryHandOff(DistanceMeasure measure) : model_(measure.profileModel()) {}
    void handOver(const HandOffWindow& window, WindowWork& work) override;
    bool isConcurrent() const override { return true; }

private:
    ProfileModel model_;
};

}  // namespace tarnevo
