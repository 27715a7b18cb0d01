// A deliberately simple model of a scan, written independently of the product's
// code paths, used as the oracle of the end-to-end scan tests (first phase and
// refinement). It shares nothing with what it checks: its own generator, word
// counting with std::map over lower-cased substrings, the profile values printed
// with "%lf" and read back, the paired t of the distance differences, and
// Student's two-sided probability from its closed finite series for integer
// degrees of freedom (Abramowitz and Stegun 26.7.3 and 26.7.4). Speed is no
// concern here; being obviously right is.
//
// It also holds the small genome fixture those tests scan and read back.
#pragma once

#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <numbers>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace tarnevo::testing_support {

// ---------------------------------------------------------------------------
// Genomes to scan, and the result files read back

// `length` letters drawn evenly from a, c, g, t in both cases.
inline std::string randomGenome(std::mt19937& random, int length)
{
    static const char letters[] = "acgtACGT";
    std::string genome;
    for (int i = 0; i < length; ++i) genome += letters[std::uniform_int_distribution<int>(0, 7)(random)];
    return genome;
}

// The same from a generator of its own, seeded with `seed`.
inline std::string randomGenome(std::uint32_t seed, int length)
{
    std::mt19937 random{seed};
    return randomGenome(random, length);
}

// A sequence file in plain format: the letters in lines of 60.
inline std::string plainFormat(const std::string& letters)
{
    std::string text;
    for (std::size_t i = 0; i < letters.size(); i += 60) text += letters.substr(i, 60) + "\n";
    return text;
}

// 3000 letters, about a third upper case, with an AT-rich stretch at
// 1100..1499 that a scan should find.
inline std::string genomeWithAnIsland()
{
    std::mt19937 random{20240611};
    std::string genome = randomGenome(random, 3000);
    for (int i = 1100; i < 1500; ++i)
        if (std::uniform_int_distribution<int>(0, 9)(random) < 9)
            genome[static_cast<std::size_t>(i)] = "atAT"[std::uniform_int_distribution<int>(0, 3)(random)];
    return genome;
}

inline std::vector<std::string> splitLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// ---------------------------------------------------------------------------
// The model

// The sample-start generator: a linear congruential step, its 15 high bits
// scaled by 124 and reduced below m.
class ReferenceGenerator {
public:
    explicit ReferenceGenerator(std::uint32_t seed) : state_(seed) {}
    int randomBelow(int m)
    {
        state_ = state_ * 214013u + 2531011u;
        const int draw = static_cast<int>((state_ >> 16) & 0x7FFF);
        return draw * 124 % m;
    }

private:
    std::uint32_t state_;
};

// Every word of k letters over a, c, g, t, in lexical order.
inline std::vector<std::string> wordsInLexicalOrder(int k)
{
    std::vector<std::string> words{""};
    for (int letter = 0; letter < k; ++letter) {
        std::vector<std::string> longer;
        for (const std::string& word : words)
            for (const char base : std::string("acgt")) longer.push_back(word + base);
        words = longer;
    }
    return words;
}

// The profile of letters[start, start + size) over words of k letters, each
// value as "%lf" prints it; with `markov`, every count is taken relative to the
// counts of its (k-1)-letter prefix and suffix.
inline std::vector<double> referenceProfile(const std::string& letters, int start, int size, int k,
                                            bool markov)
{
    std::string window = letters.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(size));
    for (char& letter : window) letter = static_cast<char>(std::tolower(static_cast<unsigned char>(letter)));
    std::map<std::string, int> words, prefixes, suffixes;
    const int w = size - k + 1;
    for (int j = 0; j < w; ++j) {
        const std::string word = window.substr(static_cast<std::size_t>(j), static_cast<std::size_t>(k));
        ++words[word];
        ++prefixes[word.substr(0, static_cast<std::size_t>(k - 1))];
        ++suffixes[word.substr(1)];
    }
    std::vector<double> profile;
    for (const std::string& word : wordsInLexicalOrder(k)) {
        const double c = words[word];
        const double p = markov ? 1 + prefixes[word.substr(0, static_cast<std::size_t>(k - 1))] : 1;
        const double s = markov ? 1 + suffixes[word.substr(1)] : 1;
        char line[64];
        std::snprintf(line, sizeof line, "%lf", (c / s + c / p) / w);
        profile.push_back(std::strtod(line, nullptr));
    }
    return profile;
}

