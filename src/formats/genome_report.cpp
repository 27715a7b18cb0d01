/*
 * Builds the text of every result file in memory from one GenomeResults, then creates the folder
 * and writes the texts into it one by one.
 */
#include "formats/genome_report.hpp"

#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "core/atomic_file.hpp"
#include "core/failure.hpp"
#include "formats/bed_file.hpp"
#include "formats/gff3_file.hpp"
#include "formats/plot_svg.hpp"
#include "formats/report_html.hpp"
#include "formats/windows_table.hpp"

namespace tarnevo {

void writeGenomeReport(const GenomeResults& results, const std::filesystem::path& folder)
{
    // The texts stand in the order of genomeReportFiles, which the loop below indexes in parallel.
    // They are built before the folder is created, so a throw while building leaves the disk
    // untouched.
    const std::string texts[] = {islandsBedText(results), islandsGff3Text(results),
                                 windowsTsvText(results), windowsBedGraphText(results),
                                 plotSvgText(results),    reportHtmlText(results)};
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) throw Failure("Cannot create folder " + folder.string() + ": " + error.message());
    for (std::size_t i = 0; i < std::size(texts); ++i)
        writeFileAtomically(folder / genomeReportFiles[i], texts[i]);
}

}  // namespace tarnevo
