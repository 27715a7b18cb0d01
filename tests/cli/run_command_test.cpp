// `tarnevo run` through the real binary: usage errors, the identity of its
// files with the dialogue's, genomes of several records with their positions
// as written, determinism across thread counts, and nothing written outside
// the output folder or left half-written.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "dialogue/environment.hpp"
#include "core/failure.hpp"
#include "dialogue/dialogue_phases.hpp"
#include "e2e/run_binary.hpp"
#include "reports/summary_index.hpp"
#include "reports/summary_table.hpp"
#include "formats/result_file_names.hpp"
#include "islands/island_caller.hpp"
#include "support/provenance_lines.hpp"
#include "support/scratch_directory.hpp"
#include "support/session_fixtures.hpp"

namespace tarnevo {
namespace {

using testing_support::BinaryRun;
using testing_support::runBinary;
using testing_support::runTarnevoRun;
using testing_support::ScratchDirectory;
using testing_support::withoutProvenance;
using namespace testing_support::session_fixtures;

namespace fs = std::filesystem;

const fs::path binary = TARNEVO_BINARY;

// Returns void because the ASSERT macros need it; a failed one leaves only this helper, and the
// calling test goes on. gzwrite reports the number of uncompressed bytes taken, hence the
// comparison with text.size(), and gzclose is checked because the last compressed data is flushed
// there.
void writeGzip(const fs::path& path, const std::string& text)
{
    gzFile file = gzopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(gzwrite(file, text.data(), static_cast<unsigned>(text.size())), static_cast<int>(text.size()));
    ASSERT_EQ(gzclose(file), Z_OK);
}

// Lists what lies under the folder as relative paths, subfolders included, so callers that read
// the entries must skip directories. Sorting is needed because directory iteration has no fixed
// order, and two lists are compared or joined by position. A folder that does not exist gives an
// empty list.
std::vector<std::string> filesUnder(const fs::path& folder)
{
    std::vector<std::string> files;
    if (!fs::exists(folder)) return files;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        files.push_back(fs::relative(entry.path(), folder).string());
    std::ranges::sort(files);
    return files;
}

// ---------------------------------------------------------------------------

struct UsageCase {
    // Used as the test's name, so it must be unique among the cases and hold only letters, digits
    // and underscores.
    std::string name;
    std::vector<std::string> arguments;
    std::string named;  // what the line must name
};

void PrintTo(const UsageCase& c, std::ostream* os)
{
    for (const std::string& argument : c.arguments) *os << argument << ' ';
    *os << "-> names " << c.named;
}

class UsageError : public testing::TestWithParam<UsageCase> {};

// Each case runs the real program in a fresh folder in which the genome files are present and
// readable, so that the arguments under test are what the error is about. A usage error has status
// 2, one line on standard error, nothing on standard output and no output folder.
TEST_P(UsageError, IsOneLineWithStatusTwoBeforeAnythingIsWritten)
{
    const UsageCase& c = GetParam();
    ScratchDirectory directory;
    directory.write("g.fa", fastaRecord("chr", sampleLetters().substr(0, 30000)));
    fs::create_directories(directory / "a");
    fs::create_directories(directory / "b");
    // The two files lie in different folders, but both reduce to the genome name "same", which
    // would be the name of their result folder as well. The second holds plain text in spite of
    // its ending, as the case is about the names.
    directory.write("a/same.fa", fastaRecord("x", "acgtacgt"));
    directory.write("b/same.fa.gz", fastaRecord("x", "acgtacgt"));
    directory.write("bad.bed", "# known islands\nchr\t10\t20\tone\nchr\tten\t20\ttwo\n");

    // The output option goes first because a case may contain "--", after which an option would be
    // taken for a genome.
    std::vector<std::string> arguments = {"-o", "out"};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    const BinaryRun result = runTarnevoRun(directory.path(), arguments);

    ASSERT_TRUE(result.exited) << result.describe();
    EXPECT_EQ(result.exitStatus, 2) << result.err;
    // Counting line breaks checks that there is one line and that it is ended.
    EXPECT_EQ(std::ranges::count(result.err, '\n'), 1) << result.err;
    EXPECT_NE(result.err.find(c.named), std::string::npos) << result.err;
    EXPECT_EQ(result.out, "");
    EXPECT_FALSE(directory.exists("out"));
}

// A value refused by its option's own range or type is reported as "--kmer: 9 is ...", with a
// colon; one refused by a later check reads "--window 3", as where the window is shorter than k =
// 5. The largest seed is 4294967295, or 2^32 - 1, so 4294967296 is the first value past the range.
INSTANTIATE_TEST_SUITE_P(
    Options, UsageError,
    testing::Values(UsageCase{"kmerTooLarge", {"-k", "9", "g.fa"}, "--kmer"},
                    UsageCase{"kmerNotANumber", {"--kmer", "four", "g.fa"},
                              "--kmer: four is not a whole number; a whole number from 1 to 7 is expected"},
                    UsageCase{"fdrNotANumber", {"--fdr", "abc", "g.fa"},
                              "--fdr: abc is not a number; a number from 0 to 1 is expected"},
                    UsageCase{"extendOutOfRange", {"--extend", "0.5", "g.fa"},
                              "--extend: 0.5 is out of range; a number from 0 to 0.1 is expected"},
                    UsageCase{"seedNegative", {"--seed", "-1", "g.fa"},
                              "--seed: -1 is out of range; a whole number from 0 to 4294967295 is expected"},
                    UsageCase{"seedPastItsRange", {"--seed", "4294967296", "g.fa"},
                              "--seed: 4294967296 is out of range; a whole number from 0 to 4294967295"},
                    UsageCase{"windowNotANumber", {"-w", "5k", "g.fa"}, "--window: 5k is not a whole number"},
                    UsageCase{"measureZero", {"-m", "0", "g.fa"}, "--measure"},
                    UsageCase{"windowBelowK", {"-k", "5", "-w", "3", "g.fa"}, "--window 3"},
                    UsageCase{"stepZero", {"-s", "0", "g.fa"}, "--step 0"},
                    UsageCase{"incrementZero", {"-i", "0", "g.fa"}, "--increment 0"},
                    UsageCase{"samplesOne", {"-b", "1", "g.fa"}, "--samples 1"},
                    UsageCase{"cutOffAboveOne", {"-p", "2", "g.fa"}, "--cutoff"},
                    UsageCase{"refineWindowBelowK", {"--refine-window", "2", "g.fa"}, "--refine-window 2"},
                    UsageCase{"threadsZero", {"-t", "0", "g.fa"}, "--threads"},
                    UsageCase{"toolTimeoutZero", {"--tool-timeout", "0", "g.fa"}, "--tool-timeout: 0 is out of range; a number from 0.001"},
                    UsageCase{"toolTimeoutNotANumber", {"--tool-timeout", "soon", "g.fa"}, "--tool-timeout: soon is not a number"},
                    UsageCase{"unknownOption", {"--colour", "g.fa"}, "tarnevo run: unknown option --colour ("},
                    UsageCase{"unknownOptionWithoutGenome", {"-x"}, "tarnevo run: unknown option -x ("},
                    // "--" ends the options: it is never named as one, whatever else is wrong.
                    UsageCase{"kmerTooLargeBeforeDashes", {"-k", "9", "--", "g.fa"},
                              "tarnevo run: --kmer: 9 is out of range; a whole number from 1 to 7 is expected ("},
                    UsageCase{"unknownOptionBeforeDashes", {"--colour", "--", "g.fa"},
                              "tarnevo run: unknown option --colour ("},
                    UsageCase{"noGenome", {}, "genomes"},
                    UsageCase{"sameGenomeName", {"a/same.fa", "b/same.fa.gz"}, "same"},
                    UsageCase{"islandsWithoutRefinement", {"--islands", "i.bed", "--no-refine", "g.fa"}, "--islands"},
                    UsageCase{"knownMalformedLine", {"--known", "bad.bed", "g.fa"}, "--known bad.bed:3: start \"ten\""},
                    UsageCase{"knownMissing", {"--known", "none.bed", "g.fa"}, "--known none.bed: No such file or directory"}),
    [](const testing::TestParamInfo<UsageCase>& info) { return info.param.name; });

// ---------------------------------------------------------------------------
// A genome of one record of A/C/G/T letters: the command line's result files
// are the dialogue's own, byte for byte, under the same parameters and seed.

class DialogueIdentity : public testing::TestWithParam<int> {};

// Runs the dialogue and the command line on the same letters with one distance measure and
// compares the four result files of the two phases.
TEST_P(DialogueIdentity, TheCommandLineWritesTheDialoguesFilesByteForByte)
{
    const DistanceMeasure measure = GetParam();
    const DialogueFiles dialogue = dialogueSession(measure).files;
    // Two empty files would compare equal, so the dialogue must first have found windows and, at
    // the far end of its work, refined islands.
    ASSERT_FALSE(dialogue.firstResult.empty());
    ASSERT_FALSE(dialogue.refinementIslands.empty());

    ScratchDirectory directory;
    directory.write("sample.fasta", fastaRecord("chromosome one", sampleLetters()));
    // These values have to match the settings of the shared dialogue session; a change to one side
    // needs the same change on the other. --no-calibrate and --refine-min-windows 1 override
    // defaults of the command line that would otherwise alter the calls.
    const BinaryRun result =
        runTarnevoRun(directory.path(), {"-m", std::to_string(measure.number()), "-k", "3", "-w", "5000", "-i", "5000", "-s",
                               "2500", "-b", "8", "-p", "0.05", "-n", "2", "--refine-window", "4001", "--refine-step",
                               "1000", "--refine-cutoff", "0.001", "--refine-min-windows", "1", "--no-calibrate", "--seed",
                               std::to_string(sessionSeed), "-t", "4",
                               "-q", "-o", "out", "sample.fasta"});
    ASSERT_TRUE(result.exited && result.exitStatus == 0) << result.describe() << result.err;
    EXPECT_EQ(result.err, "");
    // The record folder takes its name from the first word of the title, so "chromosome one" gives
    // chromosome.
    const fs::path record = directory / "out/sample/chromosome";
    EXPECT_EQ(readFile(record / firstPhaseResultFileName(measure)), dialogue.firstResult);
    EXPECT_EQ(readFile(record / firstPhaseIslandsFileName(measure)), dialogue.firstIslands);
    EXPECT_EQ(readFile(record / refinementResultFileName(measure)), dialogue.refinementResult);
    EXPECT_EQ(readFile(record / refinementIslandsFileName(measure)), dialogue.refinementIslands);
}

// testing::Range leaves out its end, so this covers the measures 1 to 6.
INSTANTIATE_TEST_SUITE_P(EveryMeasure, DialogueIdentity, testing::Range(1, 7),
                         [](const testing::TestParamInfo<int>& info) { return "measure" + std::to_string(info.param); });

// ---------------------------------------------------------------------------
// Several records: a plasmid of background letters, then the chromosome with
// a run of N before it. The islands are found in the chromosome only, at the
// planted places shifted by the N run, since positions refer to the record as
// written.

struct Interval {
    // Positions as in BED: counted from 0, with the end just past the last letter, so the length
    // is end - start.
    long long start, end;
};

// Picks the islands of one record and one phase. The phase is read from the island's name, which
// starts with "first_" or "refined_"; the underscore is part of the prefix compared. Columns after
// the fourth are ignored.
std::vector<Interval> bedIslands(const std::string& bed, const std::string& record, const std::string& phase)
{
    std::vector<Interval> islands;
    std::istringstream lines(bed);
    for (std::string line; std::getline(lines, line);) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        std::string name, id;
        Interval island{};
        fields >> name >> island.start >> island.end >> id;
        if (name == record && id.rfind(phase + "_", 0) == 0) islands.push_back(island);
    }
    return islands;
}

// The places of the islands in sampleLetters(), with lengths of 15000, 30000 and 12000 letters.
// Tests that put other letters before the sample have to add their number to these positions.
const std::vector<Interval> planted = {{51000, 66000}, {141000, 171000}, {231000, 243000}};

TEST(SeveralRecords, IslandsLieInTheirRecordAtTheirWrittenPositions)
{
    ScratchDirectory directory;
    const std::size_t nRun = 1234;
    // The plasmid takes the first 45000 letters, which end before the first planted island at
    // 51000, so it holds background only and no refined island is expected in it.
    const std::string genome = fastaRecord("plasmid", sampleLetters().substr(0, 45000)) +
                               fastaRecord("chromosome", std::string(nRun, 'N') + sampleLetters());
    writeGzip(directory / "isolate.fna.gz", genome);
    const BinaryRun result = runTarnevoRun(directory.path(), {"--composition-only", "-b", "10", "-p", "0.05", "-n", "2",
                                                    "--refine-cutoff", "0.001", "--seed", "7", "-o", "out",
                                                    "isolate.fna.gz"});
    ASSERT_TRUE(result.exited && result.exitStatus == 0) << result.describe() << result.err;

    const std::string bed = readFile(directory / "out/isolate/islands.bed");
    EXPECT_TRUE(bedIslands(bed, "plasmid", "refined").empty()) << bed;
    const std::vector<Interval> refined = bedIslands(bed, "chromosome", "refined");
    // Fatal, because the loop below indexes refined by the places of planted; it relies on both
    // being in order of position.
    ASSERT_EQ(refined.size(), planted.size()) << bed;
    for (std::size_t i = 0; i < planted.size(); ++i) {
        // For the first island the written start is 51000 + 1234 = 52234.
        const long long start = planted[i].start + static_cast<long long>(nRun);
        const long long end = planted[i].end + static_cast<long long>(nRun);
        // The refined island covers most of the planted one and little else.
        const long long overlap = std::min(end, refined[i].end) - std::max(start, refined[i].start);
        // Islands that lie apart give a negative overlap and fail here. For the first island,
        // 15000 letters long, more than 12000 must be shared, and the next check keeps the refined
        // one below 25000, so that a single huge island cannot pass.
        EXPECT_GT(overlap, (end - start) * 8 / 10) << "island " << i << ": " << refined[i].start << "-" << refined[i].end;
        EXPECT_LT(refined[i].end - refined[i].start, (end - start) + 10000) << "island " << i;
    }
    EXPECT_TRUE(fs::exists(directory / "out/isolate/plasmid/Absolute-first.txt"));
    EXPECT_TRUE(fs::exists(directory / "out/isolate/chromosome/Ab-refinement-Islands.txt"));
}

// A window of the files, as windows.tsv gives it.
struct WindowLine {
    // The fields stand in the order of the table's columns after the record name, and windowLines
    // reads them in that order.
    std::string phase;
    long long size, start, end;
    double centre;
};

// Skips the comment lines and the header, then reads the first six columns of each row and leaves
// the others, P-value included, unread. The record name is read only to get past it, so the tables
// given here should hold one record.
std::vector<WindowLine> windowLines(const std::string& table)
{
    std::vector<WindowLine> windows;
    std::istringstream lines(table);
    for (std::string line; std::getline(lines, line);) {
        if (line.empty() || line[0] == '#' || line.rfind("record\t", 0) == 0) continue;
        std::istringstream fields(line);
        std::string record;
        WindowLine window{};
        fields >> record >> window.phase >> window.size >> window.start >> window.end >> window.centre;
        windows.push_back(window);
    }
    return windows;
}

// The scan sees the same letters with or without the bytes the reader skips;
// the files give each window where its letters are written: past 5 N's at
// the start and, from letter 151000 on (inside an island), past a run of 1234 N's and an R and a Y.
TEST(SkippedBytes, MoveTheWindowsOfTheFilesOntoTheirWrittenPositions)
{
    ScratchDirectory directory;
    const std::string letters = sampleLetters();
    // The 1236 positions skipped inside the sequence are the 1234 N's plus the R and the Y. The
    // split at 151000 lies in the planted island from 141000 to 171000, where windows are likely
    // to be recorded.
    const long long split = 151000, before = 5, within = 1236;
    directory.write("plain.fa", fastaRecord("chromosome", letters));
    directory.write("gapped.fa", fastaRecord("chromosome", std::string(before, 'N') + letters.substr(0, split) +
                                                               std::string(1234, 'N') + "RY" + letters.substr(split)));
    for (const char* genome : {"plain.fa", "gapped.fa"}) {
        const BinaryRun result = runTarnevoRun(directory.path(), {"--composition-only", "-b", "10", "-p", "0.05", "-n",
                                                                  "2", "--seed", "7", "-o", "out", genome});
        ASSERT_TRUE(result.exited && result.exitStatus == 0) << genome << ": " << result.describe() << result.err;
    }
    const std::vector<WindowLine> plain = windowLines(readFile(directory / "out/plain/windows.tsv"));
    const std::vector<WindowLine> gapped = windowLines(readFile(directory / "out/gapped/windows.tsv"));
    // Equal counts are needed first, since the loop pairs the windows of the two tables by index.
    ASSERT_EQ(gapped.size(), plain.size());
    // Turns the index of a letter into its written position: letter 0 goes to 5, letter 150999 to
    // 151004 and letter 151000, the first after the run, to 152241.
    const auto written = [&](long long letter) { return letter + before + (letter >= split ? within : 0); };
    bool acrossTheRun = false;
    for (std::size_t i = 0; i < plain.size(); ++i) {
        const WindowLine& p = plain[i];
        const WindowLine& g = gapped[i];
        EXPECT_EQ(g.phase, p.phase) << i;
        EXPECT_EQ(g.size, p.size) << i;
        EXPECT_EQ(g.start, written(p.start)) << "window " << i << " at " << p.start;
        // The end is just past the window, so the last letter is converted and one added. For an
        // end of 151000 this gives 151004 + 1 = 151005, whereas converting the end itself would
        // give 152241 and wrongly take in the whole run.
        EXPECT_EQ(g.end, written(p.end - 1) + 1) << "window " << i << " ending at " << p.end;
        // A centre can fall between two letters, so only its whole part is converted and the
        // fraction is put back: 2500.5 becomes 2505.5.
        const double whole = std::floor(p.centre);
        EXPECT_DOUBLE_EQ(g.centre, static_cast<double>(written(static_cast<long long>(whole))) + (p.centre - whole))
            << "window " << i << " centred at " << p.centre;
        // Remembers whether a window had letters on both sides of the split. Without one, the
        // lines above would never have tried a window that is stretched by the run.
        acrossTheRun = acrossTheRun || (p.start < split && p.end > split);
    }
    EXPECT_TRUE(acrossTheRun) << "no window holds letters on both sides of the N run";
}

TEST(SeveralRecords, NamesThatWouldShareAResultFolderAreRefused)
{
    ScratchDirectory directory;
    // Both names give the folder a_b, as the bar is replaced by an underscore; writing them would
    // mix or overwrite the results of two records.
    directory.write("g.fa", fastaRecord("a|b", sampleLetters().substr(0, 30000)) +
                                fastaRecord("a_b", sampleLetters().substr(30000, 30000)));
    const BinaryRun result = runTarnevoRun(directory.path(), {"-b", "5", "--seed", "1", "-o", "out", "g.fa"});
    ASSERT_TRUE(result.exited) << result.describe();
    // Status 1, not 2: the options are right and the trouble lies in the genome's contents.
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_NE(result.err.find("records a|b and a_b would share the result folder a_b"), std::string::npos)
        << result.err;
    EXPECT_FALSE(fs::exists(directory / "out"));
}

TEST(SeveralRecords, AShortRecordIsNamedAndOnlyLendsSampleMaterial)
{
    ScratchDirectory directory;
    // The 3000 letters are shorter than the first window of 5000, so the record cannot hold a
    // window. It is named on standard error and gets no result folder, while the run itself
    // succeeds.
    directory.write("g.fa", fastaRecord("tiny", sampleLetters().substr(0, 3000)) +
                                fastaRecord("big", sampleLetters().substr(0, 60000)));
    const BinaryRun result = runTarnevoRun(directory.path(), {"-b", "5", "--seed", "1", "--no-refine", "-o", "out", "g.fa"});
    ASSERT_TRUE(result.exited && result.exitStatus == 0) << result.describe() << result.err;
    EXPECT_NE(result.err.find("record tiny (3000 letters)"), std::string::npos) << result.err;
    EXPECT_FALSE(fs::exists(directory / "out/g/tiny"));
    EXPECT_TRUE(fs::exists(directory / "out/g/big/Absolute-first.txt"));
}

TEST(SeveralRecords, ManyShortRecordsGiveTenLinesAndOneThatCountsTheRest)
{
    ScratchDirectory directory;
    std::string genome = fastaRecord("big", sampleLetters().substr(0, 60000));
    // The records c0 to c499 take 40 letters each from successive places; the last piece ends at
    // 499 * 40 + 40 = 20000, well inside the sample.
    for (int i = 0; i < 500; ++i) genome += fastaRecord("c" + std::to_string(i), sampleLetters().substr(i * 40, 40));
    directory.write("g.fa", genome);
    const BinaryRun result = runTarnevoRun(directory.path(), {"-b", "5", "--seed", "1", "--no-refine", "-o", "out", "g.fa"});
    ASSERT_TRUE(result.exited && result.exitStatus == 0) << result.describe() << result.err;
    EXPECT_NE(result.err.find("record c9 (40 letters) is not longer than the first window (5000)"), std::string::npos)
        << result.err;
    // The ten lines go to c0 to c9, so c10 must not appear and 500 - 10 = 490 records are left to
    // count. The space after the name keeps the search from matching c100 and the like.
    EXPECT_EQ(result.err.find("record c10 "), std::string::npos) << result.err;
    EXPECT_NE(result.err.find("tarnevo: g.fa: 490 more records are not longer than the first window (5000); they "
                              "serve only as sample material\n"),
              std::string::npos)
        << result.err;
    // Ten lines that name a short record, one that counts the rest, and none more.
    std::istringstream lines(result.err);
    // The summarizing line contains the searched words as well, which is why 10 + 1 = 11 lines are
    // expected.
    int shortLines = 0;
    for (std::string line; std::getline(lines, line);)
        if (line.find("not longer than the first window") != std::string::npos) ++shortLines;
    EXPECT_EQ(shortLines, 11) << result.err;
}

// --check parses and checks the options as a run does and ends there: status
// 0 and not a word for options a run takes, the run's own usage error
// otherwise; no genome is read (it need not exist) and nothing is written.
TEST(Check, JudgesTheOptionsAsARunDoesAndTouchesNothing)
{
    ScratchDirectory directory;
    // absent.fa is never created, so a status of 0 shows that the genome was not opened.
    const BinaryRun good = runTarnevoRun(directory.path(), {"--check", "-q", "-k", "5", "-t", "2", "-o", "out", "absent.fa"});
    ASSERT_TRUE(good.exited) << good.describe();
    EXPECT_EQ(good.exitStatus, 0) << good.err;
    EXPECT_EQ(good.err + good.out, "");
    // -qt1 stands for -q and -t 1 joined, so --threads 2 gives the same option a second value and
    // the parser refuses it.
    const BinaryRun joined = runTarnevoRun(directory.path(), {"--check", "-qt1", "--threads", "2", "-o", "out", "absent.fa"});
    ASSERT_TRUE(joined.exited) << joined.describe();
    EXPECT_EQ(joined.exitStatus, 2);
    EXPECT_EQ(joined.err, "tarnevo run: --threads: At Most 1 required but received 2 (see tarnevo run --help)\n");
    // Both phases have a cut-off of their own here, which leaves the false-discovery rate nothing
    // to decide; the fault lies in the combination and not in one value.
    const BinaryRun bad = runTarnevoRun(directory.path(), {"--check", "--fdr", "0.1", "-p", "0.1", "--refine-cutoff",
                                                           "0.1", "-o", "out", "absent.fa"});
    ASSERT_TRUE(bad.exited) << bad.describe();
    EXPECT_EQ(bad.exitStatus, 2);
    EXPECT_NE(bad.err.find("--fdr has no phase to call"), std::string::npos) << bad.err;
    // The test itself puts no file here, so anything in the folder would have come from one of the
    // three runs.
    EXPECT_TRUE(filesUnder(directory.path()).empty());
}

// A replicon of low complexity, on whose windows the t-test cannot be
// evaluated, is one line naming the file and the replicon; the other
// replicons are scanned as if it were not there. A genome that is all such
// is one line naming the file, and nothing is written.
TEST(LowComplexity, ARepliconTheTestCannotJudgeIsOneLineAndTheOthersAreWritten)
{
    ScratchDirectory directory;
    std::string repeat;
    // Builds 20000 letters, longer than the first window of 5000, so the replicon is left out for
    // its composition and not for its length.
    for (int i = 0; i < 5000; ++i) repeat += "ACGT";
    const std::string chromosome = fastaRecord("chromosome", sampleLetters().substr(0, 60000));
    directory.write("g.fa", chromosome + fastaRecord("plasmid", repeat));
    directory.write("alone.fa", chromosome);
    // Shared by the runs so that g.fa and alone.fa are scanned under the same seed and settings;
    // their chromosome files could not be compared byte for byte otherwise.
    const std::vector<std::string> settings = {"-b", "5", "--seed", "1", "--no-evidence", "-t", "2"};
    auto arguments = settings;
    arguments.insert(arguments.end(), {"-q", "-o", "out", "g.fa", "alone.fa"});
    const BinaryRun result = runTarnevoRun(directory.path(), arguments);
    // One replicon that cannot be judged does not fail the run: the status stays 0, and the other
    // genome is written too.
    ASSERT_TRUE(result.exited && result.exitStatus == 0) << result.describe() << result.err;
    // A warning, so printed under -q too.
    EXPECT_EQ(result.err, "tarnevo: g.fa: replicon plasmid: the t-test cannot be evaluated on its windows (Bad x "
                          "in routine betai), as on a sequence of low complexity: it is not scanned, and the "
                          "other replicons' results are written\n");
    EXPECT_FALSE(fs::exists(directory / "out/g/plasmid"));
    // Compares the chromosome scanned beside the repeat with the same chromosome alone. The file
    // must exist first, so that two files that are both absent are not taken as equal.
    for (const char* file : {"Absolute-first.txt", "Ab-first-Islands.txt", "Absolute-refinement.txt"})
        EXPECT_TRUE(fs::exists(directory / "out/g/chromosome" / file) &&
                    readFile(directory / "out/g/chromosome" / file) ==
                        readFile(directory / "out/alone/chromosome" / file))
            << file;

    // Two sequences of 40000 letters: the four-letter repeat doubled, and a single letter
    // throughout. Both must end in the same message.
    for (const std::string& letters : {repeat + repeat, std::string(40000, 'A')}) {
        directory.write("low.fa", fastaRecord("only", letters));
        arguments = settings;
        arguments.insert(arguments.end(), {"-q", "-o", "low", "low.fa"});
        const BinaryRun low = runTarnevoRun(directory.path(), arguments);
        ASSERT_TRUE(low.exited) << low.describe();
        // With no replicon left to scan the genome fails, so the status is 1 where the mixed
        // genome above gave 0.
        EXPECT_EQ(low.exitStatus, 1);
        EXPECT_EQ(low.err, "tarnevo run: low.fa: the t-test cannot be evaluated on the windows of its sequence (Bad x "
                           "in routine betai), as on a sequence of low complexity such as a repeat of a few letters: "
                           "nothing in it can be scanned\n");
        EXPECT_FALSE(fs::exists(directory / "low"));
    }
}

// A draft of 200,000 tiny records costs a few hundred bytes of memory per
// record: the run fits in 600 MB of address space (ulimit -v in the shell
// that starts it), where a buffer per record once took gigabytes.
TEST(SeveralRecords, ManyTinyRecordsFitInABoundedMemory)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "not under AddressSanitizer, whose shadow memory alone passes any bound of the address space";
#endif
    ScratchDirectory directory;
    std::string genome = fastaRecord("big", sampleLetters().substr(0, 60000));
    // A record takes at most 30 bytes: two for ">c", six digits, 20 letters and two line ends.
    // Reserving the room at once avoids growing the string again and again.
    genome.reserve(genome.size() + 200000 * 30);
    const std::string letters = sampleLetters();
    // The start of each piece repeats after 10000 records, so the last possible piece ends at 9999
    // * 20 + 20 = 200000, inside the sample.
    for (int i = 0; i < 200000; ++i)
        genome += ">c" + std::to_string(i) + "\n" + letters.substr(static_cast<std::size_t>(i % 10000) * 20, 20) + "\n";
    directory.write("draft.fa", genome);
    testing_support::ChildSetup setup;
    // The shell takes the argument after the script as $0, so the program's path reaches it
    // without quoting trouble. exec replaces the shell, so the limit, which counts units of 1024
    // bytes, holds for the program and the exit status is the program's own.
    setup.arguments = {"-c", "ulimit -v 600000 && exec \"$0\" run -q -b 5 --seed 1 --no-evidence -t 2 -o out draft.fa",
                       binary.string()};
    const BinaryRun result = runBinary("/bin/sh", directory.path(), "", std::chrono::seconds(240), setup);
    ASSERT_TRUE(result.exited) << result.describe() << result.err;
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    // The row gives 200000 + 1 records and 60000 + 200000 * 20 = 4060000 letters, which shows that
    // the tiny records were read and counted and not dropped to save memory.
    EXPECT_NE(readFile(directory / "out/summary.tsv").find("\ndraft\t200001\t4060000\t"), std::string::npos);
}

