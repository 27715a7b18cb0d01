// The words for the facts the engine throws, shared by both front ends: the
// dialogue and `tarnevo run` say them the same way. The engine never words
// what stops it; it throws these values, and each front end catches them and
// says them with these lines, with its own context around them.
#pragma once

#include <string>

#include "scan/paired_t_test.hpp"
#include "scan/refinement.hpp"

namespace tarnevo {

// The wording of a refinement that cannot draw its sample windows, as one
// line.
std::string describeProblem(const BackgroundTooShort& problem);

// The end of a scan whose t-test could not be evaluated, in the numerical
// kit's three lines ("Numerical Recipes run-time error...", the message,
// "...now exiting to system..."). The dialogue ends with them; `tarnevo run`
// names the genome and says that nothing in it can be scanned instead,
// quoting the message alone.
std::string describeProblem(const NumericalFailure& problem);

}  // namespace tarnevo
