// Combinations of tarnevo run's options that run but that docs/command-line.md advises
// against. Each is one rule of a small table: a name (the one docs/command-line.md gives), a test on
// the parsed options and the one line a run that matches it gets on standard
// error before it starts. The lines print under --quiet too: they are about
// what the results mean, not progress, and a batch that silences progress
// should still hear that its P-values or islands are not what they seem.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cli/run_options.hpp"

namespace tarnevo {

struct RunWarningRule {
    std::string_view name;                   // as docs/command-line.md names it
    bool (*applies)(const RunOptions&);      // does the combination hold?
    std::string (*text)(const RunOptions&);  // the warning, after "tarnevo run: warning: "
};

// Every rule, in the order their lines are printed.
std::span<const RunWarningRule> runWarningRules();

// The warning lines of these options, each "tarnevo run: warning: ...", without a newline.
std::vector<std::string> runWarnings(const RunOptions& options);

}  // namespace tarnevo
