// What the two scan drivers share: the profile files handed to the
// evaluations, the work arrays of a phase, and the parameter checks that both
// make before a phase may start. Internal to src/scan.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/environment.hpp"
#include "composition/kmer_count_index.hpp"
#include "composition/kmer_dictionary.hpp"
#include "composition/profile_file.hpp"
#include "composition/window_profile.hpp"
#include "scan/evaluate_window.hpp"
#include "scan/scan_parameters.hpp"

namespace tarnevo {

// The checks both phases make before they may start; each ends the run with
// status 1 and one line naming the value. windowName is how the dialogue asks
// for the window size ("initial probing window size").
void checkScanParameters(Console& console, int kmerLength, int windowSize, std::string_view windowName,
                         int windowStep, int sampleCount);
void checkAtLeastOne(Console& console, int value, std::string_view what);

// Deletes the result file of an earlier run of the phase and says which way it
// went: "<name> is deleted" on standard output, or "<name> does not exist" with
// the system's reason on standard error.
void deleteOldResult(const Environment& environment, const std::string& name);

// The arrays, scratch and files of one phase, sized once when the phase starts.
class ScanWork {
public:
    ScanWork(const Environment& environment, KmerDictionary& dictionary, int kmerLength, int sampleCount,
             DistanceMeasure measure);
    // A phase that ends early (a t-test that cannot be evaluated ends the run in
    // the middle of a window) takes its profile files with it.
    ~ScanWork();
    ScanWork(const ScanWork&) = delete;
    ScanWork& operator=(const ScanWork&) = delete;

    // freqOutgp, created empty for a probing window. The old file is removed
    // first: truncating a file that still holds data makes the file system
    // write it out at close, which costs more than the whole window. A file
    // that cannot be created ends the run.
    ProfileFile createWindowProfileFile();

    // Resets the dictionary's counters and appends the profile of
    // sequence[start, start + size) (through its index) to file.
    void writeProfile(ProfileFile& file, const KmerCountIndex& index, int start, int size);

    // Appends the profile of every window in sampleStarts to freqOther, one open
    // and close each.
    void writeSampleProfiles(const KmerCountIndex& index, int size);

    void deleteSampleProfileFile();
    bool deleteWindowProfileFile();  // true when freqOutgp was deleted

    std::vector<double> windowProfile;   // 4^k values
    std::vector<double> sampleProfiles;  // 3·b·4^k values
    std::vector<int> sampleStarts;       // 3·b starts
    EvaluationScratch evaluation;

private:
    const Environment& environment_;
    KmerDictionary& dictionary_;
    DistanceMeasure measure_;
    ProfileScratch profile_;
};

}  // namespace tarnevo
