// The command line: the subcommands (`tarnevo run`, `tarnevo report`,
// `tarnevo summarize`, each in a file of its own) dispatched from one table,
// and the program's own --help and --version.
#pragma once

#include <string>
#include <vector>

namespace tarnevo {

// arguments are those after the program's name; returns the exit status
// (0 done, 1 a run that failed, 2 a usage error).
int runCommand(const std::vector<std::string>& arguments);

}  // namespace tarnevo
