// The lines of a small text input (a table, an islands file, a scan result
// file) read whole into memory: split at LF, each line bounded, and the two
// marks of a file saved on Windows (a UTF-8 byte order mark, CR LF line ends)
// refused with a message that says so, instead of a puzzling complaint about
// the first field they spoil.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tarnevo {

// The longest line a table of Tarnevo's holds is a few hundred bytes; a line
// longer than this is not a line of a table.
inline constexpr std::size_t longestTableLine = std::size_t{1} << 16;

struct TextLines {
    std::vector<std::string_view> lines;  // without their line ends; views into the text
    bool lastLineEnded = true;            // false when the text ends inside a line
};

// Splits text at every LF. Throws Failure (status 1) naming fileName when the
// text begins with a UTF-8 byte order mark, when a line ends in CR LF (naming
// the line), or when a line is longer than longest bytes (naming the line and
// its length).
TextLines splitTextLines(std::string_view text, const std::string& fileName,
                         std::size_t longest = longestTableLine);

// The fields of a line separated by runs of blanks and tabs; leading and
// trailing ones make no empty field.
std::vector<std::string_view> blankSeparatedFields(std::string_view line);

// The whole field as a decimal integer (an optional '-', digits), within the
// range of value; false for anything else.
bool parseWholeField(std::string_view field, std::int64_t& value);

// The whole field as a finite floating-point number ("0.05", "1e-05"); false
// for anything else, NaN and infinities included.
bool parseFiniteField(std::string_view field, double& value);

class Failure;

// Makes the Failure of one row: "FILE:N: WHAT; expected ROW".
using RowFailure = std::function<Failure(const std::string& what)>;

// The rows of a table of blank-separated fields, each line split as
// splitTextLines and blankSeparatedFields split it; lines without fields are
// skipped. A row with other than fieldCount fields throws its RowFailure; each
// other row goes to each with its fields and the RowFailure that names it.
// expectedRow says what a row holds ("an island: start, end").
void forEachTableRow(
    std::string_view text, const std::string& fileName, std::size_t fieldCount,
    const std::string& expectedRow,
    const std::function<void(std::span<const std::string_view> fields, const RowFailure& fail)>& each);

}  // namespace tarnevo
