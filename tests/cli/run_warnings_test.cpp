// The warning lines of `tarnevo run` for combinations docs/command-line.md advises
// against, through the real binary on a small genome: which combination gets
// which line, that the run still goes ahead, that the lines come before any
// progress and print under --quiet too, and that the reference (docs/command-line.md) names every rule.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <ostream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "cli/run_warnings.hpp"
#include "e2e/run_binary.hpp"
#include "support/scratch_directory.hpp"

namespace tarnevo {
namespace {

using testing_support::BinaryRun;
using testing_support::ScratchDirectory;

namespace fs = std::filesystem;

// Tests compare this text and the one below with whole lines of standard error, so a change of one
// word or space in the binary's message fails them.
const std::string fdrWarning =
    "tarnevo run: warning: --no-calibrate with islands called by --fdr: the t-test's own P-values are too small, "
    "so the false discovery rate is not controlled; leave the null model on, or give --cutoff and --refine-cutoff "
    "to reproduce earlier runs";
const std::string cutOffWarning =
    "tarnevo run: warning: a fixed --cutoff or --refine-cutoff on calibrated P-values keeps every window at or "
    "under it, with no cores and no extension, and controls no error rate over the windows tested; the defaults "
    "call islands by --fdr";

// 12,000 letters of one record, the same every time; small windows keep each run short.
class RunWarnings : public testing::Test {
protected:
    // GoogleTest calls this once for each suite, and RunWarningCases is a suite of its own that
    // inherits it. The genome is therefore written once for the TEST_F tests and once for the
    // TEST_P cases, each time into a fresh directory held by the same scratch_.
    static void SetUpTestSuite()
    {
        // The standard fixes the numbers mt19937 yields for a seed, while what a distribution
        // makes of them varies between libraries; taking the remainder by 4 keeps the genome the
        // same on every platform.
        std::mt19937 generator(20241225);
        std::string letters;
        for (int i = 0; i < 12000; ++i) letters += "ACGT"[generator() % 4];
        scratch_ = std::make_unique<ScratchDirectory>();
        scratch_->write("genome.fa", ">chromosome\n" + letters + "\n");
        scratch_->write("islands.bed", "chromosome\t2000\t5000\n");
    }
    static void TearDownTestSuite() { scratch_.reset(); }

    // Output and genome are given as relative names, and the tests look for results under
    // scratch_->path(). Runs of one suite share that directory, so each caller passes an output
    // name of its own.
    static BinaryRun run(const std::string& output, const std::vector<std::string>& options)
    {
        testing_support::ChildSetup setup;
        setup.arguments = {"run", "-k", "2", "-w", "1000", "-i", "20000", "-s", "1000", "-b", "3",
                           "--refine-window", "1000", "--refine-step", "500", "--seed", "5", "-t", "2",
                           "-o", output};
        // The case's options go after the fixed ones and before the genome, which stays the last
        // argument.
        setup.arguments.insert(setup.arguments.end(), options.begin(), options.end());
        setup.arguments.push_back("genome.fa");
        return testing_support::runBinary(TARNEVO_BINARY, scratch_->path(), "", std::chrono::seconds(120), setup);
    }

    static std::unique_ptr<ScratchDirectory> scratch_;
};

std::unique_ptr<ScratchDirectory> RunWarnings::scratch_;

// A final newline adds no empty line: "a\nb\n" gives two lines, and empty text gives none.
std::vector<std::string> linesOf(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);) lines.push_back(line);
    return lines;
}

// The name serves as the GoogleTest case name and as part of the output directory, so it must be
// unique and hold only letters, digits or underscores.
struct WarningCase {
    std::string name;
    std::vector<std::string> options;
    std::vector<std::string> warnings;  // the lines expected, in order
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// WarningCase; without it a failing case would be shown as raw bytes.
void PrintTo(const WarningCase& c, std::ostream* os)
{
    for (const std::string& option : c.options) *os << option << ' ';
    *os << "-> " << c.warnings.size() << " warning(s)";
}

class RunWarningCases : public RunWarnings, public testing::WithParamInterface<WarningCase> {};

TEST_P(RunWarningCases, PrintTheirLinesFirstAndTheRunGoesAhead)
{
    const WarningCase& c = GetParam();
    const BinaryRun result = run("out-" + c.name, c.options);
    ASSERT_TRUE(result.exited && result.exitStatus == 0) << result.describe() << "\n" << result.err;
    const std::vector<std::string> lines = linesOf(result.err);
    // Stops the test here if there are too few lines, since the range built below would otherwise
    // run past the end of the vector.
    ASSERT_GE(lines.size(), c.warnings.size()) << result.err;
    // The warnings open standard error; no other line is a warning.
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + static_cast<long>(c.warnings.size())),
              c.warnings)
        << result.err;
    // Starts right after the expected lines; for a case that expects none, this covers the whole
    // of standard error.
    for (std::size_t i = c.warnings.size(); i < lines.size(); ++i)
        EXPECT_EQ(lines[i].find("warning"), std::string::npos) << lines[i];
    // The islands file in the output directory shows that the run went on to write results; the
    // islands.bed beside the genome is only input.
    EXPECT_TRUE(fs::exists(scratch_->path() / ("out-" + c.name) / "genome" / "islands.bed"));
}

