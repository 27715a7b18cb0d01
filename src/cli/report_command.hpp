// `tarnevo report`: the standard result files (BED, GFF3, window tables, the
// picture and the HTML report) made from a dialogue session's own files.
#pragma once

#include <string>
#include <vector>

#include "results/genome_results.hpp"

namespace tarnevo {

int runReportCommand(const std::vector<std::string>& arguments);

}  // namespace tarnevo
