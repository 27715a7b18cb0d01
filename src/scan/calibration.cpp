#include "scan/calibration.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <sstream>
#include <string>

#include "core/failure.hpp"

namespace tarnevo {

namespace {

// A double with digits enough to read back as the same value.
std::string shown(double value)
{
    std::ostringstream text;
    text.precision(17);
    text << value;
    return text.str();
}

// P(F <= q) for F(n, d): I_y(n/2, d/2) at y = nq / (nq + d). Taking the lower
// tail keeps every digit of the argument: y is small when d is large and the
// beta function finds 1 - y, close to 1, without loss.
double fDistribution(double q, double n, double d)
{
    return incompleteBeta(0.5 * n, 0.5 * d, n * q / (n * q + d));
}

// The q with P(F(n, d) <= q) = probability, by bisection: the distribution
// function is increasing, and bisection needs nothing more of it. It halves
// the bracket until no double lies between its ends.
double fQuantile(double probability, double n, double d)
{
    double low = 0;
    double high = 1;
    while (fDistribution(high, n, d) < probability) {
        low = high;
        high *= 2;
    }
    for (;;) {
        const double middle = low + 0.5 * (high - low);
        if (middle <= low || middle >= high) return high;
        (fDistribution(middle, n, d) < probability ? low : high) = middle;
    }
}

// The median of values, which it reorders: the middle one, or the mean of the
// middle two.
double median(std::vector<double>& values)
{
    const auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
    std::nth_element(values.begin(), middle, values.end());
    if (values.size() % 2 == 1) return *middle;
    const double below = *std::max_element(values.begin(), middle);
    return below + 0.5 * (*middle - below);
}

}  // namespace

double fMedian(int numeratorDf, int denominatorDf)
{
    if (numeratorDf < 1 || denominatorDf < 1)
        throw Failure("The degrees of freedom of an F distribution must be at least 1, not " +
                      std::to_string(numeratorDf) + " and " + std::to_string(denominatorDf));
    return fQuantile(0.5, numeratorDf, denominatorDf);
}

Inflation estimateInflation(std::span<const double> nullT, int sampleCount)
{
    if (sampleCount < 2)
        throw Failure("The inflation of t needs tests over at least 2 samples, not " +
                      std::to_string(sampleCount));
    if (nullT.empty()) return {};
    std::vector<double> squares;
    squares.reserve(nullT.size());
    for (std::size_t j = 0; j < nullT.size(); ++j) {
        if (std::isnan(nullT[j]))
            throw Failure("The t of null window " + std::to_string(j + 1) + " of " +
                          std::to_string(nullT.size()) + " is not a number");
        squares.push_back(nullT[j] * nullT[j]);
    }
    const double medianTSquared = median(squares);
    if (std::isinf(medianTSquared))
        throw Failure("The inflation of t cannot be measured: more than half of the " +
                      std::to_string(nullT.size()) + " null windows have an infinite t");
    const double lambda = medianTSquared / fMedian(1, sampleCount - 1);
    return {std::max(lambda, 1.0), nullT.size(), medianTSquared};
}

namespace {

// The upper quartile of Student's t with df degrees of freedom, by bisection
// on its upper tail, to the last bit.
double tUpperQuartile(int df)
{
    double low = 0;
    double high = 1;
    while (upperTailProbability(high, df) > 0.25) {
        low = high;
        high *= 2;
    }
    for (;;) {
        const double middle = low + 0.5 * (high - low);
        if (middle <= low || middle >= high) return high;
        (upperTailProbability(middle, df) > 0.25 ? low : high) = middle;
    }
}

// The value at fraction p of the sorted values (0 <= p <= 1), interpolated
// between the two nearest ranks.
double quantileOfSorted(const std::vector<double>& sorted, double p)
{
    const double position = p * static_cast<double>(sorted.size() - 1);
    const auto below = static_cast<std::size_t>(position);
    if (below + 1 >= sorted.size()) return sorted.back();
    const double fraction = position - static_cast<double>(below);
    return sorted[below] + fraction * (sorted[below + 1] - sorted[below]);
}

}  // namespace

int empiricalNullDegrees(int sampleCount)
{
    return std::min(sampleCount - 1, 15);
}

Inflation estimateEmpiricalNull(std::span<const double> nullT, int sampleCount)
{
    if (sampleCount < 2)
        throw Failure("The null distribution of t needs tests over at least 2 samples, not " +
                      std::to_string(sampleCount));
    Inflation null;
    null.model = NullModel::empirical;
    null.degrees = empiricalNullDegrees(sampleCount);
    null.nullWindows = nullT.size();
    for (std::size_t j = 0; j < nullT.size(); ++j)
        if (std::isnan(nullT[j]))
            throw Failure("The t of null window " + std::to_string(j + 1) + " of " +
                          std::to_string(nullT.size()) + " is not a number");
    if (nullT.empty()) return null;
    std::vector<double> sorted(nullT.begin(), nullT.end());
    std::sort(sorted.begin(), sorted.end());
    const double location = quantileOfSorted(sorted, 0.5);
    const double lowerQuartile = quantileOfSorted(sorted, 0.25);
    const double upperQuartile = quantileOfSorted(sorted, 0.75);
    if (!std::isfinite(lowerQuartile) || !std::isfinite(upperQuartile)) {
        null.fitted = false;
        return null;
    }
    null.location = location;
    const double spread = std::max(location - lowerQuartile, upperQuartile - location);
    null.scale = std::max(1.0, spread / tUpperQuartile(null.degrees));
    return null;
}

Inflation estimateNull(NullModel model, std::span<const double> nullT, int sampleCount)
{
    return model == NullModel::empirical ? estimateEmpiricalNull(nullT, sampleCount)
                                         : estimateInflation(nullT, sampleCount);
}

double upperTailProbability(double t, int degreesOfFreedom)
{
    const double twoSided = twoSidedProbability(t, degreesOfFreedom);
    return t >= 0 ? 0.5 * twoSided : 1 - 0.5 * twoSided;
}

TTestResult correctedResult(const TTestResult& result, int sampleCount, const Inflation& null)
{
    if (null.model == NullModel::medianInflation) return correctedResult(result, sampleCount, null.lambda);
    if (!null.fitted) return {0, 1};
    if (!(null.scale > 0) || std::isinf(null.scale))
        throw Failure("The scale of the null distribution must be positive and finite, not " + shown(null.scale));
    const double t = (result.t - null.location) / null.scale;
    return {t, upperTailProbability(t, null.degrees > 0 ? null.degrees : empiricalNullDegrees(sampleCount))};
}

TTestResult resultUnderNull(const TTestResult& result, int sampleCount, const std::optional<Inflation>& null)
{
    if (!null || (null->model == NullModel::medianInflation && null->lambda == 1)) return result;
    return correctedResult(result, sampleCount, *null);
}

double correctedT(double t, double lambda)
{
    if (!(lambda > 0) || std::isinf(lambda))
        throw Failure("The inflation of t must be positive and finite, not " + shown(lambda));
    return t / std::sqrt(lambda);
}

TTestResult correctedResult(const TTestResult& result, int sampleCount, double lambda)
{
    const double t = correctedT(result.t, lambda);
    return {t, twoSidedProbability(t, sampleCount - 1)};
}

std::optional<double> benjaminiHochbergThreshold(std::span<const double> pValues, std::size_t testedCount,
                                                 double q)
{
    if (!(q > 0 && q <= 1))
        throw Failure("The false discovery rate must lie in (0, 1], not " + shown(q));
    if (testedCount < pValues.size())
        throw Failure("Benjamini-Hochberg got " + std::to_string(pValues.size()) +
                      " probabilities but only " + std::to_string(testedCount) + " tests");
    for (std::size_t j = 0; j < pValues.size(); ++j)
        if (!(pValues[j] >= 0 && pValues[j] <= 1))
            throw Failure("Probability " + std::to_string(j + 1) + " of " + std::to_string(pValues.size()) +
                          " must lie in [0, 1], not " + shown(pValues[j]));

    std::vector<double> sorted(pValues.begin(), pValues.end());
    std::sort(sorted.begin(), sorted.end());
    const double m = static_cast<double>(testedCount);
    // Step up from the largest recorded value: the first that passes is the
    // threshold, and every smaller value is significant with it.
    for (std::size_t rank = sorted.size(); rank >= 1; --rank)
        if (sorted[rank - 1] <= static_cast<double>(rank) * q / m) return sorted[rank - 1];
    return std::nullopt;
}

}  // namespace tarnevo
