// How every subcommand reads its options with CLI11 and words what it cannot
// read: "what is wrong (see tarnevo COMMAND --help)" with the usage error's
// exit status; the command line puts "tarnevo COMMAND: " before it where it is
// reported (cli/commands.cpp).
#pragma once

#include <string>
#include <vector>

#include "core/failure.hpp"

namespace CLI {
class App;
}

namespace tarnevo {

// Parses a subcommand's arguments (those after its name) into app. Returns
// false when --help (or --version, where the app has one) was asked for and
// its text is shown on standard output; throws usageFailure's Failure for
// anything CLI11 cannot read.
bool parseOptions(CLI::App& app, const std::string& command, const std::vector<std::string>& arguments);

// A usage error of command: message, and where to look.
Failure usageFailure(const std::string& command, const std::string& message);

}  // namespace tarnevo