// ---------------------------------------------------------------------------

TEST(Threads, EveryThreadCountWritesTheSameFiles)
{
    ScratchDirectory directory;
    // The cut at 140000 lies between the planted islands, before the one that starts at 141000, so
    // none is split and each record holds at least one.
    directory.write("g.fa", fastaRecord("a", sampleLetters().substr(0, 140000)) +
                                fastaRecord("b", sampleLetters().substr(140000)));
    std::string reference;
    // The first count, a single thread, supplies the reference against which the later ones are
    // compared.
    for (const std::string threads : {"1", "2", "5", "15"}) {
        const std::string folder = "out" + threads;
        const BinaryRun result = runTarnevoRun(directory.path(), {"-b", "6", "-p", "0.05", "-n", "2", "--seed", "99", "-t",
                                                        threads, "-q", "-o", folder, "g.fa"});
        ASSERT_TRUE(result.exited && result.exitStatus == 0) << result.describe() << result.err;
        // Joins the name and contents of the files into one text. filesUnder gives them in sorted
        // order, so a missing or additional file shows up as a difference as well as changed
        // contents do.
        std::string all;
        for (const std::string& file : filesUnder(directory / folder)) {
            const fs::path path = directory / folder / file;
            // The report, the picture and the summaries show the run time; everything else is the scan's.
            if (fs::is_directory(path) || file.ends_with("report.html") || file.ends_with("plot.svg") ||
                file.ends_with("summary.tsv") || file.ends_with("index.html"))
                continue;
            // The command lines differ in -t and -o, and the dates may differ by a second.
            all += file + "\n" + withoutProvenance(readFile(path), {"command", "date"});
        }
        // In the first round the reference is still empty and is set from this run, which is then
        // compared with itself.
        if (reference.empty()) reference = all;
        EXPECT_EQ(all, reference) << threads << " threads";
    }
    // These two checks show that the text compared really held the refinement's results and that
    // the input line of the provenance was left in it.
    EXPECT_NE(reference.find("Absolute-refinement.txt"), std::string::npos);
    EXPECT_NE(reference.find("\n#!input g.fa bytes="), std::string::npos);
}

