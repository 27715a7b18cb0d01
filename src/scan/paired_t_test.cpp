#include "core/failure.hpp"
#include "scan/paired_t_test.hpp"

#include <cassert>
#include <cmath>
#include <ostream>

namespace tarnevo {

namespace {

const char* const badArgumentMessage = "Bad x in routine betai";
const char* const noConvergenceMessage = "a or b too big, or MAXIT too small in betacf";

// The continued fraction converges most slowly near x = (a + 1) / (a + b + 2),
// where in general it needs a number of terms that grows like sqrt(max(a, b)).
// With the t-test's b = 1/2, fewer than 90 pairs of terms suffice for every
// df up to 10,000. The bound leaves a wide margin and still ends a hopeless
// case (a and b of 1e8 and more) within a millisecond.
constexpr int maxTermPairs = 20000;
constexpr double convergenceTolerance = 1e-15;
constexpr double tiny = 1e-300;  // keeps the Lentz quotients away from a zero divisor

// One step of the modified Lentz method for the fraction
// 1 + d1/(1 + d2/(1 + ...)): folds the partial numerator d into the running
// quotients c and inverseD and returns the factor by which the value changes.
double lentzStep(double d, double& c, double& inverseD)
{
    inverseD = 1 + d * inverseD;
    if (std::abs(inverseD) < tiny) inverseD = tiny;
    c = 1 + d / c;
    if (std::abs(c) < tiny) c = tiny;
    inverseD = 1 / inverseD;
    return c * inverseD;
}

// The continued fraction of I_x(a, b) = x^a (1-x)^b / (a B(a, b)) / K, where
// K = 1 + d1/(1 + d2/(1 + ...)) with
//   d(2m+1) = -(a + m)(a + b + m) x / ((a + 2m)(a + 2m + 1)),
//   d(2m)   =  m (b - m) x / ((a + 2m - 1)(a + 2m)).
// It converges fast for x below (a + 1) / (a + b + 2). Returns K.
double betaContinuedFraction(double a, double b, double x)
{
    double value = 1;
    double c = 1;
    double inverseD = 0;
    value *= lentzStep(-(a + b) * x / (a + 1), c, inverseD);  // d1, m = 0
    for (int m = 1; m <= maxTermPairs; ++m) {
        const double twoM = 2.0 * m;
        const double even = lentzStep(m * (b - m) * x / ((a + twoM - 1) * (a + twoM)), c, inverseD);
        value *= even;
        const double odd = lentzStep(-(a + m) * (a + b + m) * x / ((a + twoM) * (a + twoM + 1)), c, inverseD);
        value *= odd;
        if (std::abs(even - 1) < convergenceTolerance && std::abs(odd - 1) < convergenceTolerance) return value;
    }
    throw NumericalFailure{noConvergenceMessage};
}

// x^a (1-x)^b / B(a, b), with 1 - x passed in as y so that callers who know
// it more precisely than 1 - x can say so. The logarithm of the larger of the
// two comes from the smaller one, through log1p, which keeps its digits when
// it lies close to 1 and is multiplied by a large a or b.
double betaFront(double a, double b, double x, double y)
{
    const double logX = x < y ? std::log(x) : std::log1p(-y);
    const double logY = x < y ? std::log1p(-x) : std::log(y);
    const double logBeta = std::lgamma(a) + std::lgamma(b) - std::lgamma(a + b);
    return std::exp(a * logX + b * logY - logBeta);
}

// I_x(a, b) with y = 1 - x. Above (a + 1) / (a + b + 2) the fraction of the
// mirrored function converges faster, by I_x(a, b) = 1 - I_y(b, a).
double regularisedIncompleteBeta(double a, double b, double x, double y)
{
    if (!(x >= 0 && x <= 1)) throw NumericalFailure{badArgumentMessage};  // also catches NaN
    if (x == 0) return 0;
    if (y == 0) return 1;
    const double front = betaFront(a, b, x, y);
    if (x < (a + 1) / (a + b + 2)) return front / (a * betaContinuedFraction(a, b, x));
    return 1 - front / (b * betaContinuedFraction(b, a, y));
}

// The two-sided probability of t with df degrees of freedom, I_x(df/2, 1/2) at
// x = df / (df + t^2). Its complement t^2 / (df + t^2) is computed on its own:
// taken as 1 - x it would lose all but a few digits when t is small and df large.
double probabilityOfT(double t, double df)
{
    const double tSquared = t * t;
    const double x = df / (df + tSquared);
    const double y = std::isinf(tSquared) ? 1 : tSquared / (df + tSquared);
    return regularisedIncompleteBeta(0.5 * df, 0.5, x, y);
}

}  // namespace

double incompleteBeta(double a, double b, double x)
{
    return regularisedIncompleteBeta(a, b, x, 1 - x);
}

TTestResult pairedTTest(std::span<const double> first, std::span<const double> second)
{
    assert(first.size() == second.size());
    // The sums run in extended precision. It costs nothing next to the profile
    // distances (b values against 2·b·4^k), and it keeps t to ten digits when
    // the two groups are nearly alike: t = 1e-6 over 10,000 pairs is the
    // difference of two means that agree to eight digits.
    using Wide = long double;

    // With no values or one the means or variances are 0/0, which carries a NaN
    // through to x and ends in the kit's "Bad x" failure, as it should.
    const Wide n = static_cast<Wide>(first.size());
    Wide sumFirst = 0;
    Wide sumSecond = 0;
    Wide sumDifferences = 0;
    for (std::size_t j = 0; j < first.size(); ++j) {
        sumFirst += first[j];
        sumSecond += second[j];
        sumDifferences += static_cast<Wide>(first[j]) - second[j];
    }
    const Wide meanFirst = sumFirst / n;
    const Wide meanSecond = sumSecond / n;

    // Two-pass variances with the correction term (sum of deviations)^2 / n,
    // which takes back most of the rounding error of the means.
    Wide deviationsFirst = 0, squaresFirst = 0;
    Wide deviationsSecond = 0, squaresSecond = 0;
    Wide products = 0;
    for (std::size_t j = 0; j < first.size(); ++j) {
        const Wide dFirst = first[j] - meanFirst;
        const Wide dSecond = second[j] - meanSecond;
        deviationsFirst += dFirst;
        squaresFirst += dFirst * dFirst;
        deviationsSecond += dSecond;
        squaresSecond += dSecond * dSecond;
        products += dFirst * dSecond;
    }
    const Wide wideDf = n - 1;
    const Wide varianceFirst = (squaresFirst - deviationsFirst * deviationsFirst / n) / wideDf;
    const Wide varianceSecond = (squaresSecond - deviationsSecond * deviationsSecond / n) / wideDf;
    const Wide covariance = products / wideDf;
    const Wide sd = std::sqrt((varianceFirst + varianceSecond - 2 * covariance) / n);
    // The difference of the means, taken as the mean of the differences: the
    // same number, without the cancellation of subtracting two close means.
    const double t = static_cast<double>(sumDifferences / n / sd);  // ±inf when the differences do not vary
    return {t, probabilityOfT(t, static_cast<double>(wideDf))};
}

double twoSidedProbability(double t, int degreesOfFreedom)
{
    if (degreesOfFreedom < 1) throw NumericalFailure{badArgumentMessage};
    return probabilityOfT(t, degreesOfFreedom);
}

}  // namespace tarnevo
