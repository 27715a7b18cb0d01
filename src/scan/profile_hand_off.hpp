// How a probing window's profiles reach its judgement. The dialogue hands them
// over through the two profile files (freqOutgp for the window, freqOther for
// its 3·b samples), written, closed and read back for every window; every other
// front end hands them over in memory, rounded exactly as that round trip
// rounds them, so both give the same profiles bit for bit.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "composition/distance_measure.hpp"
#include "composition/kmer_count_index.hpp"
#include "composition/kmer_dictionary.hpp"
#include "composition/window_profile.hpp"
#include "core/environment.hpp"
#include "formats/profile_file.hpp"
#include "scan/window_judgement.hpp"

namespace tarnevo {

// The profile files, in the working folder.
inline constexpr char windowProfileFileName[] = "freqOutgp";
inline constexpr char sampleProfileFileName[] = "freqOther";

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

enum class ScanPhase { first, refinement };

// The dialogue's hand-off. Both files are removed when the phase starts, so
// nothing an earlier run left mixes in. freqOutgp is created new for every
// window (an old one is removed first), each sample is appended to freqOther
// with an open and close of its own, and both are read back; freqOther is
// removed after every window, freqOutgp after every window size (first phase)
// or after the last window (refinement, which says "freqOutgp is deleted").
// Files are created exclusively and appended to without following a link;
// every write and close is checked, and a failure ends the phase with a
// Failure naming the file and the reason. The dictionary's counters carry
// each profile on its way to the file. A phase that ends early takes both
// files with it.
class FileHandOff final : public ProfileHandOff {
public:
    FileHandOff(const Environment& environment, KmerDictionary& dictionary, DistanceMeasure measure,
                ScanPhase phase);
    ~FileHandOff() override;
    FileHandOff(const FileHandOff&) = delete;
    FileHandOff& operator=(const FileHandOff&) = delete;

    void handOver(const HandOffWindow& window, WindowWork& work) override;
    bool isConcurrent() const override { return false; }
    void windowDone() override;
    void sizeDone() override;
    void phaseDone() override;

private:
    ProfileFile createWindowProfileFile();
    void writeProfile(ProfileFile& file, const KmerCountIndex& index, int start, int size, WindowWork& work);
    void readBack(const char* name, std::span<double> values);
    bool deleteWindowProfileFile();

    const Environment& environment_;
    KmerDictionary& dictionary_;
    DistanceMeasure measure_;
    ScanPhase phase_;
    std::string readBuffer_;
};

}  // namespace tarnevo