// -t above the machine's cores runs on the cores, with one warning that -q keeps.
TEST(Threads, MoreThanTheCoresAreCappedWithOneWarning)
{
    ScratchDirectory directory;
    directory.write("g.fa", fastaRecord("a", sampleLetters().substr(0, 60000)));
    // hardware_concurrency() may return 0 when the number is not known, so at least one core is
    // assumed, and the program has to count in the same way for the messages to match.
    const std::string cores = std::to_string(std::max(1u, std::thread::hardware_concurrency()));
    const std::string above = std::to_string(std::max(1u, std::thread::hardware_concurrency()) + 1);
    struct Case {
        std::string threads;
        std::string err;
    };
    // The first two cases ask for more threads than there are cores and expect the same warning
    // with their own number; the third asks for exactly the number of cores, the largest value
    // that gives no warning.
    for (const Case& c : {Case{above, "tarnevo run: warning: -t " + above + " is more than the machine's " + cores +
                                          " cores; " + cores + " threads are used\n"},
                          Case{"1024", "tarnevo run: warning: -t 1024 is more than the machine's " + cores +
                                           " cores; " + cores + " threads are used\n"},
                          Case{cores, ""}}) {
        const BinaryRun result = runTarnevoRun(directory.path(), {"--no-evidence", "--seed", "99", "-t", c.threads,
                                                                  "-q", "-o", "out" + c.threads, "g.fa"});
        ASSERT_TRUE(result.exited && result.exitStatus == 0) << result.describe() << result.err;
        EXPECT_EQ(result.err, c.err) << c.threads;
    }
}

