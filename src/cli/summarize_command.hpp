// `tarnevo summarize`: one summary table and index page over the results of
// several runs or workflow jobs.
#pragma once

#include <string>
#include <vector>

namespace tarnevo {

// arguments are those after the command's name; returns the exit status.
int runSummarizeCommand(const std::vector<std::string>& arguments);

}  // namespace tarnevo
