// Names and printouts for the rows of table-driven tests, so that ctest and
// GoogleTest show each row as something a reader recognises: a name made of
// the row's own text, and a short printout of what the row holds instead of
// its bytes.
#pragma once

#include <cctype>
#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>

namespace tarnevo::testing_support {

// The text as a test name: letters and digits kept, every run of other
// characters one '_', none at either end; "empty" for text without a letter or
// digit. The rows of one table must still differ.
inline std::string testName(std::string_view text)
{
    std::string name;
    for (const char c : text) {
        if (std::isalnum(static_cast<unsigned char>(c)) != 0)
            name += c;
        else if (!name.empty() && name.back() != '_')
            name += '_';
    }
    while (!name.empty() && name.back() == '_') name.pop_back();
    return name.empty() ? "empty" : name;
}

// The text in double quotes with control characters, quotes and bytes above
// 0x7e escaped, cut after `limit` characters of the text with "..." so that a
// printout stays one short line.
inline std::string quoted(std::string_view text, std::size_t limit = 40)
{
    std::string out = "\"";
    std::size_t shown = 0;
    for (const char c : text) {
        if (shown++ == limit) {
            out += "...";
            break;
        }
        const auto byte = static_cast<unsigned char>(c);
        if (c == '\n')
            out += "\\n";
        else if (c == '\t')
            out += "\\t";
        else if (c == '\r')
            out += "\\r";
        else if (c == '"' || c == '\\')
            out += std::string("\\") + c;
        else if (byte < 0x20 || byte > 0x7e) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02x", byte);
            out += escaped;
        } else
            out += c;
    }
    return out + "\"";
}

}  // namespace tarnevo::testing_support
