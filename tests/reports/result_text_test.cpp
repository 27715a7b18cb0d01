// escapeXml: entities for the five special characters, control characters
// dropped, and any byte that is not well-formed UTF-8, or a non-character,
// replaced by U+FFFD, so that a record name of any bytes gives well-formed XML.
#include "reports/result_text.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tarnevo {
namespace {

const std::string replacement = "\xEF\xBF\xBD";

TEST(EscapeXml, ReplacesWhatXmlCannotCarryAndKeepsEveryCharacterItCan)
{
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"plain_name-1.2", "plain_name-1.2"},
        {"a<b>&\"c'", "a&lt;b&gt;&amp;&quot;c&#39;"},
        {"tab\tkept", "tab\tkept"},
        {std::string("bell\x07gone"), "bellgone"},
        {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\xA7\xAC", "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\xA7\xAC"},
        {"\xFF\xFE", replacement + replacement},
        {"a\xEF\xBF\xBE" "b", "a" + replacement + "b"},   // U+FFFE
        {"\xEF\xBF\xBF", replacement},                     // U+FFFF
        {"\xF0\x9F\xBF\xBF", replacement},                 // U+1FFFF
        {"\xEF\xB7\x90", replacement},                     // U+FDD0
        {"\xEF\xB7\xAF", replacement},                     // U+FDEF
        {"\xEF\xB7\xB0", "\xEF\xB7\xB0"},                  // U+FDF0, a character
        {"\xC0\x80", replacement + replacement},           // overlong NUL
        {"\xE0\x80\xAF", replacement + replacement + replacement},  // overlong '/'
        {"\xED\xA0\x80", replacement + replacement + replacement},  // a surrogate
        {"\xF4\x90\x80\x80", replacement + replacement + replacement + replacement},  // past U+10FFFF
        {"cut\xE2\x82", "cut" + replacement + replacement},
        {"\x80x", replacement + "x"},
    };
    for (const auto& [text, escaped] : cases) EXPECT_EQ(escapeXml(text), escaped) << text;
}

}  // namespace
}  // namespace tarnevo
