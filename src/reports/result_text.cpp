/*
 * Turns numbers, names and intervals into forms that result files can carry, and refuses those
 * that would not fit. Numbers become text through std::to_chars, which ignores the locale, so a
 * decimal point stays a point on any system. Escaping walks the text one UTF-8 sequence at a time,
 * with a decoder that judges each sequence before it is copied. The interval checks look up the
 * record of each island or window and throw a Failure at the first one that does not fit. Nothing
 * here changes the results passed in or keeps state between calls.
 */
#include "reports/result_text.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <numeric>

#include "core/failure.hpp"

namespace tarnevo {

std::string formatShortest(double value)
{
    if (std::isnan(value)) return "NA";
    char buffer[64];
    // Without a precision, to_chars gives the shortest text that reads back as the same double.
    // That is far below 64 characters, so error is not tested.
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, end);
}

std::string formatFixed(double value, int decimals)
{
    if (std::isnan(value)) return "NA";
    char buffer[64];
    const auto [end, error] =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    // Fixed notation spells out the whole integer part, so 1e100 needs 101 digits and overruns the
    // buffer; such a value comes out as "1e+100" instead.
    if (error != std::errc()) return formatShortest(value);
    return std::string(buffer, end);
}

std::string formatThousands(std::int64_t value)
{
    const std::string digits = std::to_string(value < 0 ? -value : value);
    std::string text;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // A comma goes in where the digits still to come are a multiple of three. For 1234567 that
        // is at i = 1 (six left) and i = 4 (three left).
        if (i > 0 && (digits.size() - i) % 3 == 0) text += ',';
        text += digits[i];
    }
    return value < 0 ? "-" + text : text;
}

double minusLog10(double pValue)
{
    // Written as a negation because every comparison with NaN is false: NaN thus leaves here with
    // 0, which pValue >= 1.0 would let through.
    if (!(pValue < 1.0)) return 0.0;
    const double smallest = std::numeric_limits<double>::denorm_min();
    return -std::log10(std::max(pValue, smallest));
}

namespace {

// The length of the well-formed UTF-8 sequence at the start of text, or 0
// when its first byte does not begin one (a stray continuation byte, an
// overlong form, a surrogate, a code point past U+10FFFF, a cut sequence).
std::size_t utf8SequenceLength(std::string_view text, char32_t& codePoint)
{
    // Reads through unsigned char, since a plain char may be signed and bytes from 0x80 up would
    // compare as negative. The caller must pass a non-empty text.
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(0);
    std::size_t length = 0;
    if (lead < 0x80) {
        codePoint = lead;
        return 1;
    }
    // 0xC0 and 0xC1 could only start overlong two-byte forms, so leaving them out here spares
    // length 2 a test below.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        codePoint = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        codePoint = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        codePoint = lead & 0x07;
    } else {
        return 0;
    }
    if (text.size() < length) return 0;
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80) return 0;
        // Each continuation byte adds six bits: C3 A9 gives 0x03, then (0x03 << 6) | 0x29 = 0xE9.
        codePoint = (codePoint << 6) | (byte(i) & 0x3F);
    }
    const bool overlong = (length == 3 && codePoint < 0x800) || (length == 4 && codePoint < 0x10000);
    const bool surrogate = codePoint >= 0xD800 && codePoint <= 0xDFFF;
    if (overlong || surrogate || codePoint > 0x10FFFF) return 0;
    return length;
}

// U+FDD0..U+FDEF and the last two code points of every plane: never characters of a text.
bool isNonCharacter(char32_t codePoint)
{
    // The mask drops the plane and the lowest bit, so one test finds both code points: 0x1FFFF &
    // 0xFFFE is 0xFFFE.
    return (codePoint >= 0xFDD0 && codePoint <= 0xFDEF) || (codePoint & 0xFFFE) == 0xFFFE;
}

constexpr std::string_view replacementCharacter = "\xEF\xBF\xBD";  // U+FFFD

}  // namespace

std::string escapeXml(std::string_view text)
{
    std::string escaped;
    escaped.reserve(text.size());
    while (!text.empty()) {
        const char c = text.front();
        char32_t codePoint = 0;
        const std::size_t length = utf8SequenceLength(text, codePoint);
        if (length == 0 || isNonCharacter(codePoint)) {
            escaped += replacementCharacter;
            // After a malformed start only one byte is skipped, so that a good character behind it
            // survives: E2 82 41 gives two U+FFFD and then "A".
            text.remove_prefix(length == 0 ? 1 : length);
            continue;
        }
        if (length > 1) {
            escaped += text.substr(0, length);
            text.remove_prefix(length);
            continue;
        }
        text.remove_prefix(1);
        switch (c) {
            case '&':
                escaped += "&amp;";
                break;
            case '<':
                escaped += "&lt;";
                break;
            case '>':
                escaped += "&gt;";
                break;
            case '"':
                escaped += "&quot;";
                break;
            case '\'':
                escaped += "&#39;";
                break;
            default:
                // This break leaves the switch without appending, which is how a control character
                // is dropped.
                if (static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\n' && c != '\r') break;
                if (c == 0x7f) break;
                escaped += c;
        }
    }
    return escaped;
}

void checkColumnName(std::string_view name, std::string_view what)
{
    const bool bad = name.empty() || std::any_of(name.begin(), name.end(), [](char c) {
                         // Without the cast, UTF-8 bytes would be negative where char is signed,
                         // and names with accented letters would be rejected as control
                         // characters.
                         const auto byte = static_cast<unsigned char>(c);
                         return byte <= 0x20 || byte == 0x7f;
                     });
    if (bad)
        throw Failure("Cannot write " + std::string(what) + ": record name \"" + std::string(name) +
                      "\" is empty or holds a blank or control character, which a tab-separated column "
                      "cannot carry");
}

void checkIslands(const GenomeResults& results, std::string_view what)
{
    for (const IslandResult& island : results.islands) {
        const std::string where = "Cannot write " + std::string(what) + ": island " +
                                  (island.id.empty() ? "without id" : island.id) + " at " + island.record +
                                  ":" + std::to_string(island.start) + "-" + std::to_string(island.end);
        if (island.id.empty()) throw Failure(where + " has no id (numberIslands gives them)");
        const RecordResult& record = results.records[recordIndex(results, island.record)];
        // Intervals count from 0 with the end excluded, so 0 to record.length covers a whole
        // record, and start == end is refused as empty.
        if (island.start < 0 || island.start >= island.end || island.end > record.length)
            throw Failure(where + " is not an interval 0 <= start < end <= " + std::to_string(record.length) +
                          " of its record");
    }
}

void checkWindows(const GenomeResults& results, std::string_view what)
{
    for (const WindowResult& window : results.windows) {
        const RecordResult& record = results.records[recordIndex(results, window.record)];
        if (window.start < 0 || window.start >= window.end || window.end > record.length)
            throw Failure("Cannot write " + std::string(what) + ": window " + window.record + ":" +
                          std::to_string(window.start) + "-" + std::to_string(window.end) +
                          " is not an interval 0 <= start < end <= " + std::to_string(record.length) +
                          " of its record");
    }
}

std::vector<std::size_t> recordsByName(const GenomeResults& results)
{
    std::vector<std::size_t> order(results.records.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    // Sorts indices and leaves the records in place. std::string compares bytes as unsigned values
    // whatever the locale, so "chr10" comes before "chr2"; equal names keep their order in
    // results.
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return results.records[a].name < results.records[b].name;
    });
    return order;
}

}  // namespace tarnevo
