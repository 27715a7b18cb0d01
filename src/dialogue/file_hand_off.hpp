// FileHandOff: the dialogue's way of handing a probing window's profiles to
// its judgement, through two profile files in the working folder (freqOutgp
// for the window, freqOther for its 3·b samples), written, closed and read
// back for every window.
#pragma once

#include <span>
#include <string>

#include "composition/distance_measure.hpp"
#include "composition/kmer_count_index.hpp"
#include "composition/kmer_dictionary.hpp"
#include "dialogue/environment.hpp"
#include "formats/profile_file.hpp"
#include "findings/scan_phase.hpp"
#include "scan/profile_hand_off.hpp"

namespace tarnevo {

// The profile files, in the working folder.
inline constexpr char windowProfileFileName[] = "freqOutgp";
inline constexpr char sampleProfileFileName[] = "freqOther";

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