inline double absoluteDistance(const std::vector<double>& x, const std::vector<double>& y)
{
    double sum = 0;
    for (std::size_t j = 0; j < x.size(); ++j) sum += std::fabs(x[j] - y[j]);
    return sum;
}

inline double euclideanDistance(const std::vector<double>& x, const std::vector<double>& y)
{
    double sum = 0;
    for (std::size_t j = 0; j < x.size(); ++j) sum += (x[j] - y[j]) * (x[j] - y[j]);
    return std::sqrt(sum);
}

// a / b, 1000 when b is 0, and never outside 0.001 .. 1000.
inline double clampedRatio(double a, double b)
{
    const double ratio = b == 0 ? 1000 : a / b;
    return ratio < 0.001 ? 0.001 : ratio > 1000 ? 1000 : ratio;
}

// The symmetric Kullback-Leibler divergence with clamped ratios.
inline double kullbackLeiblerDivergence(const std::vector<double>& x, const std::vector<double>& y)
{
    double sum = 0;
    for (std::size_t j = 0; j < x.size(); ++j)
        sum += x[j] * std::log(clampedRatio(x[j], y[j])) + y[j] * std::log(clampedRatio(y[j], x[j]));
    return sum;
}

// The distance of the measure typed at the menu: 1 and 4 absolute, 2 and 5
// Euclidean, 3 and 6 Kullback-Leibler.
inline double referenceDistance(int measure, const std::vector<double>& x, const std::vector<double>& y)
{
    switch ((measure - 1) % 3) {
        case 0:
            return absoluteDistance(x, y);
        case 1:
            return euclideanDistance(x, y);
        default:
            return kullbackLeiblerDivergence(x, y);
    }
}

// The paired t of first[i] - second[i].
inline double pairedT(const std::vector<double>& first, const std::vector<double>& second)
{
    const std::size_t n = first.size();
    long double mean = 0;
    for (std::size_t i = 0; i < n; ++i) mean += static_cast<long double>(first[i]) - second[i];
    mean /= n;
    long double squares = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const long double deviation = static_cast<long double>(first[i]) - second[i] - mean;
        squares += deviation * deviation;
    }
    return static_cast<double>(mean / std::sqrt(squares / (n - 1) / n));
}

// Student's probability of |T| >= |t| on df degrees of freedom.
inline double twoSidedProbability(double t, int df)
{
    const long double theta =
        std::atan(std::fabs(static_cast<long double>(t)) / std::sqrt(static_cast<long double>(df)));
    const long double c2 = std::cos(theta) * std::cos(theta);
    long double a = 0;
    if (df % 2 == 1) {
        long double term = std::cos(theta);
        long double sum = df > 1 ? term : 0;
        for (int power = 3; power <= df - 2; power += 2) sum += term *= c2 * (power - 1) / power;
        a = 2 / std::numbers::pi_v<long double> * (theta + std::sin(theta) * sum);
    } else {
        long double term = 1;
        long double sum = 1;
        for (int power = 2; power <= df - 2; power += 2) sum += term *= c2 * (power - 1) / power;
        a = std::sin(theta) * sum;
    }
    return static_cast<double>(1 - a);
}

// The test of one window: significant when the window lies farther from the
// samples than the samples lie from each other, at a probability of 0.1 or less.
struct ReferenceTest {
    double t;
    double probability;
    bool significant() const { return t >= 0 && probability <= 0.1; }
};

// `samples` holds 3b profiles: the window's distances to the first b are paired
// with the distances between the second b and the third b, on b - 1 degrees of
// freedom, by the distance of `measure` (the absolute distance unless said).
inline ReferenceTest referenceWindowTest(const std::vector<double>& window,
                                         const std::vector<std::vector<double>>& samples, int measure = 1)
{
    const std::size_t b = samples.size() / 3;
    std::vector<double> windowGroup, sampleGroup;
    for (std::size_t i = 0; i < b; ++i) {
        windowGroup.push_back(referenceDistance(measure, window, samples[i]));
        sampleGroup.push_back(referenceDistance(measure, samples[b + i], samples[2 * b + i]));
    }
    const double t = pairedT(windowGroup, sampleGroup);
    return {t, twoSidedProbability(t, static_cast<int>(b) - 1)};
}

}  // namespace tarnevo::testing_support
