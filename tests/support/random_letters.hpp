// Made-up DNA for the tests: letters drawn at random from a seed, and the
// reverse complement of a stretch.
#pragma once

#include <cstddef>
#include <random>
#include <string>
#include <string_view>

namespace tarnevo::testing_support {

// length letters of A, C, G and T, each equally likely, the same for one seed.
inline std::string randomLetters(std::size_t length, unsigned seed)
{
    std::mt19937 generator(seed);
    std::string letters(length, 'A');
    for (char& letter : letters) letter = "ACGT"[generator() % 4];
    return letters;
}

// The other strand read 5' to 3'; letters other than A, C, G and T stay as they are.
inline std::string reverseComplement(std::string_view letters)
{
    std::string out(letters.rbegin(), letters.rend());
    for (char& c : out) c = c == 'A' ? 'T' : c == 'T' ? 'A' : c == 'C' ? 'G' : c == 'G' ? 'C' : c;
    return out;
}

}  // namespace tarnevo::testing_support
