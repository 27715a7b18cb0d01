#include "evidence/child_process.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "core/failure.hpp"
#include "support/scratch_directory.hpp"

namespace tarnevo {
namespace {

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
    EXPECT_FALSE(findProgram(scratch.path().string() + "/").has_value());
}

TEST(RunProgram, PassesArgumentsAsTheyAreWithoutAShell)
{
    // A shell would expand $HOME and split on the blank; the program gets them as given.
    const ProgramOutput output = runProgram(*findProgram("printf"), {"printf", "%s|", "$HOME", "a b", ";"}, 1000);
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
        std::ifstream in(path);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(text, ">r\nACGT\n");
        EXPECT_EQ(runProgram(*findProgram("cat"), {"cat", path.string()}, 100).out, ">r\nACGT\n");
    }
    EXPECT_FALSE(std::filesystem::exists(path));
}

TEST(TemporaryFolder, IsPrivateAndGoesWithItsOwnerAndWhatAProgramMadeInIt)
{
    std::filesystem::path path;
    {
        const TemporaryFolder folder;
        path = folder.path();
        EXPECT_TRUE(std::filesystem::is_directory(path));
        EXPECT_EQ(std::filesystem::status(path).permissions() & std::filesystem::perms::all,
                  std::filesystem::perms::owner_all);
        runProgram(*findProgram("touch"), {"touch", (path / "made").string()}, 100);
        EXPECT_TRUE(std::filesystem::exists(path / "made"));
    }
    EXPECT_FALSE(std::filesystem::exists(path));
}

}  // namespace
}  // namespace tarnevo
