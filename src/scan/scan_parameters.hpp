// The values the dialogue collects for a phase, and the file names that follow
// from the distance measure.
#pragma once

#include <string>

#include "composition/window_profile.hpp"  // DistanceMeasure

namespace tarnevo {

inline constexpr int largestWindowSize = 20000;  // the first phase never scans a larger window

struct FirstPhaseParameters {
    int kmerLength = 0;
    int windowSize = 0;       // size of the first pass; grows by windowIncrement
    int sampleCount = 0;      // b: 3·b random windows per probing window
    int windowStep = 0;       // distance between the starts of consecutive probing windows
    int windowIncrement = 0;  // growth of the window size from one pass to the next
    std::string genomeFileName;
    DistanceMeasure measure = 0;
};

struct RefinementParameters {
    int kmerLength = 0;
    int windowSize = 0;   // the one fixed probing window size
    int sampleCount = 0;  // b: 3·b background windows per probing window
    int windowStep = 0;   // distance between window starts inside an island
    std::string genomeFileName;
    std::string islandsFileName;  // the first-phase islands to rescan
    DistanceMeasure measure = 0;
};

// The profile files a scan hands each probing window's profiles over in: the
// window's own profile, and those of its 3·b samples back to back.
inline constexpr char windowProfileFileName[] = "freqOutgp";
inline constexpr char sampleProfileFileName[] = "freqOther";

// Scan result and islands files by measure; measures 4..6 share the names of 1..3.
std::string firstPhaseResultFileName(DistanceMeasure measure);
std::string firstPhaseIslandsFileName(DistanceMeasure measure);
std::string refinementResultFileName(DistanceMeasure measure);
std::string refinementIslandsFileName(DistanceMeasure measure);

}  // namespace tarnevo