// With --no-calibrate, a warning is expected as long as some phase that runs still calls by --fdr:
// -p alone leaves the refinement doing so, and adding --refine-cutoff or --no-refine ends it. With
// the null model on, it is a fixed cut-off that brings the other line, if its phase runs.
INSTANTIATE_TEST_SUITE_P(
    Combinations, RunWarningCases,
    testing::Values(WarningCase{"defaults", {"--null-windows", "50"}, {}},
                    WarningCase{"fdrWithoutNull", {"--no-calibrate"}, {fdrWarning}},
                    // Both cut-offs fixed: the calls of earlier versions, nothing to warn about.
                    WarningCase{"earlierCalls", {"--no-calibrate", "-p", "0.0001", "--refine-cutoff", "0.01"}, {}},
                    // The refinement still calls by --fdr.
                    WarningCase{"firstCutOffOnly", {"--no-calibrate", "-p", "0.0001"}, {fdrWarning}},
                    WarningCase{"firstCutOffWithoutRefinement", {"--no-calibrate", "-p", "0.0001", "--no-refine"},
                                {}},
                    WarningCase{"cutOffWithNull", {"--null-windows", "50", "--cutoff", "0.01"}, {cutOffWarning}},
                    WarningCase{"refineCutOffWithNull", {"--null-windows", "50", "--refine-cutoff", "0.01"},
                                {cutOffWarning}},
                    // The refinement alone has no first phase: its own cut-off is what counts.
                    WarningCase{"cutOffOnGivenIslands",
                                {"--null-windows", "50", "--cutoff", "0.01", "--islands", "islands.bed"},
                                {}},
                    WarningCase{"fdrOnGivenIslands", {"--no-calibrate", "--islands", "islands.bed"}, {fdrWarning}}),
    [](const testing::TestParamInfo<WarningCase>& info) { return info.param.name; });

TEST_F(RunWarnings, PrintUnderQuietAsTheOnlyLine)
{
    const BinaryRun result = run("out-quiet", {"-q", "--no-calibrate"});
    ASSERT_TRUE(result.exited && result.exitStatus == 0) << result.describe() << "\n" << result.err;
    // Equality with the whole stream, not a search in it, so a single progress line would fail the
    // test.
    EXPECT_EQ(result.err, fdrWarning + "\n");
    EXPECT_EQ(result.out, "");
}

TEST_F(RunWarnings, AUsageErrorComesAloneWithoutWarnings)
{
    // --no-calibrate alone would earn fdrWarning, so its absence shows that the usage error comes
    // in place of the warning.
    const BinaryRun result = run("out-usage", {"--no-calibrate", "--kmer", "9"});
    ASSERT_TRUE(result.exited) << result.describe();
    EXPECT_EQ(result.exitStatus, 2);
    EXPECT_EQ(linesOf(result.err).size(), 1u) << result.err;
    EXPECT_EQ(result.err.find("warning"), std::string::npos) << result.err;
}

TEST(RunWarningRules, TheReferenceNamesEveryRule)
{
    std::ifstream in(fs::path(TARNEVO_SOURCE_DIR) / "docs/command-line.md");
    // The braces matter: with parentheses this line would declare a function. A file that could
    // not be opened gives an empty string, which the next check catches.
    const std::string readme{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    ASSERT_FALSE(readme.empty());
    // With no rules the loop below would pass without checking anything.
    ASSERT_FALSE(runWarningRules().empty());
    // The backquotes are part of the search, so a rule's name inside a longer word or in plain
    // prose does not count.
    for (const RunWarningRule& rule : runWarningRules())
        EXPECT_NE(readme.find("`" + std::string(rule.name) + "`"), std::string::npos) << rule.name;
}

}  // namespace
}  // namespace tarnevo
