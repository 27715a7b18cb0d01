/*
 * Rebuilds a complete set of results from the files a session left behind and writes them out as
 * one report folder. The genome becomes a single record, the windows of each phase are joined to
 * the islands they made, and the whole is numbered and turned into written positions before
 * anything reaches the disk. Each input read on the way adds its size and checksum to one
 * provenance object, which is moved into the results after the last read, so a new input must be
 * read before that move. Settings the user did not give are marked as assumed in the results and
 * named in a warning.
 */
#include "cli/report_command.hpp"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <utility>

#include "cli/deferred_signals.hpp"
#include "cli/genome_run.hpp"
#include "cli/option_parsing.hpp"
#include "core/atomic_file.hpp"
#include "formats/plain_genome_file.hpp"
#include "core/failure.hpp"
#include "core/owned_file.hpp"
#include "core/sha256.hpp"
#include "analysis/genome_analysis.hpp"
#include "results/provenance.hpp"
#include "reports/result_text.hpp"
#include "reports/written_positions.hpp"
#include "reports/genome_report.hpp"
#include "formats/islands_file.hpp"
#include "formats/result_file_names.hpp"
#include "formats/scan_result_file.hpp"
#include "formats/sequence_file.hpp"
#include "formats/sequence_names.hpp"
#include "reports/summary_index.hpp"
#include "reports/summary_table.hpp"