// ---------------------------------------------------------------------------

TEST(Output, NothingIsWrittenOutsideTheOutputFolderAndNoTemporaryIsLeft)
{
    ScratchDirectory directory;
    directory.write("good.fa", fastaRecord("chr", sampleLetters().substr(0, 60000)));
    std::string damaged;
    {
        // The file is compressed whole, read back and removed, so that only the half written below
        // stays in the folder; the listing at the end would otherwise meet a file it does not
        // expect.
        writeGzip(directory / "whole.fa.gz", fastaRecord("chr", sampleLetters().substr(0, 60000)));
        damaged = readFile(directory / "whole.fa.gz");
        fs::remove(directory / "whole.fa.gz");
    }
    // Half of a gzip file lacks its end and its checksum, so the damage shows only while the
    // genome is being read.
    directory.write("damaged.fa.gz", damaged.substr(0, damaged.size() / 2));
    const BinaryRun result =
        runTarnevoRun(directory.path(), {"-b", "5", "--seed", "3", "-o", "results/here", "good.fa", "damaged.fa.gz"});
    ASSERT_TRUE(result.exited) << result.describe();
    // One genome that fails gives the whole run status 1, although the other is finished and
    // written.
    EXPECT_EQ(result.exitStatus, 1) << result.err;
    EXPECT_NE(result.err.find("damaged.fa.gz"), std::string::npos) << result.err;
    EXPECT_EQ(result.out, "");

    // The good genome is complete, the damaged one left nothing, and the
    // working folder holds only what the test put there and the output folder.
    for (const std::string& file : filesUnder(directory.path())) {
        // filesUnder lists folders too, so the prefix "results" admits the output folder itself,
        // the folder here inside it and everything below.
        EXPECT_TRUE(file == "good.fa" || file == "damaged.fa.gz" || file.rfind("results", 0) == 0) << file;
        EXPECT_EQ(file.find(".tmp"), std::string::npos) << file;
    }
    EXPECT_TRUE(fs::exists(directory / "results/here/good/report.html"));
    EXPECT_TRUE(fs::exists(directory / "results/here/good/chr/Ab-first-Islands.txt"));
    EXPECT_FALSE(fs::exists(directory / "results/here/damaged"));
}

