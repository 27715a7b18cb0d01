// `tarnevo report` counts a window in an island when its P-value is at or
// under the cut-off: a window exactly at the cut-off belongs to the island, as
// island calling kept it.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "e2e/run_binary.hpp"
#include "support/scratch_directory.hpp"
#include "support/session_fixtures.hpp"

namespace tarnevo {
namespace {

using testing_support::BinaryRun;
using testing_support::ScratchDirectory;
using namespace testing_support::session_fixtures;

// The windows= attribute of the first-phase island of a GFF3 text.
std::string firstIslandWindows(const std::string& gff3)
{
    const std::size_t island = gff3.find("phase=first");
    if (island == std::string::npos) return "(no first-phase island)";
    const std::size_t line = gff3.rfind('\n', island);
    const std::size_t at = gff3.find("windows=", line == std::string::npos ? 0 : line);
    if (at == std::string::npos) return "(no windows attribute)";
    const std::size_t end = gff3.find_first_of(";\n", at);
    return gff3.substr(at + 8, end - at - 8);
}

TEST(ReportCutOff, AWindowAtTheCutOffIsCountedAndOneAboveIsNot)
{
    ScratchDirectory directory;
    directory.write("genome.txt", sampleLetters().substr(0, 20000));
    // Three windows of 2000 letters that merge into the island 1000-4000 of
    // the islands file: P 0.001, exactly the cut-off 0.01, and 0.02 above it.
    directory.write("Absolute-first.txt", "2000\t2000\t0.001\n2000\t2500\t0.01\n2000\t3000\t0.02\n");
    directory.write("Ab-first-Islands.txt", "1000\t4000\n");
    testing_support::ChildSetup setup;
    setup.arguments = {"report", "--genome", "genome.txt", "--measure", "4", "--cutoff", "0.01", "-o", "report"};
    const BinaryRun report =
        testing_support::runBinary(TARNEVO_BINARY, directory.path(), "", std::chrono::seconds(60), setup);
    ASSERT_TRUE(report.exited && report.exitStatus == 0) << report.describe() << report.err;
    EXPECT_EQ(firstIslandWindows(readFile(directory / "report/islands.gff3")), "2");
}

}  // namespace
}  // namespace tarnevo
