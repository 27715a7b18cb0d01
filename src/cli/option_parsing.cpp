#include "cli/option_parsing.hpp"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <iostream>

namespace tarnevo {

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