// The summary line counts in words that agree with the count: 1 record, 2 records.
TEST(Output, TheSummaryLineCountsInTheSingularForOne)
{
    ScratchDirectory directory;
    const std::string letters = sampleLetters().substr(0, 60000);
    directory.write("one.fa", fastaRecord("chr", letters));
    // The plasmid repeats the first 20000 letters, so the line for this genome must count 60000 +
    // 20000 = 80000 letters in 2 records.
    directory.write("two.fa", fastaRecord("chr", letters) + fastaRecord("plasmid", letters.substr(0, 20000)));
    const BinaryRun result = runTarnevoRun(directory.path(), {"-b", "5", "--seed", "3", "-o", "out", "one.fa", "two.fa"});
    ASSERT_TRUE(result.exited && result.exitStatus == 0) << result.describe() << result.err;
    EXPECT_NE(result.err.find("tarnevo: one: 1 record, 60000 letters, "), std::string::npos) << result.err;
    EXPECT_NE(result.err.find("tarnevo: two: 2 records, 80000 letters, "), std::string::npos) << result.err;
    // Islands: "1 first-phase island", "0 first-phase islands", "3 refined islands".
    const std::regex count("([0-9]+) (first-phase|refined) island(s?)[,]");
    int counts = 0;
    for (auto at = std::sregex_iterator(result.err.begin(), result.err.end(), count); at != std::sregex_iterator();
         ++at, ++counts)
        EXPECT_EQ((*at)[1] == "1", (*at)[3] == "") << (*at)[0];
    // Two genomes with two phases each give four counts. Without this check a changed wording
    // would match nothing and the loop would pass untried.
    EXPECT_EQ(counts, 4) << result.err;
}

