#include "composition/profile_codec.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "composition/kmer_codes.hpp"
#include "composition/vector_clones.hpp"

namespace tarnevo {

namespace {

__extension__ typedef unsigned __int128 Wide;  // products of a 53-bit mantissa and 10^6, shifted

constexpr std::uint64_t microUnits = 1000000;

// Two-digit groups "00" .. "99", so that six decimals take three look-ups.
constexpr std::array<char, 200> digitPairs = [] {
    std::array<char, 200> pairs{};
    for (int i = 0; i < 100; ++i) {
        pairs[static_cast<std::size_t>(2 * i)] = static_cast<char>('0' + i / 10);
        pairs[static_cast<std::size_t>(2 * i + 1)] = static_cast<char>('0' + i % 10);
    }
    return pairs;
}();

// Writes the whole number of micro-units as digits, a point and six decimals.
char* writeMicroUnits(std::uint64_t units, char* out)
{
    const std::uint64_t whole = units / microUnits;
    if (whole < 10) {
        *out++ = static_cast<char>('0' + whole);  // profile values are below 10
    } else {
        const auto [end, error] = std::to_chars(out, out + 24, whole);
        (void)error;  // 24 digits cover every 64-bit number
        out = end;
    }
    *out++ = '.';
    auto fraction = static_cast<std::uint32_t>(units % microUnits);
    for (int pair = 2; pair >= 0; --pair) {
        const std::size_t digits = 2 * (fraction % 100);
        out[2 * pair] = digitPairs[digits];
        out[2 * pair + 1] = digitPairs[digits + 1];
        fraction /= 100;
    }
    return out + 6;
}

}  // namespace

char* formatProfileValue(double value, char* out)
{
    // printf's "%lf" writes the exact binary value rounded to six decimals, an
    // exact tie going to the even digit. For the values profiles hold this is
    // done in integers: value = m · 2^-shift exactly, so value · 10^6 is
    // (m · 10^6) >> shift with a remainder that decides the rounding.
    //
    // Most values need not even that: value · 10^6 in double is within 1.2e-9
    // of the exact product below 10, so unless its fraction is within 1e-6 of a
    // half the rounding direction is already certain.
    if (value >= 0 && value < 10 && !std::signbit(value)) {
        const double scaled = value * 1e6;
        // Truncation is floor here (0 <= scaled < 10^7), and far cheaper than
        // std::floor without SSE4.1's rounding instruction.
        const double whole = static_cast<double>(static_cast<std::int64_t>(scaled));
        const double fraction = scaled - whole;  // exact: both are below 2^24
        if (std::abs(fraction - 0.5) > 1e-6) {
            const auto units = static_cast<std::uint64_t>(whole) + (fraction > 0.5 ? 1 : 0);
            char* end = writeMicroUnits(units, out);
            *end = '\n';
            return end + 1;
        }
    }
    if (value >= 0x1p-20 && value < 1e9) {
        // A normal double is (2^52 + stored mantissa) · 2^(stored exponent - 1075).
        const auto bits = std::bit_cast<std::uint64_t>(value);
        const std::uint64_t mantissa = (bits & ((std::uint64_t{1} << 52) - 1)) | (std::uint64_t{1} << 52);
        const int shift = 1075 - static_cast<int>(bits >> 52);  // 23 .. 72 in this range
        const Wide scaled = static_cast<Wide>(mantissa) * microUnits;
        std::uint64_t units = static_cast<std::uint64_t>(scaled >> shift);
        const Wide remainder = scaled - (static_cast<Wide>(units) << shift);
        const Wide half = static_cast<Wide>(1) << (shift - 1);
        if (remainder > half || (remainder == half && (units & 1) != 0)) ++units;
        char* end = writeMicroUnits(units, out);
        *end = '\n';
        return end + 1;
    }
    // Anything else (tiny, huge, negative, not finite) the slow exact way:
    // std::to_chars with a precision rounds as glibc's printf does.
    const auto [end, error] = std::to_chars(out, out + (longestProfileLine - 1), value, std::chars_format::fixed, 6);
    (void)error;  // cannot fail: the room covers every finite double, and "inf" and "nan" are shorter
    *end = '\n';
    return end + 1;
}

namespace {

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool isDecimalStart(char c)
{
    return (c >= '0' && c <= '9') || c == '.';
}

// The lines profiles are written as: up to nine digits, a point, six digits,
// then a blank or the end. N micro-units are exactly representable and IEEE
// division is correctly rounded, so N / 10^6 is the double a decimal parser
// gives for the same text. Returns the end of the number, or nullptr when the
// text has another form and the general parser must read it.
const char* readProfileLine(const char* next, const char* end, double& value)
{
    std::uint64_t units = 0;
    const char* digit = next;
    while (digit != end && *digit >= '0' && *digit <= '9' && digit - next < 10) {
        units = units * 10 + static_cast<std::uint64_t>(*digit - '0');
        ++digit;
    }
    const auto integerDigits = digit - next;
    if (integerDigits == 0 || integerDigits > 9 || end - digit < 7 || *digit != '.') return nullptr;
    ++digit;
    for (int i = 0; i < 6; ++i, ++digit) {
        if (*digit < '0' || *digit > '9') return nullptr;
        units = units * 10 + static_cast<std::uint64_t>(*digit - '0');
    }
    if (digit != end && !isBlank(*digit)) return nullptr;  // more digits or an exponent follow
    value = static_cast<double>(units) / static_cast<double>(microUnits);
    return digit;
}

}  // namespace

std::size_t parseProfileValues(std::string_view text, std::span<double> values)
{
    const char* next = text.data();
    const char* const end = text.data() + text.size();
    std::size_t read = 0;
    while (read < values.size()) {
        while (next != end && isBlank(*next)) ++next;
        // Formatted extraction takes an optional sign and then digits or a point;
        // it knows no "inf" or "nan", and from_chars takes no plus sign.
        if (const char* stop = readProfileLine(next, end, values[read])) {
            ++read;
            next = stop;
            continue;
        }
        const char* number = next;
        if (number != end && *number == '+') ++number;
        const char* digits = number != end && *number == '-' ? number + 1 : number;
        if (digits == end || !isDecimalStart(*digits) || (*number == '-' && next != number)) break;
        double value = 0;
        const auto [stop, error] = std::from_chars(number, end, value);
        if (error != std::errc{}) break;  // no number, or out of range: the entry keeps its value
        values[read++] = value;
        next = stop;
    }
    return read;
}

double profileValueAsRead(double value)
{
    // formatProfileValue's fast path: unless value · 10^6 lies within 1e-6 of a
    // half, the whole number of micro-units it writes is certain, and the
    // reader gives back exactly that number divided by 10^6.
    if (value >= 0 && value < 10 && !std::signbit(value)) {
        const double scaled = value * 1e6;
        const double whole = static_cast<double>(static_cast<std::int64_t>(scaled));  // floor, as above
        const double fraction = scaled - whole;
        if (std::abs(fraction - 0.5) > 1e-6) return (whole + (fraction > 0.5 ? 1 : 0)) / static_cast<double>(microUnits);
    }
    // Near a tie, or outside the range profiles hold: the text itself, read back.
    char line[longestProfileLine];
    const char* const end = formatProfileValue(value, line);
    double read = value;
    parseProfileValues(std::string_view(line, static_cast<std::size_t>(end - line)), std::span<double>(&read, 1));
    return read;
}

namespace {

// Counts and hits stay far below 2^31, so they convert as signed numbers,
// which every vector unit can do.
inline double countAsDouble(std::uint32_t count)
{
    return static_cast<double>(static_cast<std::int32_t>(count));
}

// out[code] = the product approximate(code, count) rounded to whole
// micro-units, for every code; returns how many products lie within 1.1e-6 of
// a half micro-unit, where that rounding is not certain. The loop has no
// branch, so it runs in vector registers.
template <typename Approximate>
inline std::int64_t roundAsRead(std::size_t words, const std::uint32_t* counts, double* out, Approximate approximate)
{
    std::int64_t nearTies = 0;
    for (std::size_t code = 0; code < words; ++code) {
        const double scaled = approximate(code, countAsDouble(counts[code])) * 1e6;
        const double whole = static_cast<double>(static_cast<std::int32_t>(scaled));  // floor: below 10^7
        const double fraction = scaled - whole;
        nearTies += std::abs(fraction - 0.5) <= 1.1e-6;
        out[code] = profileMicroUnitsAsValue(whole + (fraction > 0.5 ? 1.0 : 0.0));
    }
    return nearTies;
}

}  // namespace

TARNEVO_VECTOR_CLONES
void computeProfileAsRead(int windowLength, ProfileModel model, ProfileScratch& scratch, std::span<double> profile)
{
    const int k = scratch.kmerLength;
    const int wordsInWindow = windowLength - k + 1;
    if (wordsInWindow <= 0) {
        std::ranges::fill(profile, 0.0);
        return;
    }
    const double w = wordsInWindow;
    const double perWord = 1 / w;
    const bool markov = model == ProfileModel::markov;
    const std::uint32_t suffixMask = codeMask(k - 1);
    const std::size_t words = profile.size();
    const auto asDouble = countAsDouble;
    const std::uint32_t* const counts = scratch.counts.data();
    double* const out = profile.data();
    if (markov) {
        countPrefixesAndSuffixes(scratch.counts, scratch.prefixHits, scratch.suffixHits);
        const std::size_t affixes = scratch.prefixHits.size();
        scratch.prefixWeights.resize(affixes);
        scratch.suffixWeights.resize(affixes);
        scratch.wordWeights.resize(words);
        for (std::size_t i = 0; i < affixes; ++i) {
            scratch.prefixWeights[i] = 1 / (1 + asDouble(scratch.prefixHits[i]));
            scratch.suffixWeights[i] = 1 / (1 + asDouble(scratch.suffixHits[i]));
        }
        // Each word's two weights, summed as the value below sums them; a
        // word's suffix is its code without the first letter, so the suffix
        // weights repeat once for every first letter.
        double* const weights = scratch.wordWeights.data();
        const double* const prefix = scratch.prefixWeights.data();
        const double* const suffix = scratch.suffixWeights.data();
        // Codes 4q .. 4q+3 share prefix q: four suffix weights at a time get one prefix weight.
        if (affixes < 4) {
            for (std::size_t code = 0; code < words; ++code)
                weights[code] = suffix[code & suffixMask] + prefix[code >> 2];
        } else {
            for (std::size_t first = 0; first < words; first += affixes)
                for (std::size_t q = 0; q < affixes; q += 4) {
                    const double shared = prefix[(first + q) >> 2];
                    for (std::size_t j = 0; j < 4; ++j) weights[first + q + j] = suffix[q + j] + shared;
                }
        }
    }
    // The value rounded to whole micro-units, unless its product lies within
    // 1.1e-6 of a half, which the pass after this one settles. A word absent
    // from the window gets 0 without a branch: its product is 0, well away
    // from a half.
    const double* const weights = scratch.wordWeights.data();
    const std::int64_t nearTies = markov ? roundAsRead(words, counts, out, [&](std::size_t code, double c) {
        return c * weights[code] * perWord;
    })
                                         : roundAsRead(words, counts, out, [&](std::size_t, double c) {
                                               return (c + c) * perWord;
                                           });
    if (nearTies == 0) return;
    // The product differs from the exact quotient by a few units in the last
    // place; near a tie the exact value, as computeProfile makes it, is rounded
    // the slow way.
    for (std::uint32_t code = 0; code < words; ++code) {
        const double c = asDouble(counts[code]);
        const double approximate = markov ? c * weights[code] * perWord : (c + c) * perWord;
        const double scaled = approximate * 1e6;
        const double whole = static_cast<double>(static_cast<std::int32_t>(scaled));
        if (std::abs(scaled - whole - 0.5) > 1.1e-6) continue;
        const double exact =
            markov ? profileValue(c, 1 + static_cast<int>(scratch.suffixHits[code & suffixMask]),
                                  1 + static_cast<int>(scratch.prefixHits[code >> 2]), w)
                   : profileValue(c, 1, 1, w);
        out[code] = profileValueAsRead(exact);
    }
}

}  // namespace tarnevo
