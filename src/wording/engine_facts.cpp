/*
 * Builds each message from the values the thrown object carries and returns it without a final
 * line break, leaving the output to the caller.
 */
#include "wording/engine_facts.hpp"

namespace tarnevo {

std::string describeProblem(const NumericalFailure& problem)
{
    return "Numerical Recipes run-time error...\n" + problem.message + "\n...now exiting to system...";
}

std::string describeProblem(const BackgroundTooShort& problem)
{
    // Sample windows of 1000 ask for 1002 letters, the least length at which SamplePlacement's
    // range, length - 1000 - 1, reaches 1.
    return "The background outside the islands holds no stretch of " + std::to_string(problem.windowSize() + 2) +
           " letters within one record (the longest holds " + std::to_string(problem.longestStretch()) +
           "), so the refinement cannot draw sample windows of " + std::to_string(problem.windowSize()) + ".";
}

}  // namespace tarnevo
