#include "cli/run_warnings.hpp"

#include <array>


namespace tarnevo {
namespace {

// Whether some phase of the run calls its islands by Benjamini-Hochberg.
bool callsByFdr(const RunOptions& options)
{
    return (!options.islandsFile && options.firstByFdr()) || (options.refine && options.refinementByFdr());
}

// Benjamini-Hochberg on P-values that are too small controls nothing.
bool fdrWithoutNull(const RunOptions& options)
{
    return !options.calibration && callsByFdr(options);
}

std::string fdrWithoutNullText(const RunOptions&)
{
    return "--no-calibrate with islands called by --fdr: the t-test's own P-values are too small, so the false "
           "discovery rate is not controlled; leave the null model on, or give --cutoff and --refine-cutoff to "
           "reproduce earlier runs";
}

// A fixed cut-off on calibrated P-values states no error rate over the
// thousands of windows tested, and calls islands without cores or extension.
bool cutOffWithNull(const RunOptions& options)
{
    return options.calibration && ((!options.islandsFile && options.cutOffPValue) ||
                                   (options.refine && options.refineCutOffPValue));
}

std::string cutOffWithNullText(const RunOptions&)
{
    return "a fixed --cutoff or --refine-cutoff on calibrated P-values keeps every window at or under it, with no "
           "cores and no extension, and controls no error rate over the windows tested; the defaults call "
           "islands by --fdr";
}

constexpr std::array rules{
    RunWarningRule{"fdr-without-null", fdrWithoutNull, fdrWithoutNullText},
    RunWarningRule{"cutoff-with-null", cutOffWithNull, cutOffWithNullText},
};

}  // namespace

std::span<const RunWarningRule> runWarningRules()
{
    return rules;
}

std::vector<std::string> runWarnings(const RunOptions& options)
{
    std::vector<std::string> lines;
    for (const RunWarningRule& rule : rules)
        if (rule.applies(options)) lines.push_back("tarnevo run: warning: " + rule.text(options));
    return lines;
}

}  // namespace tarnevo
