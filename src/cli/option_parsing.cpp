#include "cli/option_parsing.hpp"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <iostream>

#include "core/failure.hpp"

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
    } catch (const CLI::ParseError& error) {
        std::string message = error.what();
        std::replace(message.begin(), message.end(), '\n', ' ');
        throw Failure("tarnevo " + command + ": " + message + " (see tarnevo " + command + " --help)",
                      usageErrorStatus);
    }
    return true;
}

}  // namespace tarnevo
