/*
 * Cuts a text held in memory into lines and fields without copying it, and turns fields into
 * numbers. forEachTableRow joins the two cutting steps and hands the fields of a row to a
 * callback. Lines and fields are views, so the text must outlive them. A malformed line or row
 * throws Failure, while a field that is no number of the asked kind just gives false.
 */
#include "core/text_lines.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "core/failure.hpp"

namespace tarnevo {

namespace {

constexpr std::string_view byteOrderMark = "\xEF\xBB\xBF";

}  // namespace

// The text "a\nb" gives lines a and b with lastLineEnded false; "a\n" gives a alone, with no empty
// line after the final LF. Empty text gives no lines and counts as ended.
TextLines splitTextLines(std::string_view text, const std::string& fileName, std::size_t longest)
{
    if (text.starts_with(byteOrderMark))
        throw Failure(fileName +
                      " begins with a UTF-8 byte order mark (bytes EF BB BF); tables are read as plain text "
                      "without one: save the file without it");
    TextLines result;
    std::size_t number = 0;
    while (!text.empty()) {
        ++number;
        const std::size_t end = text.find('\n');
        const std::string_view line = text.substr(0, end);
        if (line.size() > longest)
            throw Failure(placeInFile(fileName, static_cast<long long>(number)) + ": " + std::to_string(line.size()) +
                          " bytes long; a line of at most " + std::to_string(longest) + " bytes is expected");
        if (end != std::string_view::npos && line.ends_with('\r'))
            throw Failure(placeInFile(fileName, static_cast<long long>(number)) +
                          ": the line ends in CR LF (Windows line ends); tables are read with LF line ends only: "
                          "convert the file (dos2unix)");
        result.lines.push_back(line);
        if (end == std::string_view::npos) {
            result.lastLineEnded = false;
            break;
        }
        text.remove_prefix(end + 1);
    }
    return result;
}

std::vector<std::string_view> blankSeparatedFields(std::string_view line)
{
    std::vector<std::string_view> fields;
    constexpr std::string_view blanks = " \t";
    for (std::size_t begin = line.find_first_not_of(blanks); begin != std::string_view::npos;
         begin = line.find_first_not_of(blanks, begin)) {
        const std::size_t end = std::min(line.find_first_of(blanks, begin), line.size());
        fields.push_back(line.substr(begin, end - begin));
        // When the field ran to the end of the line, begin is now the line's size, and the next
        // search gives npos and ends the loop.
        begin = end;
    }
    return fields;
}

// Use value only after true: for "12x" from_chars has already stored 12 when the leftover x makes
// the field fail.
bool parseWholeField(std::string_view field, std::int64_t& value)
{
    const auto result = std::from_chars(field.data(), field.data() + field.size(), value);
    return !field.empty() && result.ec == std::errc() && result.ptr == field.data() + field.size();
}

bool parseFiniteField(std::string_view field, double& value)
{
    const auto result = std::from_chars(field.data(), field.data() + field.size(), value);
    return !field.empty() && result.ec == std::errc() && result.ptr == field.data() + field.size() &&
           std::isfinite(value);
}

void forEachTableRow(
    std::string_view text, const std::string& fileName, std::size_t fieldCount,
    const std::string& expectedRow,
    const std::function<void(std::span<const std::string_view> fields, const RowFailure& fail)>& each)
{
    int number = 0;
    // The whole text is split before the first row goes out, so a CR LF far down throws before
    // each is called at all.
    for (const std::string_view line : splitTextLines(text, fileName).lines) {
        ++number;
        const std::vector<std::string_view> fields = blankSeparatedFields(line);
        if (fields.empty()) continue;
        // Refers to number, which moves on with the loop, so it names the right line only during
        // its own row's call.
        const RowFailure fail = [&](const std::string& what) {
            return Failure(placeInFile(fileName, number) + ": " + what + "; expected " + expectedRow);
        };
        if (fields.size() != fieldCount)
            throw fail(std::to_string(fields.size()) + (fields.size() == 1 ? " field" : " fields"));
        each(fields, fail);
    }
}

}  // namespace tarnevo
