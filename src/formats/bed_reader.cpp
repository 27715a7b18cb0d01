/*
 * Walks BED text line by line, drops blank and header lines, and hands the fields of the others to
 * a callback. The fields are views, so a callback that keeps them past its call must copy them.
 */
#include "formats/bed_reader.hpp"

#include "core/text_lines.hpp"

namespace tarnevo {

namespace {

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

std::string_view withoutEndBlanks(std::string_view line)
{
    while (!line.empty() && isBlank(line.front())) line.remove_prefix(1);
    while (!line.empty() && isBlank(line.back())) line.remove_suffix(1);
    return line;
}

}  // namespace

bool beginsBedHeader(std::string_view text)
{
    return text.starts_with('#') || text.starts_with("track") || text.starts_with("browser");
}

std::vector<std::string_view> bedFields(std::string_view line)
{
    // Trimming comes first, so a trailing tab adds no field, while two tabs in a row inside the
    // line give an empty one.
    line = withoutEndBlanks(line);
    if (line.find('\t') == std::string_view::npos) return blankSeparatedFields(line);
    std::vector<std::string_view> fields;
    for (std::size_t from = 0;;) {
        const std::size_t tab = line.find('\t', from);
        fields.push_back(line.substr(from, tab == std::string_view::npos ? std::string_view::npos : tab - from));
        if (tab == std::string_view::npos) return fields;
        from = tab + 1;
    }
}

void forEachBedLine(std::string_view text, const std::string& fileName,
                    const std::function<void(int lineNumber, const std::vector<std::string_view>& fields)>& take)
{
    int lineNumber = 0;
    for (const std::string_view line : splitTextLines(text, fileName).lines) {
        // Counted before any line is skipped, so that numbers match the file.
        ++lineNumber;
        if (withoutEndBlanks(line).empty() || beginsBedHeader(line)) continue;
        take(lineNumber, bedFields(line));
    }
}

}  // namespace tarnevo
