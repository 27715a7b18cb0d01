#include "cli/run_warnings.hpp"

#include <array>

#include "formats/scan_result_file.hpp"

namespace tarnevo {
namespace {

bool given(const RunOptions& options, const std::string& option)
{
    return options.givenOptions.contains(option);
}

// Benjamini-Hochberg on P-values that are too small controls nothing.
bool fdrWithoutCalibration(const RunOptions& options)
{
    return options.falseDiscoveryRate && !options.calibration;
}

std::string fdrWithoutCalibrationText(const RunOptions&)
{
    return "--fdr without --calibrate: uncalibrated P-values are too small, so the false discovery rate is "
           "not controlled; add --calibrate";
}

// The default first-phase cut-off was chosen for uncalibrated P-values; once
// they are corrected it is too strict. Only the default is meant: a cut-off
// given on the command line is the user's choice. A run of the refinement
// alone (--islands) has no first phase to call.
bool calibrationWithDefaultCutOff(const RunOptions& options)
{
    return options.calibration && !options.falseDiscoveryRate && !given(options, "--cutoff") &&
           !options.islandsFile;
}

std::string calibrationWithDefaultCutOffText(const RunOptions& options)
{
    return "--calibrate with the default --cutoff " + formatDefault(options.cutOffPValue) +
           ", which was chosen for uncalibrated P-values and is too strict for calibrated ones; use --fdr "
           "0.05 or a milder --cutoff";
}

constexpr std::array rules{
    RunWarningRule{"fdr-without-calibrate", fdrWithoutCalibration, fdrWithoutCalibrationText},
    RunWarningRule{"calibrate-with-default-cutoff", calibrationWithDefaultCutOff, calibrationWithDefaultCutOffText},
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
