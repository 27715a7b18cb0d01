// The words both front ends give the facts that stop a scan.
#include "wording/engine_facts.hpp"

#include <gtest/gtest.h>

namespace tarnevo {
namespace {

TEST(DescribeProblem, ABackgroundTooShortForASampleWindowNamesTheStretchesAndTheWindow)
{
    EXPECT_EQ(describeProblem(BackgroundTooShort(5000, 4210)),
              "The background outside the islands holds no stretch of 5002 letters within one record (the "
              "longest holds 4210), so the refinement cannot draw sample windows of 5000.");
}

TEST(DescribeProblem, ATestThatCannotBeEvaluatedEndsInTheNumericalKitsThreeLines)
{
    EXPECT_EQ(describeProblem(NumericalFailure{"Bad x in routine betai"}),
              "Numerical Recipes run-time error...\nBad x in routine betai\n...now exiting to system...");
}

}  // namespace
}  // namespace tarnevo
