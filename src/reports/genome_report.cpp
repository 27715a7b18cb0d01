/*
 * Gathers the texts of one genome's result files and writes them into its folder.
 * genomeReportTexts pairs each text with its file name and leaves out files the run does not have;
 * writeGenomeReport then opens the folder and writes them in that order.
 */
#include "reports/genome_report.hpp"

#include <cerrno>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "core/atomic_file.hpp"
#include "core/failure.hpp"
#include "reports/bed_file.hpp"
#include "reports/gff3_file.hpp"
#include "reports/plot_svg.hpp"
#include "reports/report_html.hpp"
#include "reports/windows_table.hpp"

namespace tarnevo {

bool hasFirstPhaseBed(const GenomeResults& results)
{
    return results.refined && results.firstPhaseScanned;
}

std::vector<FolderFile> genomeReportTexts(const GenomeResults& results)
{
    const bool firstBed = hasFirstPhaseBed(results);
    // The order must match genomeReportFiles, because the loop below pairs text and name by index.
    // Index 1 is islands-first.bed: its place stays filled with an empty string so that the later
    // names do not shift, and the loop skips it when there is no such file.
    std::string texts[] = {islandsBedText(results),
                           firstBed ? islandsBedText(results, ScanPhase::first) : std::string(),
                           islandsGff3Text(results),
                           windowsTsvText(results),
                           windowsBedGraphText(results),
                           plotSvgText(results),
                           reportHtmlText(results)};
    std::vector<FolderFile> files;
    for (std::size_t i = 0; i < std::size(texts); ++i)
        if (i != 1 || firstBed) files.push_back({genomeReportFiles[i], std::move(texts[i])});
    if (results.scoredCalls) files.push_back({candidatesFileName, candidatesBedText(results)});
    return files;
}

void writeGenomeReport(const GenomeResults& results, const std::filesystem::path& folder)
{
    // This must stay ahead of openFolder: a Failure thrown while a text is made then leaves no new
    // folder behind.
    const std::vector<FolderFile> files = genomeReportTexts(results);
    const Folder opened = openFolder(folder, AbsentFolder::create);
    if (!opened) throw Failure("Cannot create folder " + folder.string() + ": " + systemReason(errno));
    for (const FolderFile& file : files) writeFileAtomically(opened, file.path, file.text);
}

}  // namespace tarnevo
