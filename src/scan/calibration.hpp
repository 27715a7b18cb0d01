// Calibration of the window test. The b distances of one probing window all
// share that window, so they are not independent and the paired t-test's t is
// inflated even where nothing differs. Genomic control measures the inflation
// on windows taken to be null and divides it out of t; Benjamini-Hochberg then
// chooses the significance threshold that keeps the false discovery rate.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <vector>

#include "scan/paired_t_test.hpp"

namespace tarnevo {

// The median of Fisher's F distribution with the given degrees of freedom, both
// at least 1. F(1, d) is the law of t^2 for Student's t with d degrees of
// freedom; its median falls from 1 at d = 1 towards 0.45494 (the median of
// chi-square with one degree of freedom) as d grows. Found by bisection on
// P(F <= q) = I_{nq/(nq+d)}(n/2, d/2), to the last bit the beta function
// resolves. Throws Failure for degrees of freedom below 1, and NumericalFailure
// when the beta function does not converge (degrees of freedom far beyond 10^8).
double fMedian(int numeratorDf, int denominatorDf);

// How the t of null windows becomes the null distribution a window is judged by.
//  - medianInflation (genomic control): t / sqrt(lambda) is taken to follow
//    Student's t with b - 1 degrees of freedom, lambda from the median of t^2;
//    the probability stays two-sided, as the uncorrected test's is.
//  - empirical: (t - location) / scale is taken to follow Student's t with
//    empiricalNullDegrees(b) degrees of freedom; location is the median t of
//    the null windows, scale the larger of the spreads below and above it,
//    each fitted to its quartile. The probability is one-sided (the upper
//    tail), since only a window farther from the samples than usual is of
//    interest.
// Why this shape. All b distances of a window share the window itself, so t
// measures mostly how far that one window lies from the genome's mean
// composition; its spread is several times the test's own, and its upper tail
// is longer than its lower (a distance cannot fall below zero, but can grow
// far). The quartiles give the spread on each side; the median, the
// quartiles and a shape of few degrees of freedom keep the far upper tail,
// where island cores are decided, from being judged lighter than it is. The
// quartiles move little when a minority of the null windows land on islands.
enum class NullModel { medianInflation, empirical };

// The degrees of freedom of the empirical null's shape for tests over
// sampleCount = b pairs: b - 1, but at most 15. Measured on island-free
// genomes of 1.2 to 4.9 Mbp (independent letters and an order-5 chain) over
// five to thirty seeds: with b - 1 = 29 a genome of 1.2 Mbp had one false
// island in five seeds and windows of P <= 0.0001 came 3.8 times as often as
// they should; with 15, none in thirty, and every level within its nominal rate.
int empiricalNullDegrees(int sampleCount);

// The null distribution fitted on null windows.
struct Inflation {
    double lambda = 1;            // median t^2 over the median of F(1, b - 1), at least 1
    std::size_t nullWindows = 0;  // how many t values it was measured on
    double medianTSquared = 0;    // their median t^2; 0 when there were none
    NullModel model = NullModel::medianInflation;
    double location = 0;  // empirical: the median t; 0 for genomic control
    double scale = 1;     // empirical: the fitted scale, at least 1; sqrt(lambda) for genomic control
    int degrees = 0;      // empirical: the degrees of freedom of its shape
    // empirical: false when more than a quarter of the null windows had an
    // infinite t (samples without any spread, as on a genome barely longer
    // than its windows): no spread can be fitted, and no window is judged
    // significant by it.
    bool fitted = true;
};

// Genomic control: lambda = median(t^2) / median F(1, b - 1) over the t of
// windows taken to be null, each from a test over sampleCount = b pairs. A
// lambda below 1 (less spread than the t-test expects) is taken as 1, and so is
// the lambda of no windows at all. The median of an even number of values is
// the mean of the middle two. Throws Failure when sampleCount is below 2, when a
// t is NaN, or when the median t^2 is infinite (more than half of the windows
// had distances without any spread).
Inflation estimateInflation(std::span<const double> nullT, int sampleCount);

// The empirical null of the t of null windows, each from a test over
// sampleCount = b pairs, with d = empiricalNullDegrees(b) and q the upper
// quartile of Student's t with d degrees of freedom: location = their median,
// scale = max(location - lower quartile, upper quartile - location) / q, taken
// as 1 when smaller (never a sharper test than the uncorrected one) and for no
// windows at all. A quartile that is infinite leaves the null unfitted.
// Throws Failure for sampleCount below 2 and for a t that is NaN.
Inflation estimateEmpiricalNull(std::span<const double> nullT, int sampleCount);

// The null of the model asked for.
Inflation estimateNull(NullModel model, std::span<const double> nullT, int sampleCount);

// t with the inflation taken out: t / sqrt(lambda). Throws Failure unless
// lambda is positive and finite.
double correctedT(double t, double lambda);

// The test result with t corrected for lambda and its two-sided probability
// computed anew from that t with sampleCount - 1 degrees of freedom, by the very
// formula pairedTTest uses: with lambda 1 the result is the one given, bit for
// bit. Throws as correctedT does, and NumericalFailure as twoSidedProbability
// does (sampleCount below 2).
TTestResult correctedResult(const TTestResult& result, int sampleCount, double lambda);

// The test result judged by a fitted null: for genomic control as
// correctedResult with its lambda; for the empirical null t becomes
// (t - location) / scale and the probability its upper tail under Student's t
// with the null's degrees of freedom; an unfitted null judges every window
// t = 0, P = 1. Throws as correctedResult does, and
// Failure for a scale that is not positive and finite.
TTestResult correctedResult(const TTestResult& result, int sampleCount, const Inflation& null);

// The result as a scan records it: unchanged without a null and under
// genomic control with lambda 1 (bit for bit), corrected by the null otherwise.
TTestResult resultUnderNull(const TTestResult& result, int sampleCount, const std::optional<Inflation>& null);

// The upper tail P(T >= t) of Student's t with the given degrees of freedom.
double upperTailProbability(double t, int degreesOfFreedom);

// The Benjamini-Hochberg threshold at false discovery rate q (0 < q <= 1) over
// testedCount tests of which only the probabilities in pValues were recorded
// (testedCount >= pValues.size()). The windows not recorded count as
// probability 1: they rank after every recorded one, so each recorded value's
// rank i among all tests is its rank among the recorded ones. That is exact for
// the recorded values as long as every unrecorded one is larger than them, and
// conservative otherwise. Returns the largest recorded p_(i) with
// p_(i) <= i q / testedCount, or std::nullopt when none passes. Every value up
// to the threshold is significant, so equal values pass or fail together.
// Throws Failure for a q outside (0, 1], a testedCount below pValues.size(), or
// a probability outside [0, 1] (NaN included).
std::optional<double> benjaminiHochbergThreshold(std::span<const double> pValues, std::size_t testedCount,
                                                 double q);

}  // namespace tarnevo