namespace tarnevo {
namespace {

namespace fs = std::filesystem;

// A session's file read by its format's reader (parse: text and the name for
// messages), its size and checksum added to the inputs of provenance. A
// missing file is a phase that did not run: nothing.
template <typename Parse>
auto readSessionFile(const fs::path& file, Provenance& provenance, Parse parse)
    -> std::optional<decltype(parse(std::string_view(), std::string()))>
{
    const std::optional<std::string> text = readInputFile(file);
    if (!text) return std::nullopt;
    // The checksum is taken from the same text that is parsed next, not from a second read, so
    // provenance describes exactly what the report was made from.
    provenance.inputs.push_back({file.string(), text->size(), sha256Hex(*text)});
    return parse(*text, nameForMessages(file));
}

using IslandPairs = std::vector<Island>;

// Throws unless every island of the islands file lies in the genome: its
// windows' halves may reach one letter past the end, an island past that is
// of another genome.
void checkIslandsInGenome(const IslandPairs& islands, long long length, const fs::path& islandsFile,
                          const std::string& genome)
{
    for (std::size_t i = 0; i < islands.size(); ++i) {
        const Island& island = islands[i];
        // In a genome of 1000 letters an island may start at 999 at the latest and end at 1001 at
        // the latest; a start of 1000 or an end of 1002 is refused. The message counts islands
        // from 1, as lines of the file are counted.
        if (island.start < length && island.end <= length + 1) continue;
        throw Failure(nameForMessages(islandsFile) + ": island " + std::to_string(i + 1) + " (" +
                      std::to_string(island.start) + " " + std::to_string(island.end) + ") ends past the end of " +
                      genome + ", which has " + std::to_string(length) +
                      " letters; the islands file is not of this genome");
    }
}

// A phase of the session among the results, through the engine's own step:
// each island with the windows at or under the cut-off that its merge took
// (the islands file keeps only its bounds).
void addSessionPhase(GenomeResults& results, const SequenceRecord& record, ScanPhase phase,
              const std::vector<SignificantWindow>& rows, const IslandPairs& islands, double cutOffPValue)
{
    // The phase keeps every row, also those above the cut-off. The cut-off decides just which rows
    // count towards an island below.
    RecordPhase found{rows, {}};
    // Each island is a copy, since its window count and best P-value are worked out anew while the
    // list stays as it was read.
    for (Island island : islands) {
        island.windows = 0;
        // No P-value exceeds 1, so any window that counts lowers this. An island that no window
        // matches keeps a count of 0 and a best P-value of 1.
        island.bestPValue = 1.0;
        // The island's start is converted to the scale on which windows are merged, because the
        // rows are compared by their merged intervals and not by their raw bounds.
        const std::int64_t mergeStart = mergeStartOf(island.start);
        for (const SignificantWindow& row : rows) {
            const MergedInterval merged = mergedInterval(row);
            // A window counts when it is at or under the cut-off and its merged interval lies
            // wholly inside the island. With a cut-off of 0.1, rows inside at 0.03, 0.2 and 0.01
            // give a count of 2 and a best P-value of 0.01. A cut-off stricter than the session's
            // therefore undercounts without an error.
            if (row.pValue > cutOffPValue || merged.start < mergeStart || merged.end > island.end) continue;
            ++island.windows;
            island.bestPValue = std::min(island.bestPValue, row.pValue);
        }
        found.islands.push_back(island);
    }
    addRecordPhase(results, record, phase, found);
}

}  // namespace

// Returns 0 after a report and also when the options end the command early; failures leave as
// exceptions. The genome and the first phase's scan result are required, while the two islands
// files and the refinement's scan result may be missing.
int runReportCommand(const std::vector<std::string>& arguments)
{
    CLI::App app{"The standard result files of a dialogue session: islands.bed, islands.gff3, windows.tsv, "
                 "windows.bedgraph, plot.svg and report.html. Positions follow the dialogue's numbering (the "
                 "letters of the genome as the dialogue reads it, from 0).",
                 "tarnevo report"};
    std::string genome, folder = ".", outputFolder;
    // The starting values here are the ones the report assumes when an option is absent. Whether 4
    // was typed or assumed cannot be told from the variable, so the code below asks app.count.
    int measure = 4;
    double cutOff = 0.1, refineCutOff = 0.1;
    std::string firstResult, firstIslands, refinementResult, refinementIslands;
    app.add_option("--genome", genome, "the session's genome file (plain format)")->required();
    app.add_option("-m,--measure", measure, "the session's distance measure: it names the files")
        ->check(wholeNumber(1, 6))
        ->capture_default_str();
    app.add_option("--dir", folder, "folder holding the session's files")->capture_default_str();
    app.add_option("--first-result", firstResult, "first-phase scan result file (default: by measure)");
    app.add_option("--first-islands", firstIslands, "first-phase islands file (default: by measure)");
    app.add_option("--refinement-result", refinementResult, "refinement scan result file (default: by measure)");
    app.add_option("--refinement-islands", refinementIslands, "refinement islands file (default: by measure)");
    app.add_option("--cutoff", cutOff, "the cut-off used for the first-phase islands: windows at or under it "
                                       "count as theirs")
        ->check(realNumber(0, 1))
        ->capture_default_str();
    app.add_option("--refine-cutoff", refineCutOff, "the same for the refined islands")
        ->check(realNumber(0, 1))
        ->capture_default_str();
    app.add_option("-o,--outdir", outputFolder, "where the files go (default: GENOME-report)");
    if (!parseOptions(app, "report", arguments)) return 0;
    // Further down an empty folder name stands for the default name, so an explicitly empty one
    // has to be refused here or it would pass for "not given".
    if (outputFolder.empty() && app.count("--outdir") > 0)
        throw usageFailure("report", "--outdir \"\": must name a folder");

    // The session's files record neither the measure (measures 1 and 4, 2 and
    // 5, 3 and 6 write files of the same names) nor the cut-offs: what was
    // not given is assumed, and one line says so.
    std::vector<std::string> assumed;
    if (app.count("--measure") == 0) assumed.push_back("--measure " + std::to_string(measure));
    if (app.count("--cutoff") == 0) assumed.push_back("--cutoff " + formatDefault(cutOff));
    Provenance provenance{TARNEVO_VERSION, {"tarnevo", "report"}, {}, {}, std::nullopt, {}};
    provenance.command.insert(provenance.command.end(), arguments.begin(), arguments.end());
    provenance.date = provenanceDate(std::getenv("SOURCE_DATE_EPOCH"), std::time(nullptr));

    const fs::path dir(folder);
    // A path given by the user is taken as it stands and is not looked up in --dir: with --dir s,
    // --first-islands a.txt means a.txt in the current folder, while the default name is sought in
    // s.
    const auto named = [&](const std::string& given, const std::string& byMeasure) {
        return given.empty() ? dir / byMeasure : fs::path(given);
    };
    // Tested before reading, so that a folder is named as such and not reported as some failure to
    // read.
    if (fs::is_directory(genome)) throw Failure(genome + ": is a folder, not a genome file");
    const auto sequence = readGenomeFile(genome);
    if (!sequence) throw Failure(genome + ": cannot be opened for reading: " + systemReason(errno));
    // The genome is read again as plain bytes, because its size and checksum must be those of the
    // file and not of the parsed letters.
    if (const std::optional<std::string> bytes = readInputFile(genome))
        provenance.inputs.push_back({genome, bytes->size(), sha256Hex(*bytes)});

    GenomeResults results;
    results.name = genomeNameOf(genome);
    results.version = TARNEVO_VERSION;
    // A reference into results, still written to once the refinement files are read. It must not
    // be used after results is moved from near the end.
    SessionSettings& settings = results.sessionSettings.emplace();
    settings.measure = measure;
    settings.measureAssumed = app.count("--measure") == 0;
    settings.cutOffPValue = cutOff;
    settings.cutOffAssumed = app.count("--cutoff") == 0;
    settings.folder = folder;
    // The session's genome as a record whose letters are its written positions.
    const auto length = static_cast<long long>(sequence->letters.size());
    const SequenceRecord record{results.name, {}, sequence->letters, length, {}};
    results.records.push_back(recordResultOf(record));

    const auto firstRows = readSessionFile(named(firstResult, firstPhaseResultFileName(measure)), provenance, parseScanResult);
    // A missing file comes back as nothing, so the reason is given as ENOENT directly and not
    // taken from errno.
    if (!firstRows)
        throw Failure(named(firstResult, firstPhaseResultFileName(measure)).string() +
                      ": cannot be opened for reading: " + systemReason(ENOENT) +
                      "; the first phase's scan result file is needed");
    const fs::path firstIslandsFile = named(firstIslands, firstPhaseIslandsFileName(measure));
    const auto firstPairs = readSessionFile(firstIslandsFile, provenance, parseIslandLines);
    // Without an islands file the first phase is still reported, with its windows and no islands.
    if (firstPairs) checkIslandsInGenome(*firstPairs, length, firstIslandsFile, genome);
    if (firstRows->empty() && firstPairs && !firstPairs->empty())
        throw Failure(nameForMessages(named(firstResult, firstPhaseResultFileName(measure))) +
                      " holds no window, but " + nameForMessages(firstIslandsFile) + " lists " +
                      std::to_string(firstPairs->size()) +
                      " islands, which are made of such windows: the two files are not of one session");
    addSessionPhase(results, record, ScanPhase::first, *firstRows, firstPairs.value_or(IslandPairs{}), cutOff);

    const auto refinedRows = readSessionFile(named(refinementResult, refinementResultFileName(measure)), provenance,
                                            parseScanResult);
    const fs::path refinedIslandsFile = named(refinementIslands, refinementIslandsFileName(measure));
    const auto refinedPairs = readSessionFile(refinedIslandsFile, provenance, parseIslandLines);
    if (refinedPairs) checkIslandsInGenome(*refinedPairs, length, refinedIslandsFile, genome);
    // Either refinement file is enough for the phase to count as run, and the missing one stands
    // as an empty list. With the islands file alone, each refined island shows 0 windows and a
    // best P-value of 1.
    results.refined = refinedRows || refinedPairs;
    if (results.refined) {
        if (app.count("--refine-cutoff") == 0) assumed.push_back("--refine-cutoff " + formatDefault(refineCutOff));
        settings.refineCutOffPValue = refineCutOff;
        settings.refineCutOffAssumed = app.count("--refine-cutoff") == 0;
    }
    // The local provenance is spent from here on; inputs added to it later would not reach the
    // report.
    results.provenance = std::move(provenance);
    if (!assumed.empty()) {
        std::string line;
        for (const std::string& item : assumed) line += (line.empty() ? "" : ", ") + item;
        std::cerr << "tarnevo report: warning: the session's files do not record " +
                         std::string(assumed.size() == 1 ? "it" : "them") + ", so the report assumes " + line +
                         " (give the values the session used)\n";
    }
    if (results.refined)
        addSessionPhase(results, record, ScanPhase::refinement, refinedRows.value_or(std::vector<SignificantWindow>{}),
                 refinedPairs.value_or(IslandPairs{}), refineCutOff);

    // Numbering waits until the islands of both phases are in, and the change to written positions
    // comes after it.
    numberIslands(results);
    results = writtenResults(std::move(results), {record});
    const fs::path output = outputFolder.empty() ? fs::path(results.name + "-report") : fs::path(outputFolder);
    // Its own table, as a genome folder of tarnevo run has, so that
    // `tarnevo summarize` takes the folder; the settings it was not given are NA.
    const RecordResult& whole = results.records.front();
    SummaryRow row = summaryRowOf(results, whole.bases.bases, whole.gcFraction, "report.html");
    if (app.count("--measure") > 0) row.measure = std::to_string(measure);
    row.fdr = "-";
    if (app.count("--cutoff") > 0) row.cutoff = formatDefault(cutOff);
    // Three cases: "-" when there was no refinement, the value when it was given, and "NA" when it
    // was merely assumed. An assumed number is thus not passed on to the table as a fact.
    row.refineCutoff = !results.refined ? "-" : app.count("--refine-cutoff") > 0 ? formatDefault(refineCutOff) : "NA";
    // The table's text is made before the block, so that stop signals are held back for the
    // writing alone.
    const std::string table = std::string(summaryHeader) + "\n" + formatSummaryRow(row);
    {
        const DeferredSignals signals;  // a stop signal acts once every file is whole
        writeGenomeReport(results, output);
        writeFileAtomically(output / std::string(summaryFileName), table);
    }
    std::cerr << "tarnevo report: " << results.islands.size() << " islands of " << results.name << " -> "
              << output.string() << '\n';
    return 0;
}

}  // namespace tarnevo