// By default a genome is one line on standard error (its summary); --verbose
// adds each phase as it starts and each null model fitted; a rerun into the
// same folder says on that line that it replaced the earlier folder.
TEST(Output, TheDefaultLogIsOneLineAGenomeAndARerunSaysItReplaced)
{
    ScratchDirectory directory;
    directory.write("g.fa", fastaRecord("chr", sampleLetters().substr(0, 60000)));
    const std::vector<std::string> common = {"-b", "5", "--null-windows", "50", "--seed", "3", "--no-evidence",
                                             "-o", "out", "g.fa"};
    const BinaryRun first = runTarnevoRun(directory.path(), common);
    ASSERT_TRUE(first.exited && first.exitStatus == 0) << first.describe() << first.err;
    EXPECT_EQ(std::ranges::count(first.err, '\n'), 1) << first.err;
    EXPECT_TRUE(first.err.starts_with("tarnevo: g: 1 record, 60000 letters, ")) << first.err;
    EXPECT_TRUE(first.err.ends_with(" -> out/g\n")) << first.err;

    // The same arguments again, so the folder out/g is already there; the run replaces it and
    // reports this on the summary line instead of adding a second line.
    const BinaryRun again = runTarnevoRun(directory.path(), common);
    ASSERT_TRUE(again.exited && again.exitStatus == 0) << again.describe() << again.err;
    EXPECT_EQ(std::ranges::count(again.err, '\n'), 1) << again.err;
    EXPECT_TRUE(again.err.ends_with(" -> out/g, replacing the folder of an earlier run\n")) << again.err;

    // index.html beside summary.tsv: the page summarize makes of the same rows.
    EXPECT_EQ(readFile(directory / "out/index.html"),
              summaryIndexPage(readSummaryTable(directory / "out/summary.tsv")));
    EXPECT_NE(readFile(directory / "out/index.html").find("<a href=\"g/report.html\">"), std::string::npos);

    std::vector<std::string> verbose = common;
    // Put at the front because the genome closes the list of arguments.
    verbose.insert(verbose.begin(), "--verbose");
    const BinaryRun told = runTarnevoRun(directory.path(), verbose);
    ASSERT_TRUE(told.exited && told.exitStatus == 0) << told.describe() << told.err;
    EXPECT_NE(told.err.find("tarnevo: g: first phase, "), std::string::npos) << told.err;
    EXPECT_NE(told.err.find("tarnevo: g: first phase, window 5000: null location "), std::string::npos) << told.err;
    EXPECT_NE(told.err.find("tarnevo: g: refinement, window 5000: null location "), std::string::npos) << told.err;
}

