// How every subcommand reads its options with CLI11 and words what it cannot
// read: one line "tarnevo COMMAND: what is wrong (see tarnevo COMMAND --help)"
// with the usage error's exit status.
#pragma once

#include <string>
#include <vector>

namespace CLI {
class App;
}

namespace tarnevo {

// Parses a subcommand's arguments (those after its name) into app. Returns
// false when --help (or --version, where the app has one) was asked for and
// its text is shown on standard output; throws Failure for a usage error.
bool parseOptions(CLI::App& app, const std::string& command, const std::vector<std::string>& arguments);

}  // namespace tarnevo
