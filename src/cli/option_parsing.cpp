#include "cli/option_parsing.hpp"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <climits>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iostream>

namespace tarnevo {
namespace {

std::string numberText(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.15g", value);
    return text;
}

// A value as messages show it: an empty one as "".
std::string shown(const std::string& value)
{
    return value.empty() ? "\"\"" : value;
}

// "unknown option -x", "unknown options -x, --bogus", "unexpected argument
// extra.txt": the arguments CLI11 matched to nothing, which would otherwise be
// hidden behind the first required value found missing.
std::string unmatchedArguments(const std::vector<std::string>& arguments)
{
    std::vector<std::string> options, others;
    for (const std::string& argument : arguments)
        (argument.size() > 1 && argument.front() == '-' ? options : others).push_back(argument);
    const auto listed = [](const std::vector<std::string>& names, const std::string& one, const std::string& many) {
        std::string text = names.size() == 1 ? one : many;
        for (std::size_t i = 0; i < names.size(); ++i) text += (i == 0 ? " " : ", ") + names[i];
        return text;
    };
    std::string text;
    if (!options.empty()) text = listed(options, "unknown option", "unknown options");
    if (!others.empty())
        text += (text.empty() ? "" : "; ") + listed(others, "unexpected argument", "unexpected arguments");
    return text;
}

}  // namespace

CLI::Validator wholeNumber(long long smallest, long long largest)
{
    const std::string range = "a whole number from " + std::to_string(smallest) + " to " + std::to_string(largest);
    // The help shows the range where it says more than the type does.
    const std::string description =
        largest < INT_MAX ? "INT in [" + std::to_string(smallest) + " - " + std::to_string(largest) + "]" : "";
    return CLI::Validator(
        [smallest, largest, range](const std::string& given) -> std::string {
            const std::string text = shown(given);
            long long value = 0;
            const char* end = given.data() + given.size();
            const auto [at, error] = std::from_chars(given.data(), given.data() + given.size(), value);
            if (error == std::errc::result_out_of_range || (error == std::errc() && at == end &&
                                                            (value < smallest || value > largest)))
                return text + " is out of range; " + range + " is expected";
            if (error != std::errc() || at != end) return text + " is not a whole number; " + range + " is expected";
            return {};
        },
        description);
}

CLI::Validator realNumber(double smallest, double largest)
{
    const std::string range = "a number from " + numberText(smallest) + " to " + numberText(largest);
    return CLI::Validator(
        [smallest, largest, range](const std::string& given) -> std::string {
            const std::string text = shown(given);
            char* end = nullptr;
            const double value = std::strtod(given.c_str(), &end);
            // NaN and infinities are words strtod reads, but no probability or cut-off.
            if (given.empty() || end != given.c_str() + given.size() || !std::isfinite(value))
                return text + " is not a number; " + range + " is expected";
            if (value < smallest || value > largest) return text + " is out of range; " + range + " is expected";
            return {};
        },
        "FLOAT in [" + numberText(smallest) + " - " + numberText(largest) + "]");
}

bool parseOptions(CLI::App& app, const std::string& command, const std::vector<std::string>& arguments)
{
    // CLI11 takes the arguments from the back.
    std::vector<std::string> reversed(arguments.rbegin(), arguments.rend());
    try {
        app.parse(reversed);
    } catch (const CLI::CallForHelp&) {
        std::cout << app.help() << std::flush;
        return false;
    } catch (const CLI::CallForVersion&) {
        std::cout << app.version() << '\n' << std::flush;
        return false;
    } catch (const CLI::ParseError& error) {
        // The "--" that ends the options is left among them when the parse stops early; it is no
        // option of its own.
        std::vector<std::string> unmatched = app.remaining();
        std::erase(unmatched, "--");
        if (!unmatched.empty()) throw usageFailure(command, unmatchedArguments(unmatched));
        // One line: CLI11's own may hold line ends, and end in blanks.
        std::string message = error.what();
        std::replace(message.begin(), message.end(), '\n', ' ');
        while (!message.empty() && message.back() == ' ') message.pop_back();
        throw usageFailure(command, message);
    }
    return true;
}

Failure usageFailure(const std::string& command, const std::string& message)
{
    return Failure(message + " (see tarnevo " + command + " --help)", usageErrorStatus);
}

}  // namespace tarnevo
