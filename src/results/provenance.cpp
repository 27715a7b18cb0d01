/*
 * Renders a Provenance as text lines and makes the date that such a record carries. The command,
 * paths, tool names and tool versions pass through shellQuoted, which scans a word once and picks
 * one of three forms. The comment block is built from provenanceLines, so both outputs share
 * content and order. Clock time and a given epoch value both end in isoDateUtc and so look alike.
 */
#include "results/provenance.hpp"

#include <charconv>

#include "core/failure.hpp"

namespace tarnevo {

namespace {

bool isPlain(unsigned char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           std::string_view("%+,-./:=@_").find(static_cast<char>(c)) != std::string_view::npos;
}

// Takes an unsigned char because bytes from 0x80 up, as in UTF-8 text, would be negative in a
// signed char and count as below 0x20.
bool isControl(unsigned char c)
{
    return c < 0x20 || c == 0x7f;
}

// Control bytes without a short form get exactly two hexadecimal digits, 0x1b giving \x1b. Bash
// reads at most two after \x, so a following letter such as "a" is not drawn into the escape.
std::string ansiCQuoted(std::string_view word)
{
    constexpr std::string_view hexDigits = "0123456789abcdef";
    std::string text = "$'";
    for (const char c : word) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '\n') text += "\\n";
        else if (c == '\t') text += "\\t";
        else if (c == '\\' || c == '\'') text += std::string("\\") + c;
        else if (isControl(byte)) text += std::string("\\x") + hexDigits[byte >> 4] + hexDigits[byte & 0xf];
        else text += c;
    }
    return text + "'";
}

}  // namespace

std::string shellQuoted(std::string_view word)
{
    // An empty word starts as not plain and comes out as '', which keeps its place among the
    // arguments.
    bool plain = !word.empty();
    bool control = false;
    for (const char c : word) {
        plain = plain && isPlain(static_cast<unsigned char>(c));
        control = control || isControl(static_cast<unsigned char>(c));
    }
    if (plain) return std::string(word);
    if (control) return ansiCQuoted(word);
    std::string text = "'";
    // Nothing can be escaped inside single quotes, so a quote closes the string, adds \' and
    // reopens it: it's becomes 'it'\''s'.
    for (const char c : word) text += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return text + "'";
}

std::string quotedCommandLine(const std::vector<std::string>& words)
{
    std::string line;
    for (const std::string& word : words) {
        if (!line.empty()) line += ' ';
        line += shellQuoted(word);
    }
    return line;
}

std::vector<std::string> provenanceLines(const Provenance& provenance)
{
    if (!provenance.present()) return {};
    std::vector<std::string> lines = {"tarnevo-version " + provenance.version,
                                      "command " + quotedCommandLine(provenance.command)};
    for (const InputFileRecord& input : provenance.inputs)
        lines.push_back("input " + shellQuoted(input.path) + " bytes=" + std::to_string(input.bytes) +
                        " sha256=" + input.sha256);
    for (const ToolRecord& tool : provenance.tools)
        lines.push_back("tool " + shellQuoted(tool.name) + " path=" + shellQuoted(tool.path) +
                        " version=" + shellQuoted(tool.version));
    // Tests whether a seed is held, not its value, so seed 0 is written.
    if (provenance.seed) lines.push_back("seed " + std::to_string(*provenance.seed));
    lines.push_back("date " + provenance.date);
    return lines;
}

std::string provenanceComments(const Provenance& provenance)
{
    std::string text;
    for (const std::string& line : provenanceLines(provenance)) text += "#!" + line + '\n';
    return text;
}

std::string isoDateUtc(std::time_t time)
{
    std::tm parts{};
    if (::gmtime_r(&time, &parts) == nullptr) throw Failure("the date " + std::to_string(time) + " cannot be written");
    char text[32];
    const std::size_t size = std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &parts);
    return {text, size};
}

std::string provenanceDate(const char* sourceDateEpoch, std::time_t now)
{
    if (sourceDateEpoch == nullptr) return isoDateUtc(now);
    const std::string_view text(sourceDateEpoch);
    constexpr long long lastSecond = 253402300799;  // 9999-12-31T23:59:59Z
    long long seconds = -1;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), seconds);
    // from_chars accepts a minus sign, so the first character is checked as well, which also
    // refuses "-0". The end test refuses trailing text such as "12x", and a number too large for
    // long long arrives as an error.
    if (text.empty() || text.front() == '-' || error != std::errc() || end != text.data() + text.size() ||
        seconds > lastSecond)
        throw Failure("SOURCE_DATE_EPOCH \"" + std::string(text) +
                          "\": expected the seconds since 1970-01-01 UTC, a whole number from 0 to " +
                          std::to_string(lastSecond),
                      usageErrorStatus);
    return isoDateUtc(static_cast<std::time_t>(seconds));
}

}  // namespace tarnevo
