// The names of the scan result and islands files, chosen by the distance
// measure; measures 4..6 share the names of 1..3. Every front end writes its
// results under these names (the command line in one folder per record).
#pragma once

#include <string>

#include "composition/distance_measure.hpp"

namespace tarnevo {

std::string firstPhaseResultFileName(DistanceMeasure measure);
std::string firstPhaseIslandsFileName(DistanceMeasure measure);
std::string refinementResultFileName(DistanceMeasure measure);
std::string refinementIslandsFileName(DistanceMeasure measure);

}  // namespace tarnevo