TEST(Output, TheSeedIsPrintedAndRepeatsTheRun)
{
    ScratchDirectory directory;
    directory.write("g.fa", fastaRecord("chr", sampleLetters().substr(0, 60000)));
    // No seed is given, so the program chooses one and has to print it for the run to be
    // repeatable.
    const BinaryRun first = runTarnevoRun(directory.path(), {"-b", "5", "--no-refine", "-o", "one", "g.fa"});
    ASSERT_TRUE(first.exited && first.exitStatus == 0) << first.describe() << first.err;
    const auto at = first.err.find("--seed ");
    ASSERT_NE(at, std::string::npos) << first.err;
    // The 7 is the length of "--seed ", and the number runs up to the closing bracket: from
    // "--seed 123)" the text 123 is taken.
    const std::string seedText = first.err.substr(at + 7, first.err.find(')', at) - at - 7);
    const BinaryRun again = runTarnevoRun(directory.path(), {"-b", "5", "--no-refine", "--seed", seedText, "-o", "two", "g.fa"});
    ASSERT_TRUE(again.exited && again.exitStatus == 0) << again.describe() << again.err;
    // Equal files show that the seed printed is the one used and that it is all that is needed to
    // repeat the run with the same options.
    EXPECT_EQ(readFile(directory / "one/g/chr/Absolute-first.txt"), readFile(directory / "two/g/chr/Absolute-first.txt"));
    EXPECT_EQ(withoutProvenance(readFile(directory / "one/g/islands.bed"), {"command", "date"}),
              withoutProvenance(readFile(directory / "two/g/islands.bed"), {"command", "date"}));
}

TEST(RefinementAlone, AnIslandsFileThatIsAPipeIsRefusedWithoutWaiting)
{
    ScratchDirectory directory;
    directory.write("g.fa", fastaRecord("chr", sampleLetters().substr(0, 30000)));
    // Opening a pipe for reading waits until something opens it for writing, which never happens
    // here. The program therefore has to look at the kind of file before it opens it, or it would
    // hang and fail the check that it exited.
    ASSERT_EQ(mkfifo((directory / "islands.bed").c_str(), 0600), 0);
    const BinaryRun result = runTarnevoRun(directory.path(), {"--islands", "islands.bed", "-o", "out", "g.fa"});
    ASSERT_TRUE(result.exited) << result.describe();
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_NE(result.err.find("islands.bed: not a regular file"), std::string::npos) << result.err;
}

