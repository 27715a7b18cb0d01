// The child tools of `tarnevo run` as a user meets them, through the real
// binary: a tool that floods either output stream, leaves a child holding its
// output or fails is stopped, the run still ends with status 0, the genes are
// "not searched" and one warning names the tool and why; a TMPDIR that cannot
// hold the tools' input is one line and the same; and a run under a low limit
// on address space or processes ends with a message or success, never an abort.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/wait.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <algorithm>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "e2e/run_binary.hpp"
#include "support/child_process.hpp"
#include "support/scratch_directory.hpp"

namespace tarnevo {
namespace {

using testing_support::processGone;

using testing_support::BinaryRun;
using testing_support::ChildSetup;
using testing_support::runBinary;
using testing_support::ScratchDirectory;

namespace fs = std::filesystem;

const fs::path sampleGenome = fs::path(TARNEVO_SOURCE_DIR) / "data/sample-genome.fa.gz";

// The lines of text that contain part.
std::vector<std::string> linesWith(const std::string& text, const std::string& part)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (line.find(part) != std::string::npos) lines.push_back(line);
    return lines;
}

// A shell script written into folder as an executable tool.
fs::path writeTool(const ScratchDirectory& folder, const std::string& name, const std::string& body)
{
    folder.write(name, "#!/bin/sh\n" + body + "\n");
    fs::permissions(folder / name, fs::perms(0755));
    return folder / name;
}

// `tarnevo run` of the sample genome with aragorn replaced by tool (barrnap
// off), its temporary files in TMPDIR=temporary. Its islands are called by
// composition alone (the sample genome has no mobility genes to call them
// by), unless the mobility search is kept.
BinaryRun runWithTool(const ScratchDirectory& scratch, const fs::path& tool, const std::string& temporary,
                      bool mobility = false)
{
    ChildSetup setup;
    setup.arguments = {"run", "--seed", "5", "-t", "2", "--replicates", "1", "--no-rrna", "--tool-timeout", "1",
                       "--aragorn", tool.string(), "-o", "out", sampleGenome.string()};
    if (!mobility) setup.arguments.insert(setup.arguments.begin() + 1, "--composition-only");
    setup.environment = {"TMPDIR=" + temporary};
    return runBinary(TARNEVO_BINARY, scratch.path(), "", std::chrono::seconds(120), setup);
}


struct ToolCase {
    std::string name;
    std::string script;  // the fake aragorn; it may leave a child's pid in the file "left.pid" of the run's folder
    std::string reason;  // in the one warning, after the tool's path
};

void PrintTo(const ToolCase& row, std::ostream* out)
{
    *out << row.name;
}

class RunTools : public testing::TestWithParam<ToolCase> {};

TEST_P(RunTools, AToolStoppedLeavesItsGenesNotSearchedWithOneWarning)
{
    const ToolCase& row = GetParam();
    const ScratchDirectory scratch;
    fs::create_directory(scratch / "tmp");
    const fs::path tool = writeTool(scratch, "fake-aragorn", row.script);
    const BinaryRun run = runWithTool(scratch, tool, (scratch / "tmp").string());
    ASSERT_TRUE(run.exited && run.exitStatus == 0) << run.describe() << run.err;
    const std::vector<std::string> warnings = linesWith(run.err, tool.string());
    ASSERT_EQ(warnings.size(), 1u) << run.err;
    EXPECT_EQ(warnings[0], "tarnevo: sample-genome: " + tool.string() + " " + row.reason +
                               ": tRNA and tmRNA genes not searched");
    EXPECT_NE(scratch.read("out/sample-genome/islands.gff3").find(";left_gene=not searched;"), std::string::npos);
    EXPECT_TRUE(testing_support::namesIn(scratch / "tmp").empty()) << "temporary files left behind";
    std::ifstream left(scratch / "left.pid");
    pid_t child = 0;
    if (left >> child) {
        bool gone = false;  // the group's SIGKILL is on its way: a bounded look, not a timed one
        for (int look = 0; look < 200000 && !gone; ++look) {
            gone = processGone(child);
            if (!gone) std::this_thread::yield();
        }
        EXPECT_TRUE(gone) << "the tool's child " << child << " still runs";
        if (!gone) ::kill(child, SIGKILL);
    }
}

// The run's folder is the tool's working folder: "left.pid" lands beside "out".
INSTANTIATE_TEST_SUITE_P(
    Faults, RunTools,
    testing::Values(
        ToolCase{"floods_standard_output", "yes",
                 "wrote more than 67108864 bytes on standard output; it was stopped"},
        ToolCase{"floods_standard_error", "yes >&2",
                 "wrote more than 67108864 bytes on standard error; it was stopped"},
        ToolCase{"leaves_a_child_holding_its_output", "sleep 60 &\necho $! > left.pid\nexit 0",
                 "ended but left a process holding its output; it was stopped"},
        ToolCase{"exits_with_status_3", "echo broken input >&2\nexit 3",
                 "failed with exit status 3: broken input"},
        ToolCase{"sleeps", "sleep 60 &\necho $! > left.pid\nwait", "did not finish within 1 s; it was stopped"},
        ToolCase{"closes_its_outputs_and_sleeps", "exec >&- 2>&-\nsleep 60 &\necho $! > left.pid\nwait",
                 "did not finish within 1 s; it was stopped"}),
    [](const testing::TestParamInfo<ToolCase>& info) { return info.param.name; });

// The control: a tool that finds nothing leaves the genes searched, and no warning.
TEST(RunTools, AToolThatFindsNothingLeavesTheGenesSearched)
{
    const ScratchDirectory scratch;
    fs::create_directory(scratch / "tmp");
    const fs::path tool = writeTool(scratch, "fake-aragorn", "exit 0");
    const BinaryRun run = runWithTool(scratch, tool, (scratch / "tmp").string());
    ASSERT_TRUE(run.exited && run.exitStatus == 0) << run.describe() << run.err;
    EXPECT_TRUE(linesWith(run.err, "fake-aragorn").empty()) << run.err;
    const std::string gff3 = scratch.read("out/sample-genome/islands.gff3");
    EXPECT_NE(gff3.find(";left_gene=none;"), std::string::npos) << gff3;
    EXPECT_EQ(gff3.find(";left_gene=not searched;"), std::string::npos) << gff3;
    EXPECT_TRUE(testing_support::namesIn(scratch / "tmp").empty());
}

TEST(RunTools, ATmpdirThatCannotHoldTheToolsInputIsOneLine)
{
    const ScratchDirectory scratch;
    scratch.write("plain", "a file, not a folder");
    const fs::path tool = writeTool(scratch, "fake-aragorn", "exit 0");
    struct Case {
        std::string folder;
        std::string reason;
    };
    // A path below a regular file cannot be written by root either.
    for (const Case& c : {Case{(scratch / "missing").string(), "No such file or directory"},
                          Case{(scratch / "plain").string(), "Not a directory"},
                          Case{(scratch / "plain/below").string(), "Not a directory"}}) {
        fs::remove_all(scratch / "out");
        // The mobility search cannot run either: composition calls the islands.
        const BinaryRun run = runWithTool(scratch, tool, c.folder, true);
        ASSERT_TRUE(run.exited && run.exitStatus == 0) << c.folder << ": " << run.describe() << run.err;
        // The mobility search's HMM file, once for the run, and the genome's RNA genes.
        EXPECT_EQ(linesWith(run.err, "TMPDIR"),
                  (std::vector<std::string>{"tarnevo: cannot make a temporary file in TMPDIR " + c.folder + ": " +
                                                c.reason + ": mobility genes not searched",
                                            "tarnevo: sample-genome: cannot make a temporary file in TMPDIR " +
                                                c.folder + ": " + c.reason + ": tRNA and tmRNA genes not searched"}))
            << run.err;
        EXPECT_NE(scratch.read("out/sample-genome/islands.gff3").find(";left_gene=not searched;"), std::string::npos);
    }
}

// A pid a process wrote into a file, once the file holds one (a bounded wait
// for the process to get there, not a timed check).
std::optional<pid_t> pidWrittenTo(const fs::path& file)
{
    for (int look = 0; look < 6000; ++look) {
        std::ifstream in(file);
        pid_t pid = 0;
        std::string end;
        if (in >> pid && std::getline(in, end) && pid > 0) return pid;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return std::nullopt;
}

// A stop signal to tarnevo alone while a tool runs: the tool and what it
// started are killed with it, and its temporary files are removed.
TEST(RunTools, AStopSignalEndsTheToolsAndRemovesTheTemporaryFiles)
{
    for (const int signal : {SIGTERM, SIGINT}) {
        const ScratchDirectory scratch;
        fs::create_directory(scratch / "tmp");
        const fs::path tool = writeTool(scratch, "fake-aragorn", "sleep 60 &\necho $! > child.pid\nwait");
        const std::vector<std::string> words = {TARNEVO_BINARY, "run", "-q", "--seed", "5", "-t", "2",
                                                "--replicates", "1", "--no-rrna", "--aragorn", tool.string(),
                                                "-o", (scratch / "out").string(), sampleGenome.string()};
        std::vector<char*> argv;
        for (const std::string& word : words) argv.push_back(const_cast<char*>(word.c_str()));
        argv.push_back(nullptr);
        std::vector<std::string> entries = {"TMPDIR=" + (scratch / "tmp").string()};
        for (char** entry = environ; *entry != nullptr; ++entry)
            if (std::string_view(*entry).substr(0, 7) != "TMPDIR=") entries.emplace_back(*entry);
        std::vector<char*> envp;
        for (std::string& entry : entries) envp.push_back(entry.data());
        envp.push_back(nullptr);
        const pid_t tarnevo = ::fork();
        ASSERT_GE(tarnevo, 0);
        if (tarnevo == 0) {
            if (::chdir(scratch.path().c_str()) != 0) ::_exit(126);
            const int null = ::open("/dev/null", O_RDWR);
            ::dup2(null, 0);
            ::execve(argv[0], argv.data(), envp.data());
            ::_exit(127);
        }
        const std::optional<pid_t> child = pidWrittenTo(scratch / "child.pid");
        EXPECT_TRUE(child.has_value()) << "the tool never ran";
        EXPECT_FALSE(testing_support::namesIn(scratch / "tmp").empty()) << "the tool's input is not there";
        ::kill(tarnevo, signal);
        int status = 0;
        ASSERT_EQ(::waitpid(tarnevo, &status, 0), tarnevo);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << "status " << status;
        EXPECT_TRUE(testing_support::namesIn(scratch / "tmp").empty()) << "temporary files left behind";
        if (child) {
            bool gone = false;
            for (int look = 0; look < 200000 && !gone; ++look) {
                gone = processGone(*child);
                if (!gone) std::this_thread::yield();
            }
            EXPECT_TRUE(gone) << "the tool's child " << *child << " outlived tarnevo";
            if (!gone) ::kill(*child, SIGKILL);
        }
    }
}

// Root is not held by a limit on processes, nor by a folder's mode: as root,
// the runs that need either run as the user "nobody", from a copy of the
// binary and a folder that user can reach.
class Unprivileged {
public:
    Unprivileged()
    {
        fs::permissions(scratch_.path(), fs::perms(0777));
        fs::copy_file(TARNEVO_BINARY, scratch_ / "tarnevo");
        fs::permissions(scratch_ / "tarnevo", fs::perms(0755));
        fs::copy_file(sampleGenome, scratch_ / "genome.fa.gz");
        fs::permissions(scratch_ / "genome.fa.gz", fs::perms(0644));
        if (::geteuid() != 0) return;
        const passwd* nobody = ::getpwnam("nobody");
        if (nobody == nullptr) throw std::runtime_error("running as root without a user \"nobody\" to run as");
        setup_.changeUser = true;
        setup_.userId = nobody->pw_uid;
        setup_.groupId = nobody->pw_gid;
    }

    // `bash -c 'LIMITS && exec tarnevo run ARGUMENTS'` in the folder (bash: dash's ulimit has no -u).
    BinaryRun run(const std::string& limits, const std::vector<std::string>& arguments,
                  const std::vector<std::string>& environment = {}) const
    {
        ChildSetup setup = setup_;
        setup.arguments = {"-c", limits + " && exec \"$0\" run \"$@\"", (scratch_ / "tarnevo").string()};
        setup.arguments.insert(setup.arguments.end(), arguments.begin(), arguments.end());
        setup.environment = environment;
        return runBinary("/bin/bash", scratch_.path(), "", std::chrono::seconds(120), setup);
    }

    const ScratchDirectory& folder() const { return scratch_; }

private:
    ScratchDirectory scratch_;
    ChildSetup setup_;
};

TEST(RunTools, AReadOnlyTmpdirIsOneLine)
{
    const Unprivileged user;
    fs::create_directory(user.folder() / "locked");
    fs::permissions(user.folder() / "locked", fs::perms(0555));
    const fs::path tool = writeTool(user.folder(), "fake-aragorn", "exit 0");
    const BinaryRun run = user.run("true", {"--composition-only", "--seed", "5", "-t", "2", "--replicates", "1", "--no-rrna", "--aragorn",
                                            tool.string(), "-o", "out", "genome.fa.gz"},
                                   {"TMPDIR=" + (user.folder() / "locked").string()});
    ASSERT_TRUE(run.exited && run.exitStatus == 0) << run.describe() << run.err;
    EXPECT_EQ(linesWith(run.err, "TMPDIR"),
              std::vector<std::string>{"tarnevo: genome: cannot make a temporary file in TMPDIR " +
                                       (user.folder() / "locked").string() +
                                       ": Permission denied: tRNA and tmRNA genes not searched"})
        << run.err;
}

// Whether this build runs under AddressSanitizer, whose shadow memory needs
// far more address space than any ulimit -v below leaves.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool addressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool addressSanitizer = true;
#else
constexpr bool addressSanitizer = false;
#endif
#else
constexpr bool addressSanitizer = false;
#endif

const std::regex threadLine("tarnevo run: genome: cannot start [0-9]+ threads: Resource temporarily "
                            "unavailable; try fewer with -t\n");

// tarnevo run of the genome at each -t under limits, with the RNA and
// mobility genes not searched: the limits are for the scan's threads and the
// search beside it.
template <typename Check>
void runUnderLimits(const std::string& limits, Check check)
{
    const Unprivileged user;
    int runs = 0;
    for (const std::string threads : {"1", "4", "15"}) {
        // LeakSanitizer's check at the end needs a thread of its own.
        const std::vector<std::string> environment =
            addressSanitizer ? std::vector<std::string>{"ASAN_OPTIONS=detect_leaks=0"} : std::vector<std::string>{};
        const BinaryRun run = user.run(limits, {"-q", "--seed", "5", "-t", threads, "--no-trna", "--no-rrna",
                                                "--no-mobility", "-o", "out" + std::to_string(++runs),
                                                "genome.fa.gz"},
                                       environment);
        const std::string where = limits + " -t " + threads + ": " + run.describe() + "\n" + run.err;
        ASSERT_TRUE(run.exited) << where;  // never an abort or another signal
        check(run, where);
    }
}

// Under a bound on address space the run ends with its results, or with one
// line that says why.
TEST(RunTools, UnderALowAddressSpaceTheRunEndsWithAMessageOrSucceeds)
{
    if (addressSanitizer) GTEST_SKIP() << "AddressSanitizer cannot start under a ulimit -v";
    const std::string memoryLine = "tarnevo run: not enough memory for these parameters\n";
    for (const std::string limits : {"ulimit -v 30000", "ulimit -v 60000", "ulimit -v 150000"})
        runUnderLimits(limits, [&](const BinaryRun& run, const std::string& where) {
            if (run.exitStatus == 0) return;
            EXPECT_EQ(run.exitStatus, 1) << where;
            EXPECT_TRUE(std::regex_match(run.err, threadLine) || run.err == memoryLine) << where;
        });
}

// With no thread allowed beside the first, the run that needs one (the scan
// beside the RNA search) says so, naming the genome.
TEST(RunTools, WithNoThreadToSpareTheRunSaysSo)
{
    runUnderLimits("ulimit -u 1", [&](const BinaryRun& run, const std::string& where) {
        EXPECT_EQ(run.exitStatus, 1) << where;
        EXPECT_TRUE(std::regex_match(run.err, threadLine)) << where;
    });
}

}  // namespace
}  // namespace tarnevo
