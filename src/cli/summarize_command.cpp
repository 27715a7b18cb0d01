/*
 * Gathers the rows of the given folders' summary tables into one list, then writes the combined
 * table and page from it. A usage error is thrown before any row is collected.
 */
#include "cli/summarize_command.hpp"

#include <CLI/CLI.hpp>

#include <filesystem>

#include "cli/deferred_signals.hpp"
#include "cli/option_parsing.hpp"
#include "core/failure.hpp"
#include "reports/summary_index.hpp"
#include "reports/summary_table.hpp"

namespace tarnevo {

int runSummarizeCommand(const std::vector<std::string>& arguments)
{
    CLI::App app{"One summary.tsv and index.html over the results of several runs or workflow jobs: each DIR "
                 "is a run's output folder or a genome's folder, holding a summary.tsv.",
                 "tarnevo summarize"};
    std::vector<std::string> folders;
    std::string outputFolder = ".";
    app.add_option("folders", folders, "result folders")->required();
    app.add_option("-o,--outdir", outputFolder, "where summary.tsv and index.html go")->capture_default_str();
    // False ends the command with status 0, before any row is collected.
    if (!parseOptions(app, "summarize", arguments)) return 0;
    // The default "." passes; only an explicit empty value, such as -o "", fails here.
    if (outputFolder.empty())
        throw usageFailure("summarize", "--outdir \"\": must name a folder");
    const std::vector<std::filesystem::path> paths(folders.begin(), folders.end());
    const std::vector<SummaryRow> rows = collectSummaries(paths, outputFolder);
    // Created after the rows are collected, so signals are deferred for the writing alone.
    const DeferredSignals signals;  // a stop signal acts once both files are whole
    writeSummaryIndex(rows, outputFolder);
    return 0;
}

}  // namespace tarnevo
