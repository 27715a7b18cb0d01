#include "cli/summarize_command.hpp"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "cli/deferred_signals.hpp"
#include "cli/option_parsing.hpp"
#include "core/failure.hpp"
#include "core/owned_file.hpp"
#include "reports/summary_index.hpp"
#include "reports/summary_table.hpp"

namespace tarnevo {
namespace {

namespace fs = std::filesystem;

// The summary.tsv of a run's output folder (or of one of its genome folders)
// is the index of the genomes there, which a run keeps whole: a summary
// written over it would lose the rows it does not gather again. Unless the
// folder is itself among those summarized (its rows are then in the new
// table), it is refused.
void checkNotARunsTable(const std::vector<fs::path>& folders, const fs::path& outputFolder)
{
    const fs::path table = outputFolder / std::string(summaryFileName);
    if (kindOfName(table) != NameKind::regularFile) return;
    std::error_code error;
    for (const fs::path& folder : folders)
        if (fs::equivalent(folder, outputFolder, error)) return;
    std::vector<SummaryRow> rows;
    try {
        rows = readSummaryTable(table);
    } catch (const Failure&) {
        return;  // not a table a run could add to: nothing of a run's is lost
    }
    const bool ofARun = std::any_of(rows.begin(), rows.end(), [](const SummaryRow& row) { return row.run == "."; });
    if (!ofARun) return;
    throw Failure(nameForMessages(table) + " is the table of a tarnevo run's folder (the rows of the genomes "
                  "written there), which the summary would replace: choose another -o, or name " +
                  nameForMessages(outputFolder) + " among the folders to summarize");
}

// Rows whose report is no longer there (a genome folder deleted since its
// table was written) are left out, so that the index never links to nothing.
void leaveOutDeletedFolders(std::vector<SummaryRow>& rows, const fs::path& outputFolder)
{
    const fs::path base = fs::absolute(outputFolder);
    std::erase_if(rows, [&](const SummaryRow& row) {
        std::error_code error;
        return !fs::exists((base / row.report).lexically_normal(), error);
    });
}

}  // namespace

int runSummarizeCommand(const std::vector<std::string>& arguments)
{
    CLI::App app{"One summary.tsv and index.html over the results of several runs or workflow jobs: each DIR "
                 "is a run's output folder or a genome's folder, holding a summary.tsv.",
                 "tarnevo summarize"};
    std::vector<std::string> folders;
    std::string outputFolder = ".";
    app.add_option("folders", folders, "result folders")->required();
    app.add_option("-o,--outdir", outputFolder, "where summary.tsv and index.html go")->capture_default_str();
    if (!parseOptions(app, "summarize", arguments)) return 0;
    if (outputFolder.empty())
        throw usageFailure("summarize", "--outdir \"\": must name a folder");
    const std::vector<std::filesystem::path> paths(folders.begin(), folders.end());
    checkNotARunsTable(paths, outputFolder);
    std::vector<SummaryRow> rows = collectSummaries(paths, outputFolder);
    leaveOutDeletedFolders(rows, outputFolder);
    const DeferredSignals signals;  // a stop signal acts once both files are whole
    writeSummaryIndex(rows, outputFolder);
    return 0;
}

}  // namespace tarnevo
