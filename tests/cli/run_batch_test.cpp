// `tarnevo run` with several genomes works on a few at once; what it writes
// and says is that of a run of one genome after the other (-t 1 runs them so):
// the same files, the table's rows in the genomes' order, each genome's lines
// of standard error together and in that order, and a genome that fails named
// at its place, the run going on and ending with status 1.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "e2e/run_binary.hpp"
#include "support/provenance_lines.hpp"
#include "support/scratch_directory.hpp"
#include "support/session_fixtures.hpp"

namespace tarnevo {
namespace {

using testing_support::BinaryRun;
using testing_support::runTarnevoRun;
using testing_support::ScratchDirectory;
using testing_support::withoutProvenance;
using namespace testing_support::session_fixtures;

namespace fs = std::filesystem;

// Every file under folder with its contents, but for what shows the run time
// or the command line (which differ in -t).
std::string filesOf(const fs::path& folder)
{
    std::vector<fs::path> paths;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) paths.push_back(entry.path());
    std::sort(paths.begin(), paths.end());
    std::string all;
    for (const fs::path& path : paths) {
        const std::string name = fs::relative(path, folder).string();
        all += name + "\n";
        if (fs::is_directory(path) || name.ends_with("report.html") || name.ends_with("plot.svg") ||
            name.ends_with("summary.tsv") || name.ends_with("index.html"))
            continue;
        all += withoutProvenance(readFile(path), {"command", "date"});
    }
    return all;
}

// The genome column of a summary table, and its rows without the run time.
std::string tableWithoutTimes(const std::string& table)
{
    return std::regex_replace(table, std::regex("\t[0-9]+\\.[0-9]+\t([^\t]*/report\\.html)"), "\tX\t$1");
}

std::string logWithoutTimes(const std::string& log)
{
    return std::regex_replace(log, std::regex("[0-9]+\\.[0-9]+ s \\(then [0-9]+\\.[0-9]+ s writing"), "X s (then X s writing");
}

TEST(Batch, SeveralGenomesAtOnceWriteAndSayWhatOneAfterTheOtherDoes)
{
    ScratchDirectory directory;
    // The first genome is the longest, so that the ones after it are ready first.
    directory.write("long.fa", fastaRecord("chr", sampleLetters()));
    directory.write("short.fa", fastaRecord("chr", sampleLetters().substr(0, 4000)));  // shorter than a window
    directory.write("one.fa", fastaRecord("chr", sampleLetters().substr(0, 60000)));
    directory.write("two.fa", fastaRecord("chr", sampleLetters().substr(100000, 60000)) +
                                  fastaRecord("plasmid", sampleLetters().substr(200000, 20000)));
    const std::vector<std::string> genomes{"long.fa", "short.fa", "one.fa", "two.fa"};
    std::vector<BinaryRun> runs;
    for (const std::string threads : {"1", "6"}) {
        std::vector<std::string> arguments{"-b", "5", "--seed", "3", "--no-evidence", "--null-windows", "200",
                                           "-t", threads, "-o", "out"};
        arguments.insert(arguments.end(), genomes.begin(), genomes.end());
        runs.push_back(runTarnevoRun(directory.path(), arguments));
        ASSERT_TRUE(runs.back().exited) << runs.back().describe();
        EXPECT_EQ(runs.back().exitStatus, 1) << runs.back().err;
        fs::rename(directory / "out", directory / ("out" + threads));  // so both name the same folder
    }
    const BinaryRun& oneByOne = runs[0];
    const BinaryRun& atOnce = runs[1];
    EXPECT_EQ(logWithoutTimes(atOnce.err), logWithoutTimes(oneByOne.err));
    EXPECT_EQ(filesOf(directory / "out6"), filesOf(directory / "out1"));
    const std::string table = readFile(directory / "out6/summary.tsv");
    EXPECT_EQ(tableWithoutTimes(table), tableWithoutTimes(readFile(directory / "out1/summary.tsv")));

    // The order itself: each genome's lines together, the failure at its place.
    std::vector<std::string> genomeOfLine;
    std::istringstream lines(atOnce.err);
    for (std::string line; std::getline(lines, line);) {
        std::smatch named;
        if (std::regex_search(line, named, std::regex("^(?:tarnevo: )?(long|one|two|short)[:.]")))
            if (genomeOfLine.empty() || genomeOfLine.back() != named[1]) genomeOfLine.push_back(named[1]);
    }
    EXPECT_EQ(genomeOfLine, (std::vector<std::string>{"long", "short", "one", "two"})) << atOnce.err;
    EXPECT_NE(atOnce.err.find("short.fa: no record is longer than the window of 5000 letters\n"), std::string::npos)
        << atOnce.err;
    const auto at = [&](const std::string& name) { return table.find("\n" + name + "\t"); };
    ASSERT_NE(at("long"), std::string::npos) << table;
    EXPECT_LT(at("long"), at("one"));
    EXPECT_LT(at("one"), at("two"));
    EXPECT_EQ(at("short"), std::string::npos);
    EXPECT_FALSE(fs::exists(directory / "out6/short"));
}

}  // namespace
}  // namespace tarnevo