// Known islands (--known) are drawn in plot.svg and listed in report.html
// with the called islands they overlap, a line naming its record by an
// accession of the title as well; lines of records the genome lacks are left
// out with a warning, even under -q, and one past its record's end is an error
// naming the line.
TEST(KnownIslands, AreDrawnAndListedBesideTheCalls)
{
    ScratchDirectory directory;
    // The record's name is the first word of the title, chr|ref|NC_1.1|, and the BED line gives
    // just the accession within it.
    directory.write("g.fa", fastaRecord("chr|ref|NC_1.1| test chromosome", sampleLetters()));
    directory.write("known.bed", "NC_1.1\t141000\t171000\tPAI-A\nother\t0\t100\tPAI-B\n");
    const std::vector<std::string> common = {"-b", "8", "-n", "2", "--seed", "11", "-q", "--no-evidence"};
    std::vector<std::string> arguments = common;
    arguments.insert(arguments.end(), {"--known", "known.bed", "-o", "out", "g.fa"});
    const BinaryRun result = runTarnevoRun(directory.path(), arguments);
    ASSERT_TRUE(result.exited && result.exitStatus == 0) << result.describe() << result.err;
    EXPECT_EQ(result.err,
              "tarnevo: g: warning: --known known.bed: the lines of other are left out: it names no record of g "
              "(its records: chr|ref|NC_1.1|), neither by the record's name nor by a word of its title\n");
    const std::string svg = readFile(directory / "out/g/plot.svg");
    std::size_t drawn = 0;
    // Each search begins one character after the last match, so the loop counts every marked
    // rectangle. One is expected, as the island of the unknown record is left out.
    for (std::size_t at = svg.find("<rect class=\"known\""); at != std::string::npos;
         at = svg.find("<rect class=\"known\"", at + 1))
        ++drawn;
    EXPECT_EQ(drawn, 1u);
    // BED counts from 0 with an open end, while the picture shows positions from 1 with the end
    // included: 141000 to 171000 becomes 141,001-171,000.
    EXPECT_NE(svg.find("PAI-A: chr|ref|NC_1.1|:141,001-171,000"), std::string::npos);
    const std::string html = readFile(directory / "out/g/report.html");
    const std::size_t table = html.find("<table id=\"known\">");
    ASSERT_NE(table, std::string::npos);
    // The search starts at the table of known islands, so the same name elsewhere on the page does
    // not satisfy it. The last check looks past that cell for the name of a first-phase island,
    // the called one it overlaps.
    EXPECT_NE(html.find("<td>PAI-A</td>", table), std::string::npos);
    EXPECT_EQ(html.find("PAI-B"), std::string::npos);
    EXPECT_NE(html.find("first_", html.find("<td>PAI-A</td>", table)), std::string::npos);

    directory.write("past.bed", "chr\t1000\t2000\nchr\t299000\t400000\n");
    arguments = common;
    arguments.insert(arguments.end(), {"--known", "past.bed", "-o", "past", "g.fa"});
    const BinaryRun past = runTarnevoRun(directory.path(), arguments);
    ASSERT_TRUE(past.exited) << past.describe();
    EXPECT_EQ(past.exitStatus, 1);
    EXPECT_NE(past.err.find("past.bed:2: the end 400000 lies past the end of record chr"), std::string::npos)
        << past.err;
    EXPECT_FALSE(fs::exists(directory / "past/g/plot.svg"));
}

// The refinement alone, on the first-phase islands of a whole run given as
// BED (record names, written positions), rescans exactly what the whole run
// rescanned; in the islands-file form for a genome of one record as well.
TEST(RefinementAlone, OnGivenIslandsRescansWhatTheWholeRunRescanned)
{
    ScratchDirectory directory;
    // The 500 leading n's make written positions differ from positions among the scanned letters;
    // a mistake in converting the given islands back would move the rescanned windows and change
    // the result files.
    directory.write("g.fa", fastaRecord("chr", std::string(500, 'n') + sampleLetters()));
    const std::vector<std::string> common = {"-b", "8", "-p", "0.05", "-n", "2", "--seed", "11", "-q", "--no-evidence"};
    // Puts the common options in front of those of one run. The vector is taken by value, so the
    // caller's list is not changed.
    const auto withCommon = [&](std::vector<std::string> arguments) {
        arguments.insert(arguments.begin(), common.begin(), common.end());
        return arguments;
    };
    const BinaryRun whole = runTarnevoRun(directory.path(), withCommon({"-o", "whole", "g.fa"}));
    ASSERT_TRUE(whole.exited && whole.exitStatus == 0) << whole.describe() << whole.err;
    std::string firstIslands;
    std::istringstream lines(readFile(directory / "whole/g/islands-first.bed"));
    // Keeps only the lines whose name column starts with "first_", which drops the comment and
    // provenance lines and leaves plain BED rows.
    for (std::string line; std::getline(lines, line);)
        if (line.find("\tfirst_") != std::string::npos) firstIslands += line + "\n";
    // With no first-phase island there would be nothing to rescan, and the comparisons below would
    // prove nothing.
    ASSERT_FALSE(firstIslands.empty());
    directory.write("first.bed", firstIslands);

    const BinaryRun alone = runTarnevoRun(directory.path(), withCommon({"--islands", "first.bed", "-o", "alone", "g.fa"}));
    ASSERT_TRUE(alone.exited && alone.exitStatus == 0) << alone.describe() << alone.err;
    const std::string refined = readFile(directory / "whole/g/chr/Absolute-refinement.txt");
    ASSERT_FALSE(refined.empty());
    EXPECT_EQ(readFile(directory / "alone/g/chr/Absolute-refinement.txt"), refined);
    EXPECT_EQ(readFile(directory / "alone/g/chr/Ab-refinement-Islands.txt"),
              readFile(directory / "whole/g/chr/Ab-refinement-Islands.txt"));
    // The refinement alone scans no first phase, so it must not leave a result file for one.
    EXPECT_FALSE(fs::exists(directory / "alone/g/chr/Absolute-first.txt"));

    // In this form a line gives a start and an end but no record name, so it fits only a genome
    // whose single record leaves no doubt where the islands lie.
    directory.write("first.txt", readFile(directory / "whole/g/chr/Ab-first-Islands.txt"));
    const BinaryRun fromIslandsFile =
        runTarnevoRun(directory.path(), withCommon({"--islands", "first.txt", "-o", "islands-file", "g.fa"}));
    ASSERT_TRUE(fromIslandsFile.exited && fromIslandsFile.exitStatus == 0)
        << fromIslandsFile.describe() << fromIslandsFile.err;
    EXPECT_EQ(readFile(directory / "islands-file/g/chr/Absolute-refinement.txt"), refined);
}

}  // namespace
}  // namespace tarnevo
