// The settings of a genome's results as the report page and the picture name
// them: one name and value per setting, in one order, each value written the
// way the user gives it on the command line. The typed settings stay in the
// results model (RunSettings, SessionSettings, RepliconCalling and the null
// models fitted); this is the one place they become text.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "results/genome_results.hpp"

namespace tarnevo {

using SettingRow = std::pair<std::string, std::string>;

// The rows: a run's settings (measure, k, window, ..., the relatives), then
// per phase and replicon the null models fitted and the cut-off its cores
// passed, then how the islands were called; or a session's measure, cut-offs
// and folder ("(assumed)" after a value the report was not given). Empty for
// results that record no settings.
std::vector<SettingRow> settingRows(const GenomeResults& results);

// The P-value cut-off a phase's island cores were called with on a record:
// the fixed --cutoff / --refine-cutoff when given (as written, to the digits
// the settings show), else the false-discovery cut-off of the record's
// replicon (or of the genome, when it is one replicon). None when the results
// do not record one, it is not in (0, 1], or no window passed it.
struct CallingThreshold {
    double pValue = 0;
    bool byFdr = false;
};
std::optional<CallingThreshold> callingThreshold(const GenomeResults& results, std::size_t record, ScanPhase phase);

}  // namespace tarnevo
