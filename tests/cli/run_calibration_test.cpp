// The null models and island calling of `tarnevo run` (--null-model,
// --no-calibrate, --fdr, --extend, the cut-offs), from the parsed command line
// to the files of one genome: the sample genome with its planted islands, scanned with
// one window size so that every run takes a fraction of a second.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "cli/genome_run.hpp"
#include "cli/run_options.hpp"
#include "core/failure.hpp"
#include "formats/result_file_names.hpp"
#include "reports/result_text.hpp"
#include "reports/settings_text.hpp"
#include "formats/scan_result_file.hpp"
#include "islands/island_caller.hpp"
#include "scan/first_phase.hpp"
#include "support/provenance_lines.hpp"
#include "support/scratch_directory.hpp"
#include "support/test_names.hpp"

namespace tarnevo {
namespace {

using testing_support::ScratchDirectory;
using testing_support::withoutProvenance;

// Binary mode keeps the bytes as written, so two files compare equal only when they hold the same
// bytes. A path that cannot be opened gives an empty string rather than a failure, so a test that
// compares two files also needs a check that the text is not empty.
std::string fileText(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class CalibratedRun : public testing::Test {
protected:
    void SetUp() override
    {
        std::string letters;
        std::istringstream plain(
            fileText(std::filesystem::path(TARNEVO_SOURCE_DIR) / "data" / "sample-genome.txt"));
        for (std::string line; std::getline(plain, line);) letters += line;
        // A fatal failure in SetUp keeps the test body from running. The false-discovery test
        // repeats this length when it works out the window starts, so the two numbers must agree.
        ASSERT_EQ(letters.size(), 300000u);
        scratch.write("sample.fa", ">sample\n" + letters + "\n");
    }

    // Runs the genome with the common options and these, calling by
    // composition alone; the folder is out/<name>/sample.
    GenomeRun run(const std::string& name, std::vector<std::string> arguments)
    {
        // These options must keep the first phase at the single window size 5000, since the tests
        // expect one first-phase and one refinement entry in the inflations and look for rows such
        // as "lambda 5000". The caller's options follow, and the genome path comes last.
        std::vector<std::string> all = {"--composition-only", "-w", "5000", "-i", "20000", "-b", "10", "--seed",
                                        "31", "-q", "-o", (scratch / name).string()};
        all.insert(all.end(), arguments.begin(), arguments.end());
        all.push_back((scratch / "sample.fa").string());
        const std::optional<RunOptions> options = parseRunOptions(all);
        EXPECT_TRUE(options);
        std::ostringstream silent;
        Progress progress(silent, Progress::Mode::quiet);
        // The seed is handed over beside the parsed options; it repeats the --seed 31 above and
        // has to be changed together with it.
        return runGenome(*options, scratch / "sample.fa", 31, progress);
    }

    // GoogleTest builds a new fixture object for each test, so tests do not share output folders,
    // while the runs within one test do share this one and need distinct names.
    ScratchDirectory scratch;
};

std::vector<std::string> parameterNames(const GenomeResults& results)
{
    std::vector<std::string> names;
    for (const auto& [name, value] : settingRows(results)) names.push_back(name);
    return names;
}

// Gives the value of the first row with that name. The text "(absent)" stands for a row that is
// not there, which lets a test state that a setting is not reported.
std::string parameter(const GenomeResults& results, const std::string& name)
{
    for (const auto& [key, value] : settingRows(results))
        if (key == name) return value;
    return "(absent)";
}

TEST_F(CalibratedRun, EachNullModelHasItsHeaderAndParametersAndNoneHasNone)
{
    const GenomeRun plain = run("plain", {"--no-calibrate", "-p", "0.05", "--refine-cutoff", "0.01",
                                          "--refine-min-windows", "1", "-n", "2"});
    EXPECT_TRUE(plain.results.inflations.empty());
    EXPECT_EQ(parameterNames(plain.results),
              (std::vector<std::string>{"measure", "k", "window", "increment", "step", "samples", "cutoff",
                                        "min-windows", "refine-window", "refine-step", "refine-cutoff",
                                        "replicates"}));
    // Without a null the table opens with its header (after the provenance).
    EXPECT_EQ(withoutProvenance(fileText(plain.folder / "windows.tsv"))
                  .rfind("record\tphase\tsize\tstart\tend\tcentre\tp_value\t", 0),
              0u);

    // The cut-offs repeat those of the plain run, which makes the numbers of recorded windows
    // comparable at the end.
    const GenomeRun calibrated = run("calibrated", {"--null-model", "median", "--null-windows", "400", "-p",
                                                    "0.05", "--refine-cutoff", "0.01", "-n", "2"});
    ASSERT_EQ(calibrated.results.inflations.size(), 2u);  // the one first-phase size and the refinement
    const InflationResult& first = calibrated.results.inflations[0];
    EXPECT_EQ(first.phase, ScanPhase::first);
    EXPECT_EQ(first.size, 5000);
    EXPECT_EQ(first.nullWindows, 400);
    EXPECT_FALSE(first.empirical);
    EXPECT_GT(first.lambda, 1.0);
    EXPECT_EQ(calibrated.results.inflations[1].phase, ScanPhase::refinement);
    EXPECT_EQ(parameter(calibrated.results, "lambda 5000"), formatFixed(first.lambda, 3));
    EXPECT_EQ(parameter(calibrated.results, "null-windows"), "400");
    EXPECT_EQ(parameter(calibrated.results, "null-model"), "(absent)");
    // The raw text is searched, so the line on the null must open the file, ahead of any
    // provenance lines. A call of rfind with position 0 can match only at the very start, which
    // makes it a prefix test.
    const std::string table = fileText(calibrated.folder / "windows.tsv");
    EXPECT_EQ(table.rfind("# genomic control lambda: first 5000 " + formatFixed(first.lambda, 3) +
                              " (400 null windows); refined 5000 ",
                          0),
              0u)
        << table.substr(0, 200);
    EXPECT_NE(table.find("\nrecord\tphase\tsize\tstart\tend\tcentre\tp_value\t"), std::string::npos);
    // The correction only makes P-values larger, so fewer windows are recorded.
    EXPECT_LT(calibrated.results.windows.size(), plain.results.windows.size());

    // The default: the empirical null, its location and scale per size.
    const GenomeRun empirical = run("empirical", {"--null-windows", "400", "-n", "2"});
    ASSERT_EQ(empirical.results.inflations.size(), 2u);
    const InflationResult& null = empirical.results.inflations[0];
    EXPECT_TRUE(null.empirical);
    EXPECT_GE(null.scale, 1.0);
    EXPECT_EQ(parameter(empirical.results, "null 5000"),
              "location " + formatFixed(null.location, 3) + " scale " + formatFixed(null.scale, 3));
    EXPECT_EQ(parameter(empirical.results, "null-model"), "empirical");
    // Both values are defaults, as neither option is given. The 0.1 for --fdr is the default of
    // calling by composition; a run that calls by evidence starts from 0.5.
    EXPECT_EQ(parameter(empirical.results, "fdr"), "0.1");
    EXPECT_EQ(parameter(empirical.results, "extend"), "0.1");
    EXPECT_EQ(fileText(empirical.folder / "windows.tsv")
                  .rfind("# empirical null (one-sided P-values): first 5000 location " +
                             formatFixed(null.location, 3) + " scale " + formatFixed(null.scale, 3) +
                             " (400 null windows); refined 5000 ",
                         0),
              0u);
}

// The false-discovery cut-off of the first phase, worked out here from the
// P-values as the dialogue-format result file holds them: the largest
// p_(i) with p_(i) <= i q / m over all m windows tested.
double handBenjaminiHochberg(std::vector<double> pValues, long long tested, double q)
{
    // Sorting puts the P-value of rank i + 1 at index i. The loop runs on past a value that fails,
    // since a later one may pass: with q = 0.05, m = 100 and the values 0.0002, 0.0012 and 0.0014,
    // the bounds are 0.0005, 0.001 and 0.0015, so the second fails, the third passes and the
    // cut-off is 0.0014.
    std::sort(pValues.begin(), pValues.end());
    // Minus one lies below any P-value, so when no value meets its bound the caller counts no
    // window as kept.
    double threshold = -1;
    for (std::size_t i = 0; i < pValues.size(); ++i)
        if (pValues[i] <= static_cast<double>(i + 1) * q / static_cast<double>(tested))
            threshold = pValues[i];
    return threshold;
}

TEST_F(CalibratedRun, FalseDiscoveryRateCallsTheIslandsOfTheBenjaminiHochbergCutOff)
{
    const GenomeRun fdr =
        run("fdr", {"--null-model", "median", "--fdr", "0.05", "--no-extend", "--no-refine", "-n", "1"});
    // The m of the procedure is the number of windows tested, not of those recorded. run() sets no
    // step, so the 2500 here has to be the step used by default.
    const long long windows = static_cast<long long>(probingWindowStarts(5000, 2500, 300000).size());
    EXPECT_EQ(fdr.firstWindowsJudged, windows);

    // The 4 is the distance measure that selects the file name. run() passes no -m, so it has to
    // be the default measure.
    std::istringstream rows(fileText(fdr.folder / "sample" / firstPhaseResultFileName(4)));
    std::vector<double> pValues;
    for (SignificantWindow row; readScanWindow(rows, row);) pValues.push_back(row.pValue);
    const double threshold = handBenjaminiHochberg(pValues, windows, 0.05);
    const auto kept = std::count_if(pValues.begin(), pValues.end(), [&](double p) { return p <= threshold; });
    ASSERT_GT(kept, 0);                                  // some windows pass,
    ASSERT_LT(kept, static_cast<long>(pValues.size()));  // but not every recorded one
    EXPECT_EQ(parameter(fdr.results, "fdr-cutoff"), formatShortest(threshold));
    EXPECT_EQ(parameter(fdr.results, "cutoff"), "(absent)");

    // The same run with that cut-off given calls the same islands.
    const GenomeRun cutOff = run("cutoff", {"--null-model", "median", "--cutoff", formatShortest(threshold),
                                            "--no-refine", "-n", "1"});
    const std::string cores = fileText(fdr.folder / "sample" / firstPhaseIslandsFileName(4));
    EXPECT_EQ(cores, fileText(cutOff.folder / "sample" / firstPhaseIslandsFileName(4)));
    EXPECT_FALSE(cores.empty());

    // Extended, the same cores reach through the windows at P <= 0.1: the
    // islands of the lenient cut-off that hold a core.
    const GenomeRun extended =
        run("extended", {"--null-model", "median", "--fdr", "0.05", "--no-refine", "-n", "1"});
    const GenomeRun lenient =
        run("lenient", {"--null-model", "median", "--cutoff", "0.1", "--no-refine", "-n", "1"});
    std::vector<SignificantWindow> all;
    std::istringstream lenientRows(fileText(lenient.folder / "sample" / firstPhaseResultFileName(4)));
    for (SignificantWindow row; readScanWindow(lenientRows, row);) all.push_back(row);
    std::string expected;
    for (const Island& island : callIslandsWithCores(all, threshold, 0.1, 1))
        expected +=
            std::to_string(island.start == 0 ? 1 : island.start) + '\t' + std::to_string(island.end) + '\n';
    EXPECT_EQ(fileText(extended.folder / "sample" / firstPhaseIslandsFileName(4)), expected);
    // If extending changed nothing here, the comparison above could not tell an extended run from
    // one that stops at the cores.
    EXPECT_NE(expected, cores);
}

TEST_F(CalibratedRun, FilesAreTheSameForEveryThreadCount)
{
    const GenomeRun one = run("one", {"--null-windows", "300", "--fdr", "0.1", "-t", "1"});
    const GenomeRun many = run("many", {"--null-windows", "300", "--fdr", "0.1", "-t", "6"});
    // Only the command and date lines are taken out, since the runs differ in -t and -o and need
    // not share a date; what remains of the provenance has to agree.
    for (const std::string file : {"windows.tsv", "islands.bed", "islands.gff3", "windows.bedgraph"})
        EXPECT_EQ(withoutProvenance(fileText(one.folder / file), {"command", "date"}),
                  withoutProvenance(fileText(many.folder / file), {"command", "date"}))
            << file;
    for (const auto& entry : std::filesystem::directory_iterator(one.folder / "sample"))
        EXPECT_EQ(fileText(entry.path()), fileText(many.folder / "sample" / entry.path().filename()))
            << entry.path().filename();
    EXPECT_FALSE(one.results.windows.empty());
}

struct UsageCase {
    std::vector<std::string> arguments;
    std::string message;
};

// Puts one space between words and none before the first. The result serves the failure output
// and, through testName, the test names, so two cases with equal arguments would clash.
std::string joined(const std::vector<std::string>& words)
{
    std::string text;
    for (const std::string& word : words) text += (text.empty() ? "" : " ") + word;
    return text;
}

void PrintTo(const UsageCase& c, std::ostream* os)
{
    *os << joined(c.arguments) << " -> " << testing_support::quoted(c.message);
}

class CalibrationUsage : public testing::TestWithParam<UsageCase> {};

TEST_P(CalibrationUsage, IsAUsageErrorThatNamesTheOption)
{
    // A copy, because GetParam() gives a const reference. The genome name is added so that its
    // absence is not the error reported; the arguments are only parsed, so no such file is
    // created.
    std::vector<std::string> arguments = GetParam().arguments;
    arguments.push_back("genome.fa");
    try {
        parseRunOptions(arguments);
        FAIL() << "no usage error";
    } catch (const Failure& failure) {
        EXPECT_EQ(failure.status(), usageErrorStatus);
        EXPECT_NE(std::string(failure.what()).find(GetParam().message), std::string::npos) << failure.what();
    }
}

// The two "has no phase" cases leave --fdr nothing to decide: in one both phases have a cut-off of
// their own, in the other the first has one and the refinement is off.
INSTANTIATE_TEST_SUITE_P(
    Options, CalibrationUsage,
    testing::Values(
        UsageCase{{"--no-calibrate", "--null-windows", "500"}, "--null-windows"},
        UsageCase{{"--no-calibrate", "--null-model", "median"}, "--null-model"},
        UsageCase{{"--no-calibrate", "--calibrate"}, "--calibrate"},
        UsageCase{{"--null-windows", "5"}, "--null-windows"},
        UsageCase{{"--null-model", "mean"}, "--null-model"},
        UsageCase{{"--fdr", "0"}, "--fdr 0: must be above 0"}, UsageCase{{"--fdr", "1.5"}, "--fdr"},
        UsageCase{{"--fdr", "0.05", "--cutoff", "0.01", "--refine-cutoff", "0.01"}, "--fdr has no phase"},
        UsageCase{{"--fdr", "0.05", "--cutoff", "0.01", "--no-refine"}, "--fdr has no phase"},
        UsageCase{{"--extend", "0.2", "--no-extend"}, "--extend"}, UsageCase{{"--extend", "0.2"}, "--extend"},
        UsageCase{{"--refine-min-windows", "0"}, "--refine-min-windows 0"},
        UsageCase{{"--replicons", "some"}, "--replicons"}),
    [](const testing::TestParamInfo<UsageCase>& info) {
        return testing_support::testName(joined(info.param.arguments));
    });

TEST(CalibrationOptions, AreParsedIntoTheRunOptions)
{
    const auto defaults = parseRunOptions({"genome.fa"});
    ASSERT_TRUE(defaults && defaults->calibration);
    EXPECT_EQ(defaults->calibration->model, NullModel::empirical);
    EXPECT_EQ(defaults->calibration->nullWindows, defaultNullWindows);
    // The scan proposes candidates at a liberal rate, the island score calls them.
    EXPECT_EQ(defaults->calling, CallingRule::evidence);
    EXPECT_EQ(defaults->falseDiscoveryRate, 0.5);
    EXPECT_EQ(defaults->extendPValue, 0.1);
    // Each of these four options on its own switches the calling rule to composition, and with it
    // the default false-discovery rate from 0.5 to 0.1.
    for (const std::vector<std::string>& alone : std::vector<std::vector<std::string>>{
             {"--composition-only"}, {"--no-mobility"}, {"--no-evidence"}, {"--islands", "given.bed"}}) {
        std::vector<std::string> arguments = alone;
        arguments.push_back("genome.fa");
        const auto composition = parseRunOptions(arguments);
        ASSERT_TRUE(composition);
        EXPECT_EQ(composition->calling, CallingRule::composition) << alone.front();
        EXPECT_EQ(composition->falseDiscoveryRate, 0.1) << alone.front();
    }
    const auto given = parseRunOptions({"--composition-only", "--fdr", "0.2", "genome.fa"});
    ASSERT_TRUE(given);
    EXPECT_EQ(given->falseDiscoveryRate, 0.2);
    EXPECT_FALSE(defaults->cutOffPValue);
    EXPECT_FALSE(defaults->refineCutOffPValue);
    EXPECT_EQ(defaults->replicons, RepliconRule::plasmidsApart);

    // The options that give the calls of earlier versions.
    const auto classic = parseRunOptions(
        {"--no-calibrate", "-p", "0.0001", "--refine-cutoff", "0.01", "--replicons", "pool", "genome.fa"});
    ASSERT_TRUE(classic);
    EXPECT_FALSE(classic->calibration);
    // An optional compared with a number is equal only if it holds a value, so these lines also
    // check that the cut-offs are set.
    EXPECT_EQ(classic->cutOffPValue, 0.0001);
    EXPECT_EQ(classic->refineCutOffPValue, 0.01);
    EXPECT_EQ(classic->replicons, RepliconRule::pooled);

    const auto set =
        parseRunOptions({"--null-model", "median", "--null-windows", "1500", "--fdr", "0.2", "--no-extend",
                         "--replicons", "each", "--cutoff", "0.001", "genome.fa"});
    ASSERT_TRUE(set && set->calibration);
    EXPECT_EQ(set->calibration->model, NullModel::medianInflation);
    EXPECT_EQ(set->calibration->nullWindows, 1500);
    EXPECT_EQ(set->falseDiscoveryRate, 0.2);
    EXPECT_FALSE(set->extendPValue);
    EXPECT_EQ(set->replicons, RepliconRule::eachRecord);
    // --cutoff takes the first phase away from the false-discovery rule; the refinement, with no
    // cut-off of its own here, keeps it.
    EXPECT_TRUE(set->firstByFdr() == false && set->refinementByFdr());
    EXPECT_EQ(parseRunOptions({"--extend", "0.05", "genome.fa"})->extendPValue, 0.05);
}

}  // namespace
}  // namespace tarnevo
