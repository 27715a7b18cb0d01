// The provenance lines ("#!name value") of tarnevo's result files, for tests
// that compare the files of two runs: the lines that must differ between the
// runs (the command line of a run with another -t or -o, the date of a run
// on another second) are taken out by name, and everything else compared.
#pragma once

#include <initializer_list>
#include <sstream>
#include <string>
#include <string_view>

namespace tarnevo::testing_support {

// text without its provenance lines of these names ("command", "date", ...);
// with no names, without every provenance line.
inline std::string withoutProvenance(const std::string& text, std::initializer_list<std::string_view> names = {})
{
    std::istringstream lines(text);
    std::string kept;
    for (std::string line; std::getline(lines, line);) {
        bool drop = false;
        if (line.starts_with("#!")) {
            if (names.size() == 0) drop = true;
            for (const std::string_view name : names)
                drop = drop || line.compare(2, name.size() + 1, std::string(name) + " ") == 0;
        }
        if (!drop) kept += line + '\n';
    }
    return kept;
}

// The provenance lines of text, in order.
inline std::string provenanceOf(const std::string& text)
{
    std::istringstream lines(text);
    std::string kept;
    for (std::string line; std::getline(lines, line);)
        if (line.starts_with("#!")) kept += line + '\n';
    return kept;
}

}  // namespace tarnevo::testing_support
