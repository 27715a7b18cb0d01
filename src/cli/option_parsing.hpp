// How every subcommand reads its options with CLI11 and words what it cannot
// read: "what is wrong (see tarnevo COMMAND --help)" with the usage error's
// exit status; the command line puts "tarnevo COMMAND: " before it where it is
// reported (cli/commands.cpp).
#pragma once

#include <CLI/CLI.hpp>

#include <string>
#include <vector>

#include "core/failure.hpp"

namespace tarnevo {

// Parses a subcommand's arguments (those after its name) into app. Returns
// false when --help (or --version, where the app has one) was asked for and
// its text is shown on standard output; throws usageFailure's Failure for
// anything CLI11 cannot read. An argument that names no option of the
// command is "unknown option -x", before anything else is said.
bool parseOptions(CLI::App& app, const std::string& command, const std::vector<std::string>& arguments);

// The checks of a number option. Each reads the value itself, so that what is
// not a number says so ("abc is not a number"), and one out of range names
// the range ("-1 is out of range; a whole number from 0 to 4294967295 is
// expected"). CLI11 puts "--option: " before the text.
CLI::Validator wholeNumber(long long smallest, long long largest);
CLI::Validator realNumber(double smallest, double largest);

// A usage error of command: message, and where to look.
Failure usageFailure(const std::string& command, const std::string& message);

}  // namespace tarnevo
