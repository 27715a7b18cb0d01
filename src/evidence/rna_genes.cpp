/*
 * Turns a sequence's number into a short name and back, so that a line of tool output can be
 * matched to its sequence, and supplies the small text steps for parsing such output. Text that
 * cannot be read is reported through the return value, not by throwing. The views that come back
 * point into the caller's text, which must outlive them.
 */
#include "evidence/rna_genes.hpp"

#include <charconv>

namespace tarnevo {

std::string batchSequenceName(std::size_t sequence) { return "s" + std::to_string(sequence); }

std::optional<std::size_t> batchSequenceNumber(std::string_view name)
{
    if (name.size() < 2 || name.front() != 's' || name[1] == '+' || name[1] == '-') return std::nullopt;
    std::size_t number = 0;
    const auto [end, error] = std::from_chars(name.data() + 1, name.data() + name.size(), number);
    // Digits must fill the rest of the name and fit size_t: "s12" gives 12, while "s12x" and an
    // overflowing number give none.
    if (error != std::errc() || end != name.data() + name.size()) return std::nullopt;
    return number;
}

namespace tool_text {

std::vector<std::string_view> linesOf(std::string_view text)
{
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.push_back(line);
        // A final line end adds no empty line, but blank lines inside stay, so an index still
        // matches the line number: "a\n\nb\n" gives "a", "", "b".
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    return lines;
}

bool readInteger(std::string_view text, std::int64_t& value)
{
    // from_chars accepts a minus sign but no plus.
    if (text.starts_with('+')) text.remove_prefix(1);
    // value may be changed even when the result is false: "12x" stores 12 first.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return !text.empty() && error == std::errc() && end == text.data() + text.size();
}

bool readPosition(std::string_view text, std::int64_t& value)
{
    constexpr std::int64_t bound = 999'999'999'999'999;
    return readInteger(text, value) && value >= -bound && value <= bound;
}

std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

std::vector<std::string_view> split(std::string_view text, char separator)
{
    std::vector<std::string_view> fields;
    for (;;) {
        const std::size_t end = text.find(separator);
        fields.push_back(text.substr(0, end));
        // Empty fields are kept, so empty text gives one empty field.
        if (end == std::string_view::npos) return fields;
        text.remove_prefix(end + 1);
    }
}

std::string unexpectedLine(std::string_view tool, std::size_t number, std::string_view line,
                           std::string_view expected)
{
    std::string quoted;
    for (const char c : line.substr(0, 120)) {
        // Unsigned, so that bytes from 0x80 up are not negative and taken for control characters;
        // a tab becomes \x09.
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7f) {
            static constexpr char hex[] = "0123456789abcdef";
            quoted += "\\x";
            quoted += hex[byte >> 4];
            quoted += hex[byte & 15];
        } else {
            quoted += c;
        }
    }
    if (line.size() > 120) quoted += "...";
    return std::string(tool) + " output line " + std::to_string(number) + ": \"" + quoted + "\" is not " +
           std::string(expected) + "; passed over";
}

}  // namespace tool_text

}  // namespace tarnevo
