// DistanceMeasure: the 1..6 chosen at the measure menu, decoded here and
// nowhere else. 1 and 4 are the absolute distance, 2 and 5 the Euclidean
// distance, 3 and 6 the symmetric Kullback-Leibler divergence; 4..6 weight each
// word's count by how often its prefix and suffix occur in the window (the
// Markov model). It lives beside the profiles because the measure decides both
// how a profile is made and which distance compares two of them.
#pragma once

namespace tarnevo {

enum class DistanceFamily { absolute, euclidean, kullbackLeibler };

// How a window's counts become its profile.
enum class ProfileModel { plain, markov };

class DistanceMeasure {
public:
    // The number as typed; any int is held, isValid tells whether it names a measure.
    constexpr DistanceMeasure(int number = 0) : number_(number) {}  // NOLINT: the menu number is the measure

    constexpr int number() const { return number_; }
    constexpr operator int() const { return number_; }  // NOLINT: compared and printed as its number
    constexpr bool isValid() const { return number_ >= 1 && number_ <= 6; }

    // Meaningful for a valid measure only.
    constexpr DistanceFamily family() const { return static_cast<DistanceFamily>((number_ - 1) % 3); }
    constexpr bool usesMarkovModel() const { return number_ >= 4 && number_ <= 6; }
    constexpr ProfileModel profileModel() const
    {
        return usesMarkovModel() ? ProfileModel::markov : ProfileModel::plain;
    }

private:
    int number_;
};

}  // namespace tarnevo
