#include "dialogue/scan_operations.hpp"

#include "dialogue/file_island_caller.hpp"
#include "dialogue/dialogue_phases.hpp"
#include "dialogue/interruption.hpp"

namespace tarnevo {

// Island calling is work in progress: a signal during it is acted on once
// its islands file is whole or untouched. The phases mark their own scans.

bool ScanOperations::runFirstPhase(const FirstPhaseParameters& parameters)
{
    return tarnevo::runFirstPhase(environment_, dictionary_, parameters, genome_);
}

void ScanOperations::callFirstPhaseIslands(int overlapWindowCount, double cutOffPValue,
                                           const std::string& scanFileName, const std::string& islandsFileName)
{
    const WorkInProgress work;
    callFirstPhaseIslandsOnFiles(environment_, overlapWindowCount, cutOffPValue, scanFileName, islandsFileName);
}

void ScanOperations::runRefinement(const RefinementParameters& parameters)
{
    tarnevo::runRefinement(environment_, dictionary_, parameters, genome_);
}

void ScanOperations::callRefinementIslands(double cutOffPValue, const std::string& scanFileName,
                                           const std::string& islandsFileName)
{
    const WorkInProgress work;
    callRefinementIslandsOnFiles(environment_, cutOffPValue, scanFileName, islandsFileName);
}

}  // namespace tarnevo
