#include "dialogue/scan_operations.hpp"

#include "islands/island_caller.hpp"
#include "dialogue/dialogue_phases.hpp"

namespace tarnevo {

bool ScanOperations::runFirstPhase(const FirstPhaseParameters& parameters)
{
    return tarnevo::runFirstPhase(environment_, dictionary_, parameters);
}

void ScanOperations::callIslands(int overlapWindowCount, double cutOffPValue, const std::string& scanFileName,
                                 const std::string& islandsFileName)
{
    tarnevo::callIslands(environment_, overlapWindowCount, cutOffPValue, scanFileName, islandsFileName);
}

void ScanOperations::runRefinement(const RefinementParameters& parameters)
{
    tarnevo::runRefinement(environment_, dictionary_, parameters);
}

void ScanOperations::callRefinedIslands(double cutOffPValue, const std::string& scanFileName,
                                        const std::string& islandsFileName)
{
    tarnevo::callRefinedIslands(environment_, cutOffPValue, scanFileName, islandsFileName);
}

}  // namespace tarnevo
