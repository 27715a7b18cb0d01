// The output folder of `tarnevo run` under a hostile or careless user, through
// the real binary, one row per case: genome names that would leave the folder
// or take a result file's place, --name, -o naming a file, links planted at a
// genome's or a record's folder, special files in the way, a bad table, a
// full disk, reruns with other windows or another seed. Every row starts from
// the folder an earlier run left (res/old and res/keep with their rows in
// res/summary.tsv) and checks the status, the message, that nothing outside
// res changed, that the earlier folders and rows are whole (or, for a rerun
// of old that succeeded, replaced as a whole), and that no temporary remains.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "e2e/run_binary.hpp"
#include "support/external_tool.hpp"
#include "support/scratch_directory.hpp"

// The rows below name only the fields that differ from a plain successful run.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace tarnevo {
namespace {

namespace fs = std::filesystem;
using testing_support::BinaryRun;
using testing_support::ChildSetup;
using testing_support::runBinary;
using testing_support::namesIn;
using testing_support::ScratchDirectory;

// The program under test, at the path the build passes in as a macro. The child process in
// signalWhileWriting execs this path after changing into the scratch folder, so a relative path
// would be looked up there.
const fs::path binary = TARNEVO_BINARY;
// Bounds a run through runBinary and the polling loop of signalWhileWriting alike.
constexpr std::chrono::seconds timeLimit{60};

// Letters drawn uniformly, 60 to a line; the same for the same seed.
std::string letters(int length, std::uint32_t seed)
{
    std::string text;
    for (int i = 0; i < length; ++i) {
        // A linear congruential step; unsigned arithmetic wraps modulo 2^32, so the sequence is
        // the same on every platform. The top two bits pick the letter (0 to 3 index A, C, G, T)
        // because the low bits of such a generator repeat after short periods.
        seed = seed * 1664525u + 1013904223u;
        text += "ACGT"[seed >> 30];
        // The line break follows the 60th letter, and one more newline is added at the end. A
        // length of 130 gives lines of 60, 60 and 10; a multiple of 60, such as 30,000, ends with
        // an additional empty line.
        if (i % 60 == 59) text += '\n';
    }
    return text + '\n';
}

// One FASTA record. Two records with the same length and seed have the same letters, so callers
// that want different sequences pass different seeds.
std::string record(const std::string& name, int length, std::uint32_t seed = 7)
{
    return ">" + name + "\n" + letters(length, seed);
}

// old.fa has a record a long enough for windows of 10,000 and a record b that
// only windows of 5,000 scan.
const std::string oldGenome = record("a", 30000, 1) + record("b", 8000, 2);
// A single record, used wherever a row needs a genome that is not old: keep.fa, new.fa and the
// genome piped through standard input.
const std::string otherGenome = record("chromosome", 20000, 3);

std::string readWhole(const fs::path& file)
{
    // Binary mode keeps the bytes as they are, so that comparing two reads compares the files
    // exactly. A file that cannot be opened reads as an empty string, not as an error.
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Every entry below folder, links not followed: a file by its bytes, a link by
// its target, a folder as such. skip names an entry left out with all below it.
std::map<std::string, std::string> snapshot(const fs::path& folder, const fs::path& skip = {})
{
    std::map<std::string, std::string> entries;
    // A missing folder gives an empty map, so a folder absent both before and after a run compares
    // equal. The status is that of the entry itself, so a link whose target is gone still counts
    // as present.
    if (!fs::exists(fs::symlink_status(folder))) return entries;
    for (auto it = fs::recursive_directory_iterator(folder); it != fs::recursive_directory_iterator(); ++it) {
        const fs::path relative = fs::relative(it->path(), folder);
        // skip is relative to folder, as in snapshot(scratch.path(), "res"). Moving on with
        // continue leaves out the entry itself; without disabling the recursion the iterator would
        // still go into it and record what lies below.
        if (!skip.empty() && relative == skip) {
            it.disable_recursion_pending();
            continue;
        }
        const fs::file_status status = it->symlink_status();
        // Only regular files are read. A named pipe, such as the one a row below plants at
        // res/new, ends up as "special", because opening it for reading would block until somebody
        // wrote to it.
        if (fs::is_symlink(status))
            entries[relative.string()] = "link to " + fs::read_symlink(it->path()).string();
        else if (fs::is_directory(status))
            entries[relative.string()] = "folder";
        else if (fs::is_regular_file(status))
            entries[relative.string()] = readWhole(it->path());
        else
            entries[relative.string()] = "special";
    }
    return entries;
}

// The lines of res/summary.tsv after its header.
std::vector<std::string> rowsOf(const fs::path& table)
{
    // One row puts a folder in the table's place; that, like a missing table, counts as having no
    // rows.
    if (!fs::is_regular_file(fs::symlink_status(table))) return {};
    std::istringstream in(readWhole(table));
    std::vector<std::string> rows;
    std::string line;
    // Drops the header, so an empty file or one with a header alone gives no rows.
    std::getline(in, line);
    while (std::getline(in, line)) rows.push_back(line);
    return rows;
}

// Picks rows by their whole first column, so genome "old" does not match a row of "older". A row
// without a tab is compared as a whole, since substr with npos runs to the end. The order of the
// table is kept.
std::vector<std::string> rowsOfGenome(const std::vector<std::string>& rows, const std::string& genome)
{
    std::vector<std::string> found;
    for (const std::string& row : rows)
        if (row.substr(0, row.find('\t')) == genome) found.push_back(row);
    return found;
}

BinaryRun runTarnevo(const fs::path& directory, std::vector<std::string> arguments, const std::string& input = {},
                     rlim_t fileSizeLimit = RLIM_INFINITY)
{
    ChildSetup setup;
    setup.arguments = {"run", "-q", "-b", "5"};
    // A fixed seed makes the runs repeatable, so that a difference between two folders comes from
    // the case and not from chance. A row that tests the seed gives its own, and then none is
    // added.
    if (std::find(arguments.begin(), arguments.end(), "--seed") == arguments.end())
        arguments.insert(arguments.begin(), {"--seed", "2"});
    setup.arguments.insert(setup.arguments.end(), arguments.begin(), arguments.end());
    // Caps the size of a file the child may write, which stands in for a full disk in the row that
    // sets it; the default is no limit.
    setup.fileSizeLimit = fileSizeLimit;
    setup.fileSizeSignalIgnored = false;  // tarnevo itself turns the signal into a write error
    return runBinary(binary, directory, input, timeLimit, setup);
}

// The folder an earlier run left: res/old and res/keep, each with its row.
void earlierRun(const ScratchDirectory& scratch)
{
    scratch.write("old.fa", oldGenome);
    scratch.write("keep.fa", otherGenome);
    const BinaryRun run = runTarnevo(scratch.path(), {"-o", "res", "old.fa", "keep.fa"});
    // A fatal assertion in a helper returns from the helper alone. Callers therefore have to look
    // at HasFatalFailure() after this call, or they would go on with a folder that was never set
    // up.
    ASSERT_TRUE(run.exited && run.exitStatus == 0) << run.describe() << run.err;
    // Record b has 8,000 letters, so the default windows must have scanned it. If its folder were
    // missing here, the row that reruns old with windows of 10,000 would have nothing stale to
    // find.
    ASSERT_TRUE(fs::is_directory(scratch / "res/old/b"));
}

// One row of the table. The rows use designated initializers, which must follow the order of
// declaration, so a new field has to be placed with that in mind. A field left out keeps the
// default of a plain successful run.
struct OutputCase {
    std::string name;
    std::function<void(const ScratchDirectory&)> prepare;  // after the earlier run
    std::vector<std::string> arguments;  // after "run -q -b 5", with --seed 2 unless they give a seed
    // A status other than 0 also makes the test demand exactly one line on standard error and an
    // unchanged res/summary.tsv.
    int status = 0;
    std::string message;       // in standard error; empty for a run that says nothing special
    bool rerunsOld = false;    // a run that succeeds replaces res/old
    std::string input;         // standard input
    rlim_t fileSizeLimit = RLIM_INFINITY;
    std::function<void(const ScratchDirectory&, const BinaryRun&)> check;  // what else must hold
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// OutputCase. Without it a failing row would be printed as a dump of its raw bytes.
void PrintTo(const OutputCase& row, std::ostream* out)
{
    *out << row.name;
}

std::function<void(const ScratchDirectory&)> genomeFile(const std::string& name, const std::string& text = oldGenome)
{
    // Captured by value: the returned function runs inside the test, long after the arguments of
    // genomeFile are gone.
    return [=](const ScratchDirectory& scratch) { scratch.write(name, text); };
}

// Nothing outside res changes, and these are the words of the refusal.
OutputCase refusedName(const std::string& file, const std::string& message)
{
    // The name stays empty here and is filled in by outputCases, because the file names in
    // question hold dots and a tab, which a test name cannot have.
    return {.name = "", .prepare = genomeFile(file), .arguments = {"-o", "res", file}, .status = 2,
            .message = message};
}

std::vector<OutputCase> outputCases()
{
    std::vector<OutputCase> cases = {
        refusedName("...gz", "tarnevo run: ...gz: its genome name \"..\" is made only of dots, which name the "
                             "folder itself or the one above it; give the genome another name with --name, or "
                             "rename the file (see tarnevo run --help)"),
        refusedName("...fa", "its genome name \"..\" is made only of dots"),
        refusedName("..gz", "its genome name \".\" is made only of dots"),
        refusedName("..fa.gz", "its genome name \".\" is made only of dots"),
        refusedName("summary.tsv.fa", "its genome name \"summary.tsv\" is taken by one of tarnevo's result files"),
        refusedName("index.html.fa", "its genome name \"index.html\" is taken by one of tarnevo's result files"),
        refusedName("report.html.fasta", "its genome name \"report.html\" is taken by one of"),
        refusedName(".hidden.fa", "its genome name \".hidden\" begins with '.'"),
        refusedName("tab\there.fa", "its genome name \"tab?here\" holds a tab, a line end or another control "
                                    "character, which summary.tsv cannot hold"),
    };
    const char* const fileNames[] = {"dotsGz", "dotsFa", "dotGz", "dotFaGz", "summaryFa",
                                     "indexFa", "reportFasta", "hidden", "tab"};
    for (std::size_t i = 0; i < cases.size(); ++i) cases[i].name = fileNames[i];

    const auto more = std::vector<OutputCase>{
        {.name = "nameDots", .arguments = {"--name", "..", "-o", "res", "old.fa"}, .status = 2,
         .message = "tarnevo run: --name \"..\": the name is made only of dots"},
        {.name = "nameEmpty", .arguments = {"--name", "", "-o", "res", "old.fa"}, .status = 2,
         .message = "tarnevo run: --name \"\": the name is empty (see tarnevo run --help)"},
        {.name = "nameSlash", .arguments = {"--name", "x/y", "-o", "res", "old.fa"}, .status = 2,
         .message = "--name \"x/y\": the name holds a '/'"},
        {.name = "nameTooLong", .arguments = {"--name", std::string(256, 'n'), "-o", "res", "old.fa"}, .status = 2,
         .message = "the name is 256 bytes long; a folder name can have at most 255"},
        {.name = "nameSummary", .arguments = {"--name", "Summary.TSV", "-o", "res", "old.fa"}, .status = 2,
         .message = "--name \"Summary.TSV\": the name is taken by one of tarnevo's result files"},
        {.name = "nameWithTwoGenomes", .arguments = {"--name", "x", "-o", "res", "old.fa", "keep.fa"}, .status = 2,
         .message = "tarnevo run: --name names one genome, and 2 are given (see tarnevo run --help)"},
        {.name = "nameForStandardInput",
         .arguments = {"--name", "piped", "-o", "res", "-"},
         .input = otherGenome,
         .check =
             [](const ScratchDirectory& scratch, const BinaryRun&) {
                 EXPECT_TRUE(fs::is_regular_file(scratch / "res/piped/report.html"));
                 EXPECT_FALSE(fs::exists(scratch / "res/stdin"));
                 EXPECT_EQ(rowsOfGenome(rowsOf(scratch / "res/summary.tsv"), "piped").size(), 1u);
             }},
        {.name = "outputIsAFile", .arguments = {"-o", "old.fa", "keep.fa"}, .status = 2,
         .message = "tarnevo run: -o old.fa: is a file, not a folder (see tarnevo run --help)"},
        {.name = "outputBelowAFile", .arguments = {"-o", "old.fa/results", "keep.fa"}, .status = 2,
         .message = "tarnevo run: -o old.fa/results: a part of the path is a file, not a folder"},
        {.name = "missingGenomeKeepsTheTable", .arguments = {"-o", "res", "typo.fa"}, .status = 1,
         .message = "typo.fa: cannot open the file: No such file or directory"},
        {.name = "recordNameTooLong", .prepare = genomeFile("long.fa", record(std::string(300, 'r'), 20000)),
         .arguments = {"-o", "res", "long.fa"}, .status = 1,
         .message = "long.fa: record " + std::string(60, 'r') +
                    "...: its folder name would be 300 bytes long; a folder name can have at most 255",
         .check = [](const ScratchDirectory& scratch,
                     const BinaryRun&) { EXPECT_FALSE(fs::exists(scratch / "res/long")); }},
        {.name = "recordLikeABedComment", .prepare = genomeFile("hash.fa", record("#1", 20000)),
         .arguments = {"-o", "res", "hash.fa"}, .status = 1,
         .message = "hash.fa: record #1: BED readers (bedtools, genome browsers) take a line beginning with '#', "
                    "\"track\" or \"browser\" for a header and would drop its islands; rename the record"},
        {.name = "recordLikeABedTrackLine", .prepare = genomeFile("track.fa", record("track7", 20000)),
         .arguments = {"-o", "res", "track.fa"}, .status = 1, .message = "track.fa: record track7: BED readers"},
        {.name = "recordLikeABedBrowserLine", .prepare = genomeFile("browser.fa", record("browser", 20000)),
         .arguments = {"-o", "res", "browser.fa"}, .status = 1, .message = "browser.fa: record browser: BED readers"},
        {.name = "recordNamedLikeAResultFile",
         .prepare = genomeFile("rec.fa", record("summary.tsv", 20000) + record("report.html", 20000, 9)),
         .arguments = {"-o", "res", "rec.fa"},
         .check =
             [](const ScratchDirectory& scratch, const BinaryRun&) {
                 EXPECT_TRUE(fs::is_directory(scratch / "res/rec/_summary.tsv"));
                 EXPECT_TRUE(fs::is_directory(scratch / "res/rec/_report.html"));
                 EXPECT_TRUE(fs::is_regular_file(scratch / "res/rec/summary.tsv"));
                 EXPECT_TRUE(fs::is_regular_file(scratch / "res/rec/report.html"));
             }},
        {.name = "recordNamesNotUtf8",
         .prepare = genomeFile("utf.fa", record("\xff\xfe", 20000) + record("a\xef\xbf\xbe" "b", 20000, 5)),
         .arguments = {"-o", "res", "utf.fa"},
         .check =
             [](const ScratchDirectory& scratch, const BinaryRun&) {
                 TARNEVO_REQUIRE_TOOL("xmllint");
                 const auto lint = testing_support::runTool(
                     {"xmllint", "--noout", (scratch / "res/utf/plot.svg").string()}, scratch.path());
                 EXPECT_EQ(lint.status, 0) << lint.err;
                 const std::string html = readWhole(scratch / "res/utf/report.html");
                 EXPECT_EQ(html.find("\xff"), std::string::npos);
                 EXPECT_EQ(html.find("\xef\xbf\xbe"), std::string::npos);
                 EXPECT_NE(html.find("\xef\xbf\xbd\xef\xbf\xbd"), std::string::npos);
             }},
        {.name = "genomeFolderLinkedOutside",
         .prepare =
             [](const ScratchDirectory& scratch) {
                 fs::create_directories(scratch / "elsewhere");
                 scratch.write("elsewhere/theirs.txt", "theirs");
                 fs::remove_all(scratch / "res/old");
                 fs::create_directory_symlink("../elsewhere", scratch / "res/old");
             },
         .arguments = {"-o", "res", "old.fa"},
         .rerunsOld = true,
         .check =
             [](const ScratchDirectory& scratch, const BinaryRun&) {
                 EXPECT_FALSE(fs::is_symlink(scratch / "res/old"));
                 EXPECT_TRUE(fs::is_regular_file(scratch / "res/old/report.html"));
             }},
        {.name = "recordFolderLinkedOutside",
         .prepare =
             [](const ScratchDirectory& scratch) {
                 fs::create_directories(scratch / "elsewhere");
                 scratch.write("elsewhere/theirs.txt", "theirs");
                 fs::remove_all(scratch / "res/old/a");
                 fs::create_directory_symlink("../../elsewhere", scratch / "res/old/a");
             },
         .arguments = {"-o", "res", "old.fa"},
         .rerunsOld = true,
         .check =
             [](const ScratchDirectory& scratch, const BinaryRun&) {
                 EXPECT_FALSE(fs::is_symlink(scratch / "res/old/a"));
                 EXPECT_TRUE(fs::is_regular_file(scratch / "res/old/a/Absolute-first.txt"));
             }},
        {.name = "summaryIsAFolder",
         .prepare =
             [](const ScratchDirectory& scratch) {
                 fs::remove(scratch / "res/summary.tsv");
                 fs::create_directory(scratch / "res/summary.tsv");
                 scratch.write("new.fa", otherGenome);
             },
         .arguments = {"-o", "res", "new.fa"}, .status = 1,
         .message = "tarnevo run: res/summary.tsv is a directory; it must be the table of the folder's genomes: "
                    "remove it or choose another -o"},
        {.name = "summaryIsNotATable",
         .prepare =
             [](const ScratchDirectory& scratch) {
                 std::ofstream(scratch / "res/summary.tsv", std::ios::app) << "only\tthree\tcolumns\n";
                 scratch.write("new.fa", otherGenome);
             },
         .arguments = {"-o", "res", "new.fa"}, .status = 1,
         .message = "tarnevo run: res/summary.tsv:4: 3 tab-separated columns; expected 29"},
        {.name = "genomeFolderIsAPipe",
         .prepare =
             [](const ScratchDirectory& scratch) {
                 ASSERT_EQ(::mkfifo((scratch / "res/new").c_str(), 0600), 0);
                 scratch.write("new.fa", otherGenome);
             },
         .arguments = {"-o", "res", "new.fa"}, .status = 1,
         .message = "tarnevo run: res/new is a named pipe, where the folder of genome new goes; remove it or "
                    "choose another -o"},
        {.name = "aFolderTarnevoDidNotWriteIsKept",
         .prepare =
             [](const ScratchDirectory& scratch) {
                 fs::create_directories(scratch / "res/new");
                 scratch.write("res/new/notes.txt", "the user's own");
                 scratch.write("new.fa", otherGenome);
             },
         .arguments = {"-o", "res", "new.fa"}, .status = 1,
         .message = "tarnevo run: res/new is a folder that tarnevo did not write (it holds no summary.tsv of a "
                    "genome), and a rerun replaces the folder of genome new as a whole: move it away or choose "
                    "another -o",
         .check = [](const ScratchDirectory& scratch,
                     const BinaryRun&) { EXPECT_EQ(scratch.read("res/new/notes.txt"), "the user's own"); }},
        {.name = "anEmptyFolderIsTaken",
         .prepare =
             [](const ScratchDirectory& scratch) {
                 fs::create_directories(scratch / "res/new");
                 scratch.write("new.fa", otherGenome);
             },
         .arguments = {"-o", "res", "new.fa"},
         .check = [](const ScratchDirectory& scratch,
                     const BinaryRun&) { EXPECT_TRUE(fs::is_regular_file(scratch / "res/new/report.html")); }},
        // The mobility search writes its HMM file of 6 MB to the temporary
        // folder, which the limit would stop with a warning line of its own.
        {.name = "fullDiskLeavesTheOldFolder", .arguments = {"--no-mobility", "-o", "res", "old.fa"}, .status = 1,
         .message = "File too large", .rerunsOld = true, .fileSizeLimit = 8000,
         .check =
             [](const ScratchDirectory&, const BinaryRun& run) {
                 EXPECT_NE(run.err.find("Cannot write res/old/"), std::string::npos) << run.err;
             }},
        {.name = "otherWindowsLeaveNoStaleRecordFolder", .arguments = {"-w", "10000", "-o", "res", "old.fa"},
         .rerunsOld = true,
         .check =
             [](const ScratchDirectory& scratch, const BinaryRun&) {
                 EXPECT_FALSE(fs::exists(scratch / "res/old/b"));
                 EXPECT_TRUE(fs::exists(scratch / "res/old/a/Absolute-first.txt"));
             }},
        {.name = "anotherSeedReplacesTheRow", .arguments = {"--seed", "9", "-o", "res", "old.fa"},
         .rerunsOld = true,
         .check =
             [](const ScratchDirectory& scratch, const BinaryRun&) {
                 const auto rows = rowsOfGenome(rowsOf(scratch / "res/summary.tsv"), "old");
                 ASSERT_EQ(rows.size(), 1u);
                 EXPECT_NE(rows[0].find("\t9\t"), std::string::npos) << rows[0];
                 EXPECT_EQ(rowsOf(scratch / "res/summary.tsv").front().substr(0, 4), "old\t");  // its place kept
             }},
        {.name = "aSecondRunAddsItsRow", .prepare = genomeFile("new.fa", otherGenome),
         .arguments = {"-o", "res", "new.fa"},
         .check =
             [](const ScratchDirectory& scratch, const BinaryRun&) {
                 EXPECT_EQ(rowsOf(scratch / "res/summary.tsv").size(), 3u);
             }},
    };
    cases.insert(cases.end(), more.begin(), more.end());
    return cases;
}

class OutputFolderTest : public testing::TestWithParam<OutputCase> {};

TEST_P(OutputFolderTest, EndsWithItsMessageAndStatusAndLosesNothing)
{
    const OutputCase& row = GetParam();
    ScratchDirectory scratch;
    earlierRun(scratch);
    if (HasFatalFailure()) return;
    if (row.prepare) row.prepare(scratch);
    if (HasFatalFailure()) return;
    const auto outside = snapshot(scratch.path(), "res");
    const auto oldFolder = snapshot(scratch / "res/old");
    const auto keptFolder = snapshot(scratch / "res/keep");
    const std::string table = fs::is_regular_file(scratch / "res/summary.tsv")
                                  ? readWhole(scratch / "res/summary.tsv") : std::string("(not a file)");
    const std::vector<std::string> rows = rowsOf(scratch / "res/summary.tsv");

    const BinaryRun run = runTarnevo(scratch.path(), row.arguments, row.input, row.fileSizeLimit);
    const std::string transcript = "\n--- standard error ---\n" + run.err;
    ASSERT_TRUE(run.exited) << run.describe() << transcript;
    EXPECT_EQ(run.exitStatus, row.status) << transcript;
    if (!row.message.empty()) {
        EXPECT_NE(run.err.find(row.message), std::string::npos) << transcript;
    }
    EXPECT_EQ(run.err.find("filesystem error"), std::string::npos) << transcript;
    if (row.status != 0) {  // one line says why (besides warnings, which -q prints too)
        std::size_t failures = 0;
        for (std::size_t at = 0; at < run.err.size(); at = run.err.find('\n', at) + 1) {
            if (run.err.compare(at, 13, "tarnevo run: ") == 0) ++failures;
            if (run.err.find('\n', at) == std::string::npos) break;
        }
        EXPECT_EQ(failures, 1u) << transcript;
    }

    EXPECT_EQ(snapshot(scratch.path(), "res"), outside) << "something outside res changed";
    EXPECT_EQ(snapshot(scratch / "res/keep"), keptFolder) << "res/keep changed";
    const bool replacedOld = row.rerunsOld && run.exitStatus == 0;
    if (!replacedOld) {
        EXPECT_EQ(snapshot(scratch / "res/old"), oldFolder) << "res/old changed";
    }
    for (const auto& entry : fs::directory_iterator(scratch / "res"))
        EXPECT_FALSE(entry.path().filename().string().starts_with(".tarnevo-")) << entry.path() << " left behind";

    if (run.exitStatus != 0) {
        const std::string now = fs::is_regular_file(scratch / "res/summary.tsv")
                                    ? readWhole(scratch / "res/summary.tsv") : std::string("(not a file)");
        EXPECT_EQ(now, table) << "a run that failed changed res/summary.tsv";
    } else {
        const std::vector<std::string> after = rowsOf(scratch / "res/summary.tsv");
        EXPECT_EQ(rowsOfGenome(after, "keep"), rowsOfGenome(rows, "keep"));
        if (!replacedOld) {
            EXPECT_EQ(rowsOfGenome(after, "old"), rowsOfGenome(rows, "old"));
        }
        EXPECT_EQ(rowsOfGenome(after, "old").size(), 1u);
    }
    if (row.check) row.check(scratch, run);
}

// Makes the row's name the last part of the test's name, as in
// Hostile/OutputFolderTest.EndsWithItsMessageAndStatusAndLosesNothing/dotsGz, so that one row can
// be picked with a filter.
std::string caseName(const testing::TestParamInfo<OutputCase>& info)
{
    return info.param.name;
}

INSTANTIATE_TEST_SUITE_P(Hostile, OutputFolderTest, testing::ValuesIn(outputCases()), caseName);

// Runs tarnevo run -q with genomes in scratch, its standard error into
// err.txt, and sends signal once the temporary folder of a genome's folder
// appears (and, when after is given, once after exists). Returns the wait
// status; sent tells whether the signal went.
int signalWhileWriting(const ScratchDirectory& scratch, const std::vector<std::string>& genomes,
                       const std::string& threads, int signal, bool& sent, const fs::path& after = {})
{
    // The windows are 100 long so that the records of 130 letters from manyRecords can be scanned;
    // the default windows would not fit into them.
    std::vector<std::string> arguments{"run", "-q", "-k", "2", "-w", "100", "-s", "100", "-b", "2", "--no-refine",
                                       "--no-calibrate", "-p", "0.0001", "--no-evidence", "--seed", "3", "-t", threads,
                                       "-o", "res"};
    arguments.insert(arguments.end(), genomes.begin(), genomes.end());
    // The pointers lead into binary and the strings of arguments, so neither may change between
    // here and the exec. The array is built before the fork, which leaves the child little more to
    // do than system calls. execv wants a null pointer at the end.
    std::vector<char*> argv{const_cast<char*>(binary.c_str())};
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    const std::string directory = scratch.path().string();
    const pid_t child = ::fork();
    // sent is not touched on this path, so the callers, which start it as false, fail at their
    // first assertion.
    if (child < 0) return -1;
    if (child == 0) {
        // Moves the child alone, so that "res", "err.txt" and the genome names resolve in the
        // scratch folder. The child leaves with _exit, since a plain exit would flush buffers
        // copied from the test process and run its exit handlers.
        if (::chdir(directory.c_str()) != 0) ::_exit(126);
        const int devNull = ::open("/dev/null", O_WRONLY);
        const int errors = ::open("err.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (devNull < 0 || errors < 0 || ::dup2(devNull, STDOUT_FILENO) < 0 || ::dup2(errors, STDERR_FILENO) < 0)
            ::_exit(126);
        ::execv(binary.c_str(), argv.data());
        ::_exit(127);
    }
    // Watch for the temporary folder, then signal once.
    sent = false;
    int status = 0;
    const auto deadline = std::chrono::steady_clock::now() + timeLimit;
    // Polls without a pause, because the temporary folder may exist only briefly and a sleep could
    // miss it.
    while (std::chrono::steady_clock::now() < deadline) {
        // With WNOHANG the call returns 0 while the child runs. Once it returns the child's id the
        // child is reaped, so the function must return at once: its id may be given to another
        // process, which a later kill would hit.
        if (::waitpid(child, &status, WNOHANG) == child) return status;
        // After the signal went the loop only waits for the end, so the child gets it once.
        if (!sent && (after.empty() || fs::exists(after))) {
            // With an error code the iterator becomes an empty range when res cannot be opened,
            // instead of throwing while the child is still running.
            std::error_code ignored;
            for (const auto& entry : fs::directory_iterator(scratch / "res", ignored))
                if (entry.path().filename().string().starts_with(".tarnevo-tmp-")) {
                    ::kill(child, signal);
                    sent = true;
                    break;
                }
        }
    }
    ::kill(child, SIGKILL);
    ::waitpid(child, &status, 0);
    // The child was killed and reaped just before, so no process outlives the test. The status
    // returned is that of SIGKILL, and the callers' WIFEXITED assertion fails as well.
    ADD_FAILURE() << "the run did not end in time";
    return status;
}

std::string manyRecords();

// A folder that appears at a genome's name while the genome is scanned (made
// here by a stand-in for aragorn, which the run calls during the scan) is
// the user's: it is kept whole, that genome fails with one line naming the
// folder, and the other genome of the batch is written and listed.
struct MadeDuringTheRun {
    std::string name;
    std::string script;  // what the stand-in does in the scratch folder, before it exits 0 printing nothing
    bool earlierRow = false;  // whether res/old keeps a row: the earlier run's folder is gone
};

void PrintTo(const MadeDuringTheRun& row, std::ostream* out)
{
    *out << row.name;
}

class FolderMadeDuringTheRun : public testing::TestWithParam<MadeDuringTheRun> {};

TEST_P(FolderMadeDuringTheRun, IsKeptAndTheOtherGenomeIsWritten)
{
    ScratchDirectory scratch;
    scratch.write("old.fa", oldGenome);
    scratch.write("keep.fa", otherGenome);
    if (GetParam().earlierRow) {
        earlierRun(scratch);
        if (HasFatalFailure()) return;
    }
    scratch.write("aragorn", "#!/bin/sh\ncd '" + scratch.path().string() + "' || exit 1\n" + GetParam().script +
                                 "\nexit 0\n");
    fs::permissions(scratch / "aragorn", fs::perms::owner_all | fs::perms::group_all | fs::perms::others_all);
    const BinaryRun run = runTarnevo(scratch.path(), {"--seed", "5", "--no-rrna", "--aragorn",
                                                      (scratch / "aragorn").string(), "-o", "res", "old.fa", "keep.fa"});
    ASSERT_TRUE(run.exited) << run.describe() << run.err;
    EXPECT_EQ(run.exitStatus, 1) << run.err;
    EXPECT_EQ(run.err, "tarnevo run: res/old is a folder that tarnevo did not write (it holds no summary.tsv of a "
                       "genome), made while genome old was worked on; it is kept as it is and the genome's results "
                       "are not written: move it away or choose another -o\n");
    EXPECT_EQ(snapshot(scratch / "res/old"), (std::map<std::string, std::string>{{"precious.txt", "thesis\n"}}));
    EXPECT_TRUE(fs::is_regular_file(scratch / "res/keep/report.html"));
    const std::vector<std::string> rows = rowsOf(scratch / "res/summary.tsv");
    ASSERT_EQ(rowsOfGenome(rows, "keep").size(), 1u);
    EXPECT_NE(rowsOfGenome(rows, "keep")[0].find("\t5\t"), std::string::npos) << "the new run's row";
    EXPECT_EQ(rowsOfGenome(rows, "old").size(), 0u) << "no row for a folder that is not a genome's";
    for (const auto& entry : fs::directory_iterator(scratch / "res"))
        EXPECT_FALSE(entry.path().filename().string().starts_with(".tarnevo-")) << entry.path() << " left behind";
}

INSTANTIATE_TEST_SUITE_P(
    UsersOwn, FolderMadeDuringTheRun,
    testing::Values(MadeDuringTheRun{"whereNoneWas", "mkdir -p res/old && echo thesis > res/old/precious.txt"},
                    MadeDuringTheRun{"inPlaceOfTheEarlierRunsFolder",
                                     "rm -rf res/old && mkdir res/old && echo thesis > res/old/precious.txt", true}),
    [](const testing::TestParamInfo<MadeDuringTheRun>& info) { return info.param.name; });

// Starts tarnevo run with arguments in scratch, both outputs to /dev/null; its pid.
pid_t startRun(const ScratchDirectory& scratch, std::vector<std::string> arguments)
{
    arguments.insert(arguments.begin(), "run");
    std::vector<char*> argv{const_cast<char*>(binary.c_str())};
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    const std::string directory = scratch.path().string();
    const pid_t child = ::fork();
    if (child == 0) {
        const int devNull = ::open("/dev/null", O_WRONLY);
        if (::chdir(directory.c_str()) != 0 || devNull < 0 || ::dup2(devNull, STDOUT_FILENO) < 0 ||
            ::dup2(devNull, STDERR_FILENO) < 0)
            ::_exit(126);
        ::execv(binary.c_str(), argv.data());
        ::_exit(127);
    }
    return child;
}

// The genome's row of res/summary.tsv and the row of its folder's own
// summary.tsv, each without its report column (the one place they differ).
std::pair<std::string, std::string> indexAndFolderRows(const ScratchDirectory& scratch, const std::string& genome)
{
    const auto withoutReport = [](std::string row) {
        std::vector<std::string> columns;
        std::istringstream in(row);
        for (std::string column; std::getline(in, column, '\t');) columns.push_back(column);
        if (columns.size() > 10) columns.erase(columns.begin() + 10);
        std::string joined;
        for (const std::string& column : columns) joined += column + '\t';
        return joined;
    };
    const std::vector<std::string> index = rowsOfGenome(rowsOf(scratch / "res/summary.tsv"), genome);
    const std::vector<std::string> own = rowsOf(scratch / "res" / genome / "summary.tsv");
    return {index.size() == 1 ? withoutReport(index[0]) : "(" + std::to_string(index.size()) + " rows)",
            own.size() == 1 ? withoutReport(own[0]) : "(" + std::to_string(own.size()) + " rows)"};
}

// Three runs of one genome into one folder at once, with three seeds: in
// every round the table's row comes from the run whose folder is in place.
TEST(ConcurrentRuns, TheRowAndTheFolderOfAGenomeComeFromOneRun)
{
    ScratchDirectory scratch;
    scratch.write("genome.fa", otherGenome);
    for (int round = 0; round < 8; ++round) {
        std::vector<pid_t> runs;
        for (const char* seed : {"41", "42", "43"})
            runs.push_back(startRun(scratch, {"-q", "-b", "5", "--no-evidence", "--seed", seed, "-o", "res",
                                              "genome.fa"}));
        for (const pid_t run : runs) {
            int status = 0;
            ASSERT_EQ(::waitpid(run, &status, 0), run);
            ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "round " << round;
        }
        const auto [index, own] = indexAndFolderRows(scratch, "genome");
        EXPECT_EQ(index, own) << "round " << round;
        EXPECT_EQ(namesIn(scratch / "res"), (std::vector<std::string>{"genome", "index.html", "summary.tsv"})) << "round " << round;
    }
}

// What a run killed after swapping its folder in but before writing its row
// leaves (a folder of another seed than its row, a folder with no row, a
// half-written temporary folder): the next run into the folder, of any
// genome, brings the table in line with the folders and removes the
// temporary folder.
TEST(AfterACrash, TheNextRunMakesTheTableAgreeWithTheFoldersAndRemovesTemporaries)
{
    ScratchDirectory scratch;
    earlierRun(scratch);  // res/old and res/keep with seed 2
    if (HasFatalFailure()) return;
    scratch.write("new.fa", otherGenome);
    const BinaryRun other = runTarnevo(scratch.path(), {"--seed", "9", "-o", "elsewhere", "old.fa", "new.fa"});
    ASSERT_TRUE(other.exited && other.exitStatus == 0) << other.describe() << other.err;
    fs::remove_all(scratch / "res/old");
    fs::rename(scratch / "elsewhere/old", scratch / "res/old");  // swapped in, its row never written
    fs::rename(scratch / "elsewhere/new", scratch / "res/new");  // the same for a genome new to the folder
    fs::create_directories(scratch / "res/.tarnevo-tmp-4194304-0/a");
    scratch.write("res/.tarnevo-tmp-4194304-0/a/Absolute-first.txt", "half written");
    ASSERT_NE(indexAndFolderRows(scratch, "old").first, indexAndFolderRows(scratch, "old").second);

    const BinaryRun next = runTarnevo(scratch.path(), {"--seed", "2", "-o", "res", "keep.fa"});
    ASSERT_TRUE(next.exited && next.exitStatus == 0) << next.describe() << next.err;
    for (const std::string genome : {"old", "keep", "new"}) {
        const auto [index, own] = indexAndFolderRows(scratch, genome);
        EXPECT_EQ(index, own) << genome;
    }
    EXPECT_NE(indexAndFolderRows(scratch, "old").first.find("\t9\t"), std::string::npos);
    EXPECT_EQ(namesIn(scratch / "res"), (std::vector<std::string>{"index.html", "keep", "new", "old", "summary.tsv"}));
}

// SIGKILL while a genome's folder is written leaves its temporary folder
// (nothing can remove it then); the next run removes it.
TEST(AfterACrash, AKillWhileWritingLeavesATemporaryThatTheNextRunRemoves)
{
    ScratchDirectory scratch;
    earlierRun(scratch);
    if (HasFatalFailure()) return;
    scratch.write("old.fa", manyRecords());
    bool sent = false;
    const int status = signalWhileWriting(scratch, {"old.fa"}, "2", SIGKILL, sent);
    ASSERT_TRUE(sent) << "the run ended before its temporary folder was seen";
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    bool left = false;
    for (const auto& entry : fs::directory_iterator(scratch / "res"))
        left = left || entry.path().filename().string().starts_with(".tarnevo-tmp-");
    ASSERT_TRUE(left) << "the killed run left no temporary folder to clean up";

    const BinaryRun next = runTarnevo(scratch.path(), {"-o", "res", "keep.fa"});
    ASSERT_TRUE(next.exited && next.exitStatus == 0) << next.describe() << next.err;
    EXPECT_EQ(namesIn(scratch / "res"), (std::vector<std::string>{"index.html", "keep", "old", "summary.tsv"}));
    const auto [index, own] = indexAndFolderRows(scratch, "old");
    EXPECT_EQ(index, own);
}

std::string manyRecords()
{
    std::string many;
    // Names r0 to r2999, each with its own seed, so that both names and sequences differ. With 130
    // letters a record is just longer than one window of 100, which keeps the scan short.
    for (int i = 0; i < 3000; ++i) many += record("r" + std::to_string(i), 130, static_cast<std::uint32_t>(i));
    return many;
}

// SIGINT, SIGTERM or SIGHUP while a genome's folder is written: the run ends
// with 128 + the signal and one line, the temporary folder is gone and the
// earlier folder and table are whole. The genome has 3,000 records to scan, so
// that writing their folders takes long enough to be caught at it; the signal
// is sent as soon as the temporary folder appears.
TEST(Interruption, ASignalWhileTheFolderIsWrittenLeavesTheEarlierOne)
{
    const std::string many = manyRecords();
    // Each signal gets a fresh scratch folder and earlier run, so what one interrupted run leaves
    // cannot hide or cause a failure in the next.
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        ScratchDirectory scratch;
        earlierRun(scratch);
        if (HasFatalFailure()) return;
        // Written after the earlier run, so res/old still holds the results of the small genome,
        // and the interrupted run is a rerun aimed at that folder.
        scratch.write("old.fa", many);  // the rerun of old writes 3,000 record folders
        const auto oldFolder = snapshot(scratch / "res/old");
        const std::string table = readWhole(scratch / "res/summary.tsv");

        bool sent = false;
        const int status = signalWhileWriting(scratch, {"old.fa"}, "2", signal, sent);
        // Without a signal sent, the checks below would describe an ordinary run and prove nothing
        // about an interrupted one.
        ASSERT_TRUE(sent) << "the run ended before its temporary folder was seen; it has too few files to be caught";
        // The program has to catch the signal, clean up and exit by itself. Dying of the signal
        // would leave WIFEXITED false.
        ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
        // 130 for SIGINT (2), 143 for SIGTERM (15) and 129 for SIGHUP (1), the numbers a shell
        // reports for a command ended by these signals.
        EXPECT_EQ(WEXITSTATUS(status), 128 + signal);
        // sigabbrev_np gives the name without its prefix, "INT" for SIGINT, so "SIG" is put in
        // front. The whole of err.txt is compared, so further output fails the test too.
        EXPECT_EQ(readWhole(scratch / "err.txt"), "tarnevo run: SIG" + std::string(sigabbrev_np(signal)) +
                                                      " while writing res/old; it is left as it was, and the run "
                                                      "ends here\n");
        EXPECT_EQ(snapshot(scratch / "res/old"), oldFolder) << sigabbrev_np(signal);
        EXPECT_EQ(readWhole(scratch / "res/summary.tsv"), table);
        for (const auto& entry : fs::directory_iterator(scratch / "res"))
            EXPECT_FALSE(entry.path().filename().string().starts_with(".tarnevo-")) << entry.path();
    }
}

// The same in a run of several genomes worked on at once: the genome before
// the one being written is in its folder and the table, the one after it is
// nowhere, however far its scan had come.
TEST(Interruption, ASignalWhileOneOfSeveralGenomesIsWrittenKeepsTheOnesBeforeIt)
{
    const std::string many = manyRecords();
    ScratchDirectory scratch;
    earlierRun(scratch);
    if (HasFatalFailure()) return;
    scratch.write("old.fa", many);
    scratch.write("first.fa", record("chr", 2000, 11));
    scratch.write("after.fa", record("chr", 2000, 12));
    // Taken before the run, which must leave res/old unchanged although first, the genome ahead of
    // it, is completed.
    const auto oldFolder = snapshot(scratch / "res/old");

    bool sent = false;
    // Once the first genome's folder is in place, a temporary folder can only be old's.
    const int status =
        signalWhileWriting(scratch, {"first.fa", "old.fa", "after.fa"}, "6", SIGTERM, sent, scratch / "res/first");
    ASSERT_TRUE(sent) << "the run ended before its temporary folder was seen";
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    const std::string err = readWhole(scratch / "err.txt");
    EXPECT_EQ(WEXITSTATUS(status), 128 + SIGTERM);
    EXPECT_EQ(err, "tarnevo run: SIGTERM while writing res/old; it is left as it was, and the run ends here\n");
    EXPECT_EQ(snapshot(scratch / "res/old"), oldFolder);
    EXPECT_TRUE(fs::exists(scratch / "res/first/summary.tsv"));
    EXPECT_FALSE(fs::exists(scratch / "res/after"));
    const std::string table = readWhole(scratch / "res/summary.tsv");
    // The newline and the tab tie the match to the start of a line and a whole first column, so
    // the word elsewhere in the table does not count.
    EXPECT_NE(table.find("\nfirst\t"), std::string::npos) << table;
    // The genome after.fa is short, so its scan may well have finished by the time of the signal;
    // its results must still not reach the table.
    EXPECT_EQ(table.find("\nafter\t"), std::string::npos) << table;
    for (const auto& entry : fs::directory_iterator(scratch / "res"))
        EXPECT_FALSE(entry.path().filename().string().starts_with(".tarnevo-")) << entry.path();
}

}  // namespace
}  // namespace tarnevo
