// The paired Student's t-test that decides whether a window lies farther from
// its samples than the samples lie from each other, with the regularised
// incomplete beta function behind its probability.
#pragma once

#include <span>
#include <string>

#include "core/failure.hpp"

namespace tarnevo {

struct TTestResult {
    double t = 0;            // Student's t of the paired test
    double probability = 1;  // two-sided significance, 0..1
};

// The test cannot be evaluated; message is "Bad x in routine betai" or
// "a or b too big, or MAXIT too small in betacf".
struct NumericalFailure {
    std::string message;
};

// Paired t-test of first against second (same length n): t is positive when
// first is on average larger; probability = I_x(df/2, 1/2) with df = n - 1 and
// x = df / (df + t^2). Throws NumericalFailure when x is below 0, above 1 or not
// a number (n of 0 or 1, or no spread at all), or when the beta function does
// not converge.
TTestResult pairedTTest(std::span<const double> first, std::span<const double> second);

// The two-sided probability of Student's t with degreesOfFreedom degrees of
// freedom, computed exactly as pairedTTest computes its own: for the t and
// n - 1 of a pairedTTest it returns that test's probability bit for bit.
// Throws NumericalFailure ("Bad x in routine betai") when t is NaN or
// degreesOfFreedom is below 1.
double twoSidedProbability(double t, int degreesOfFreedom);

// Regularised incomplete beta function I_x(a, b) for a, b > 0 and x in [0, 1],
// from its continued fraction evaluated by the modified Lentz method.
// Throws NumericalFailure as pairedTTest does.
double incompleteBeta(double a, double b, double x);

}  // namespace tarnevo
