// writeGenomeReport: the seven files in a new folder (six without a
// refinement of the first phase), each equal to its writer's text; a model
// that cannot be written leaves the folder as it was.
#include "reports/genome_report.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/failure.hpp"
#include "reports/bed_file.hpp"
#include "reports/gff3_file.hpp"
#include "reports/plot_svg.hpp"
#include "reports/report_html.hpp"
#include "reports/sample_results.hpp"
#include "reports/windows_table.hpp"
#include "support/scratch_directory.hpp"

namespace tarnevo {
namespace {

using testing_support::ScratchDirectory;

TEST(WriteGenomeReport, WritesTheSevenFilesIntoANewFolder)
{
    ScratchDirectory scratch;
    const GenomeResults results = testing_support::sampleResults();
    writeGenomeReport(results, scratch / "out" / "sample");
    const std::filesystem::path folder = scratch / "out" / "sample";
    std::size_t files = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder)) ++files;
    EXPECT_EQ(files, 7u);
    const auto read = [&](const char* name) { return scratch.read(std::string("out/sample/") + name); };
    EXPECT_EQ(read("islands.bed"), islandsBedText(results));
    EXPECT_EQ(read("islands-first.bed"), islandsBedText(results, ScanPhase::first));
    EXPECT_EQ(read("islands.gff3"), islandsGff3Text(results));
    EXPECT_EQ(read("windows.tsv"), windowsTsvText(results));
    EXPECT_EQ(read("windows.bedgraph"), windowsBedGraphText(results));
    EXPECT_EQ(read("plot.svg"), plotSvgText(results));
    EXPECT_EQ(read("report.html"), reportHtmlText(results));
}

TEST(WriteGenomeReport, AModelTheFilesCannotCarryChangesNothing)
{
    ScratchDirectory scratch;
    scratch.write("islands.bed", "old");
    GenomeResults results = testing_support::sampleResults();
    results.records[0].name = "chr 2";  // a blank: fine in GFF3, not in BED
    // The islands and windows follow the renamed record, so the model stays consistent and the
    // blank in the name is the only thing that can fail.
    for (IslandResult& island : results.islands)
        if (island.record == "chr2") island.record = "chr 2";
    for (WindowResult& window : results.windows)
        if (window.record == "chr2") window.record = "chr 2";
    EXPECT_THROW(writeGenomeReport(results, scratch.path()), Failure);
    // The old text must survive and no other file may appear, which holds only if the failure
    // comes before the first file is written. A writer that stored each text as soon as it was
    // formed could leave a folder with old and new files mixed.
    EXPECT_EQ(scratch.read("islands.bed"), "old");
    EXPECT_FALSE(scratch.exists("islands.gff3"));
    EXPECT_FALSE(scratch.exists("report.html"));
}

// islands-first.bed only where a refinement refined the first phase's islands:
// not without the refinement, nor for the refinement of islands given to it.
TEST(WriteGenomeReport, WritesIslandsFirstBedOnlyAfterARefinementOfTheFirstPhase)
{
    GenomeResults unrefined = testing_support::sampleResults();
    unrefined.refined = false;
    GenomeResults given = testing_support::sampleResults();
    given.firstPhaseScanned = false;
    for (const GenomeResults& results : {unrefined, given}) {
        std::vector<std::string> names;
        for (const FolderFile& file : genomeReportTexts(results)) names.push_back(file.path);
        EXPECT_EQ(names, (std::vector<std::string>{"islands.bed", "islands.gff3", "windows.tsv", "windows.bedgraph",
                                                   "plot.svg", "report.html"}));
    }
}

TEST(WriteGenomeReport, AFolderThatCannotBeMadeIsAFailure)
{
    ScratchDirectory scratch;
    // A regular file stands where the path needs a folder, so creating "out" below it must fail,
    // and the error has to arrive as Failure and not as the filesystem library's own exception.
    scratch.write("plain", "a file, not a folder");
    EXPECT_THROW(writeGenomeReport(testing_support::sampleResults(), scratch / "plain" / "out"), Failure);
}

}  // namespace
}  // namespace tarnevo
