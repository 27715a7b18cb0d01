// The profile number codec: how a profile value is written as text, one value
// per line exactly as printf's "%lf\n" writes it (fixed, six decimals), how
// such text is read back, and the double a value becomes on that round trip.
// Values are formatted and parsed without the C library's printf and scanf,
// byte for byte and bit for bit the same. The profile files (formats/
// profile_file) write and read their lines with it; a scan that hands its
// profiles over in memory rounds them with it, so both give the same profiles.
#pragma once

#include <cmath>
#include <cstddef>
#include <limits>
#include <span>
#include <string_view>

#include "composition/distance_measure.hpp"
#include "composition/window_profile.hpp"

namespace tarnevo {

// The longest line formatProfileValue writes: the largest finite double in
// fixed notation (a sign, its 309 whole digits, the point and six decimals),
// and the line end. Everything that holds or bounds profile lines is sized by it.
inline constexpr std::size_t longestProfileLine =
    1 + (std::numeric_limits<double>::max_exponent10 + 1) + 1 + 6 + 1;

// Appends value as "%lf\n" would write it and returns the end of what it wrote.
// out must have room for longestProfileLine bytes.
char* formatProfileValue(double value, char* out);

// The values of profile text, as whitespace-separated decimal numbers, into
// values[0], values[1], ...; stops at the first value that cannot be read (or
// when values is full), leaving that entry and all later ones as they were.
// Returns how many were read.
std::size_t parseProfileValues(std::string_view text, std::span<double> values);

// The value profile text gives back for value: what formatProfileValue writes,
// read as parseProfileValues reads it. Handing profiles over in memory through
// this rounds them bit for bit as the round trip through a file does.
double profileValueAsRead(double value);

// computeProfile followed by profileValueAsRead on every value, bit for bit,
// in fewer operations: the divisions by the prefix and suffix counts and by the
// window's words become multiplications by reciprocals made once per window.
// The product differs from the exact quotient by a few units in the last
// place, far less than the 1.1e-6 of a micro-unit kept away from a rounding
// tie; a value nearer a tie than that is made exactly and rounded the slow way.
void computeProfileAsRead(int windowLength, ProfileModel model, ProfileScratch& scratch, std::span<double> profile);

// units / 10^6 for a whole number of micro-units from 0 to 10^7, correctly
// rounded, as computeProfileAsRead makes its values: the double the reader
// gives back for a line of that many micro-units. With a fused multiply-add
// the quotient is the product by the reciprocal corrected once by its exact
// remainder, which gives the correctly rounded quotient for every such number
// (checked exhaustively in the tests); without one the division itself is
// cheaper than emulating it.
inline double profileMicroUnitsAsValue(double units)
{
#if defined(__FMA__)
    const double approximate = units * 1e-6;
    const double remainder = std::fma(-approximate, 1e6, units);
    return std::fma(remainder, 1e-6, approximate);
#else
    return units / 1e6;
#endif
}

}  // namespace tarnevo
