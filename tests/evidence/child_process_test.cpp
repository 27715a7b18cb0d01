/*
 * Runs real system programs such as sh, yes and cat to check how a tool is found, run within
 * bounds and stopped, and how its temporary files and folders come and go. A run either returns
 * the captured output or throws a Failure, so the tests of failing runs mostly catch it and look
 * into its message. Objects that clean up after themselves are held in inner scopes, with their
 * paths kept outside to be looked up afterwards. Some tests change TMPDIR, which belongs to the
 * whole process, and put it back when their scope ends.
 */
#include "evidence/child_process.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <chrono>
#include <memory>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <thread>

#include "core/failure.hpp"
#include "support/child_process.hpp"
#include "support/scratch_directory.hpp"

namespace tarnevo {
namespace {

using testing_support::processGone;

using testing_support::ScratchDirectory;

TEST(FindProgram, FindsABareNameOnPathAndAPathAsItIs)
{
    const auto shell = findProgram("sh");
    ASSERT_TRUE(shell.has_value());
    EXPECT_EQ(findProgram(shell->string()), shell);
    EXPECT_FALSE(findProgram("tarnevo-no-such-program").has_value());
    EXPECT_FALSE(findProgram("/nonexistent/aragorn").has_value());
    EXPECT_FALSE(findProgram("").has_value());
}

TEST(FindProgram, AFolderOrAFileThatCannotRunIsNoProgram)
{
    const ScratchDirectory scratch;
    scratch.write("plain", "text");
    EXPECT_FALSE(findProgram((scratch / "plain").string()).has_value());
    // A folder usually has its execute bits set, so a check of permission alone would take it for
    // a program.
    EXPECT_FALSE(findProgram(scratch.path().string() + "/").has_value());
}

TEST(RunProgram, PassesArgumentsAsTheyAreWithoutAShell)
{
    // A shell would expand $HOME and split on the blank; the program gets them as given.
    const ProgramOutput output = runProgram(*findProgram("printf"), {"printf", "%s|", "$HOME", "a b", ";"}, 1000);
    // printf repeats its format for each argument left, so a bar marks where each one ended. Had
    // "a b" been split, the output would hold "a|b|".
    EXPECT_EQ(output.out, "$HOME|a b|;|");
}

TEST(RunProgram, AFailedExitIsAFailureQuotingItsError)
{
    try {
        runProgram(*findProgram("sh"), {"sh", "-c", "echo broken input >&2; exit 3"}, 1000);
        FAIL() << "no failure";
    } catch (const Failure& failure) {
        const std::string message = failure.what();
        EXPECT_NE(message.find("exit status 3"), std::string::npos) << message;
        EXPECT_NE(message.find("broken input"), std::string::npos) << message;
    }
}

TEST(RunProgram, OutputPastTheBoundStopsTheProgram)
{
    // yes does not end by itself, so only the bound on output or on time can end this run. The
    // next line shows that the bound is inclusive: exactly 100000 bytes still pass.
    EXPECT_THROW(runProgram(*findProgram("yes"), {"yes"}, 100000), Failure);
    EXPECT_EQ(runProgram(*findProgram("head"), {"head", "-c", "100000", "/dev/zero"}, 100000).out.size(), 100000u);
}

TEST(TemporaryFile, HoldsWhatIsWrittenAndGoesWithItsOwner)
{
    std::filesystem::path path;
    {
        const TemporaryFile file(".fa");
        path = file.path();
        file.write(">r\nACGT\n");
        EXPECT_EQ(path.extension(), ".fa");
        // Read while the owner is still alive, so the text must have reached the file by the time
        // write returns, not only when the owner goes.
        std::ifstream in(path);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(text, ">r\nACGT\n");
        EXPECT_EQ(runProgram(*findProgram("cat"), {"cat", path.string()}, 100).out, ">r\nACGT\n");
    }
    EXPECT_FALSE(std::filesystem::exists(path));
}

TEST(TemporaryFolder, IsPrivateAndGoesWithItsOwnerAndTheFileAProgramMadeInIt)
{
    std::filesystem::path path;
    {
        const TemporaryFolder folder("made.trn");
        path = folder.path();
        EXPECT_TRUE(std::filesystem::is_directory(path));
        EXPECT_TRUE(std::filesystem::is_empty(path));
        // The mask keeps the nine permission bits and drops set-group-ID, which a folder may
        // inherit from its parent.
        EXPECT_EQ(std::filesystem::status(path).permissions() & std::filesystem::perms::all,
                  std::filesystem::perms::owner_all);
        EXPECT_EQ(folder.file(), path / "made.trn");
        // The folder only names the file; the program creates it. Removing the folder afterwards
        // must therefore take its contents too, as a plain remove fails on a folder that is not
        // empty.
        runProgram(*findProgram("touch"), {"touch", folder.file().string()}, 100);
        EXPECT_TRUE(std::filesystem::exists(folder.file()));
    }
    EXPECT_FALSE(std::filesystem::exists(path));
}

// A program that overstays one of its bounds is stopped, with a Failure that
// names it and the bound; the children it started go with it.
struct StoppedCase {
    std::string name;
    std::string script;  // run by sh; $1 is a file for the pid of a child it leaves behind
    std::string reason;  // in the Failure's message
};

// GoogleTest finds this by argument-dependent lookup and prints the row's name in place of its raw
// contents.
void PrintTo(const StoppedCase& row, std::ostream* out)
{
    *out << row.name;
}

class RunProgramStops : public testing::TestWithParam<StoppedCase> {};


TEST_P(RunProgramStops, NamesTheProgramAndWhyAndEndsItsGroup)
{
    const StoppedCase& row = GetParam();
    const ScratchDirectory scratch;
    const std::string pidFile = (scratch / "child.pid").string();
    ToolBounds bounds;
    // The expected messages quote these bounds: 0.5 as "0.5 s" and 1 << 20 as 1048576. Change them
    // together with the table of cases.
    bounds.seconds = 0.5;
    bounds.errorBytes = 1 << 20;
    bounds.graceSeconds = 0.2;
    try {
        // With sh -c, the argument after the script becomes $0 and the next one $1, so "tool" only
        // fills a place and the pid file is what the script sees as $1.
        runProgram(*findProgram("sh"), {"sh", "-c", row.script, "tool", pidFile}, 1 << 20, 4096, bounds);
        FAIL() << row.name << ": no failure";
    } catch (const Failure& failure) {
        const std::string message = failure.what();
        EXPECT_EQ(message.rfind(findProgram("sh")->string() + " ", 0), 0u) << message;  // names the program
        EXPECT_NE(message.find(row.reason), std::string::npos) << row.name << ": " << message;
    }
    std::ifstream pidText(pidFile);
    pid_t child = 0;
    // The two flooding scripts start no child and write no pid, so the read fails and this check
    // is skipped for them.
    if (pidText >> child) {
        // The group's SIGKILL is on its way; wait for it to land (bounded, not timed).
        bool gone = false;
        for (int look = 0; look < 200000 && !gone; ++look) {
            gone = processGone(child);
            if (!gone) std::this_thread::yield();
        }
        EXPECT_TRUE(gone) << row.name << ": the child " << child << " it left is still running";
        // Keeps a failed test from leaving the sleep running behind it.
        if (!gone) ::kill(child, SIGKILL);
    }
}

// The second script closes both outputs, so end of file arrives while the program still runs and
// the time bound must hold even then. The third is the reverse: the shell has exited, but its
// child keeps the outputs open and end of file does not come.
INSTANTIATE_TEST_SUITE_P(
    Bounds, RunProgramStops,
    testing::Values(StoppedCase{"sleeps", "sleep 30 & echo $! > \"$1\"; wait", "did not finish within 0.5 s"},
                    StoppedCase{"closes its outputs and sleeps", "exec >&- 2>&-; sleep 30 & echo $! > \"$1\"; wait",
                                "did not finish within 0.5 s"},
                    StoppedCase{"leaves a child holding its output", "sleep 30 & echo $! > \"$1\"; exit 0",
                                "ended but left a process holding its output"},
                    StoppedCase{"floods standard output", "yes", "wrote more than 1048576 bytes on standard output"},
                    StoppedCase{"floods standard error", "yes >&2", "wrote more than 1048576 bytes on standard error"}),
    [](const testing::TestParamInfo<StoppedCase>& info) {
        std::string name;
        // Test names may not hold blanks, so "floods standard error" becomes
        // floods_standard_error. The cast is needed because isalnum is undefined for negative
        // values.
        for (const char c : info.param.name) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
        return name;
    });

TEST(RunProgram, AProgramGivenUpIsStoppedWithinItsTime)
{
    ToolBounds bounds;  // the default time, far longer than this test may wait
    const auto givenUp = std::make_shared<std::atomic<bool>>(false);
    bounds.givenUp = givenUp;
    const ScratchDirectory scratch;
    const std::string started = (scratch / "started").string();
    // Given up once the program has started (a bounded wait for it to get there).
    std::thread giveUp([&] {
        // At most 6000 looks 10 ms apart, about a minute. If the program never starts, the run is
        // given up all the same and the thread ends.
        for (int look = 0; look < 6000 && !std::filesystem::exists(started); ++look)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        givenUp->store(true);
    });
    try {
        runProgram(*findProgram("sh"), {"sh", "-c", "touch \"$1\"; exec sleep 60", "tool", started}, 1000, 4096,
                   bounds);
        // Not FAIL, which would return before the join below; destroying a thread that is still
        // joinable ends the whole test program.
        ADD_FAILURE() << "no failure";
    } catch (const Failure& failure) {
        EXPECT_NE(std::string(failure.what()).find("was given up with the work it ran for; it was stopped"),
                  std::string::npos)
            << failure.what();
    }
    giveUp.join();
}

TEST(RunProgram, StandardErrorPastItsKeptPartIsDroppedNotAFailure)
{
    // 200 kB on standard error, within the bound on what is read, beyond what is kept.
    const ProgramOutput output =
        runProgram(*findProgram("sh"), {"sh", "-c", "head -c 200000 /dev/zero >&2; echo done"}, 1000, 100);
    // The echo comes after the flood, so this output shows that the program was neither stopped
    // nor left blocked on a full pipe.
    EXPECT_EQ(output.out, "done\n");
    EXPECT_EQ(output.err.size(), 100u);
}

// TMPDIR set for one scope, and put back as it was.
class TemporaryFolderSet {
public:
    explicit TemporaryFolderSet(const std::string& folder)
    {
        // Copied before setenv, which may invalidate the pointer that getenv returned.
        if (const char* old = std::getenv("TMPDIR")) old_ = old;
        ::setenv("TMPDIR", folder.c_str(), 1);
    }
    ~TemporaryFolderSet()
    {
        if (old_)
            ::setenv("TMPDIR", old_->c_str(), 1);
        else
            ::unsetenv("TMPDIR");
    }
    TemporaryFolderSet(const TemporaryFolderSet&) = delete;
    TemporaryFolderSet& operator=(const TemporaryFolderSet&) = delete;

private:
    // Empty if TMPDIR was not set at all, which is restored by unsetting it, not by setting it to
    // an empty string.
    std::optional<std::string> old_;
};

TEST(TemporaryFile, ABadTmpdirIsAFailureNamingItAndTheReason)
{
    const ScratchDirectory scratch;
    scratch.write("plain", "not a folder");
    struct Case {
        std::string folder;
        std::string reason;
    };
    // Each fails for root too: no permission bit is involved.
    for (const Case& c : {Case{(scratch / "missing").string(), "No such file or directory"},
                          Case{(scratch / "plain").string(), "Not a directory"},
                          Case{(scratch / "plain").string() + "/below", "Not a directory"}}) {
        // Must be set before the file below is made, and is undone at the end of each round, so
        // every case starts from the original TMPDIR.
        const TemporaryFolderSet set(c.folder);
        try {
            const TemporaryFile file(".fa");
            FAIL() << c.folder << ": made " << file.path();
        } catch (const Failure& failure) {
            EXPECT_EQ(std::string(failure.what()), "cannot make a temporary file in TMPDIR " + c.folder + ": " + c.reason);
        }
    }
}

TEST(TemporaryFile, IsMadeInTmpdirAndNeverThroughALinkThere)
{
    const ScratchDirectory scratch;
    const TemporaryFolderSet set(scratch.path().string());
    std::filesystem::path path;
    {
        const TemporaryFile file(".fa");
        path = file.path();
        EXPECT_EQ(path.parent_path(), scratch.path());
        // A link put in its place meanwhile is not written through.
        std::filesystem::remove(path);
        // The link's target does not exist, so a write that followed the link would create it, and
        // the check for "target" would find it.
        std::filesystem::create_symlink(scratch / "target", path);
        EXPECT_THROW(file.write("text"), Failure);
        EXPECT_FALSE(scratch.exists("target"));
    }
    // symlink_status looks at the link itself. A plain exists would follow it to the missing
    // target and report false even if the link had been left behind.
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(path)));
}

}  // namespace
}  // namespace tarnevo
