// writeFileAtomically: the file appears whole, replaces what was there (a
// symbolic link included, without touching the link's target), and a failure
// names the file and the reason and leaves no temporary file behind.
#include "core/atomic_file.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/failure.hpp"
#include "support/scratch_directory.hpp"

namespace tarnevo {
namespace {

using testing_support::ScratchDirectory;

using testing_support::namesIn;

TEST(WriteFileAtomically, WritesTheWholeContentUnderItsNameOnly)
{
    ScratchDirectory scratch;
    const std::string content(3'000'000, 'x');
    writeFileAtomically(scratch / "out.txt", content);
    EXPECT_EQ(scratch.read("out.txt"), content);
    EXPECT_EQ(namesIn(scratch.path()), std::vector<std::string>{"out.txt"});
}

TEST(WriteFileAtomically, ReplacesAnExistingFileAndGivesTheUsualMode)
{
    ScratchDirectory scratch;
    scratch.write("out.txt", "old and longer content");
    const mode_t previous = ::umask(022);
    writeFileAtomically(scratch / "out.txt", "new");
    ::umask(previous);
    EXPECT_EQ(scratch.read("out.txt"), "new");
    struct stat status {};
    ASSERT_EQ(::stat((scratch / "out.txt").c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0644u);
    EXPECT_EQ(namesIn(scratch.path()), std::vector<std::string>{"out.txt"});
}

TEST(WriteFileAtomically, ReplacesASymbolicLinkInsteadOfFollowingIt)
{
    ScratchDirectory scratch;
    scratch.write("target.txt", "the link's target");
    std::filesystem::create_symlink("target.txt", scratch / "out.txt");
    writeFileAtomically(scratch / "out.txt", "new file");
    EXPECT_FALSE(std::filesystem::is_symlink(scratch / "out.txt"));
    EXPECT_EQ(scratch.read("out.txt"), "new file");
    EXPECT_EQ(scratch.read("target.txt"), "the link's target");
}

void expectFailureNaming(const std::filesystem::path& file, const std::string& reason)
{
    try {
        writeFileAtomically(file, "content");
        FAIL() << "no Failure writing " << file;
    } catch (const Failure& failure) {
        EXPECT_EQ(std::string(failure.what()), "Cannot write " + file.string() + ": " + reason);
        EXPECT_EQ(failure.status(), runFailedStatus);
    }
}

TEST(WriteFileAtomically, AFolderThatIsAFileIsAFailureNamingTheFile)
{
    ScratchDirectory scratch;
    scratch.write("plain", "not a folder");
    expectFailureNaming(scratch / "plain" / "out.txt", "Not a directory");
    EXPECT_EQ(namesIn(scratch.path()), std::vector<std::string>{"plain"});
}

TEST(WriteFileAtomically, ANameTakenByAFolderFailsAtTheRenameAndLeavesNoTemporary)
{
    ScratchDirectory scratch;
    std::filesystem::create_directory(scratch / "out.txt");
    expectFailureNaming(scratch / "out.txt", "Is a directory");
    EXPECT_EQ(namesIn(scratch.path()), std::vector<std::string>{"out.txt"});
    EXPECT_TRUE(std::filesystem::is_directory(scratch / "out.txt"));
}

// A write cut short by the file-size limit (which binds root too), in a child
// process so the limit stays there: the Failure says so, no temporary remains,
// and the file already at the name is untouched.
TEST(WriteFileAtomically, AFailedWriteLeavesNoTemporaryAndTheOldFile)
{
    ScratchDirectory scratch;
    scratch.write("out.txt", "old");
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{1000, 1000};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        try {
            writeFileAtomically(scratch / "out.txt", std::string(100'000, 'y'));
        } catch (const Failure& failure) {
            const std::string expected =
                "Cannot write " + (scratch / "out.txt").string() + ": File too large";
            ::_exit(std::string(failure.what()) == expected ? 0 : 2);
        }
        ::_exit(1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: no Failure, 2: another message";
    EXPECT_EQ(namesIn(scratch.path()), std::vector<std::string>{"out.txt"});
    EXPECT_EQ(scratch.read("out.txt"), "old");
}

}  // namespace
}  // namespace tarnevo
