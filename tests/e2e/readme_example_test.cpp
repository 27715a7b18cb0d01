// The scripted dialogue of docs/dialogue.md, followed as written: the answers it shows
// are those of data/demo-answers.txt, and its commands, run by bash in a copy
// of the source folder's layout, end a whole session with the islands files it
// names.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "e2e/run_binary.hpp"
#include "support/scratch_directory.hpp"

namespace tarnevo {
namespace {

namespace fs = std::filesystem;

const fs::path source = TARNEVO_SOURCE_DIR;

std::string fileText(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The body of the first fenced block after the line of the document that starts with `marker`.
std::string blockAfter(const std::string& readme, const std::string& marker)
{
    const std::size_t at = readme.find("\n" + marker);
    if (at == std::string::npos) return "(no line starting with " + marker + ")";
    const std::size_t fence = readme.find("\n```", at);
    const std::size_t body = readme.find('\n', fence + 1) + 1;
    const std::size_t end = readme.find("\n```", body);
    if (fence == std::string::npos || end == std::string::npos) return "(no block after " + marker + ")";
    return readme.substr(body, end + 1 - body);
}

TEST(ReadmeDialogueExample, ShowsTheAnswersOfTheBundledFile)
{
    const std::string readme = fileText(source / "docs/dialogue.md");
    EXPECT_EQ(blockAfter(readme, "`data/demo-answers.txt` is such a file"),
              fileText(source / "data" / "demo-answers.txt"));
}

TEST(ReadmeDialogueExample, ItsCommandsRunAWholeSession)
{
    const std::string commands =
        blockAfter(fileText(source / "docs/dialogue.md"), "To run it from the source folder after `make`");
    ASSERT_NE(commands.find("build/tarnevo"), std::string::npos) << commands;
    // The source folder as the commands see it: the two data files and the built program.
    testing_support::ScratchDirectory folder;
    fs::create_directories(folder / "data");
    fs::create_directories(folder / "build");
    fs::copy_file(source / "data" / "sample-genome.txt", folder / "data" / "sample-genome.txt");
    fs::copy_file(source / "data" / "demo-answers.txt", folder / "data" / "demo-answers.txt");
    fs::create_symlink(fs::absolute(TARNEVO_BINARY), folder / "build" / "tarnevo");

    testing_support::ChildSetup setup;
    setup.arguments = {"-e", "-u", "-o", "pipefail", "-c", commands};
    const testing_support::BinaryRun run =
        testing_support::runBinary("/bin/bash", folder.path(), "", std::chrono::seconds(120), setup);
    ASSERT_TRUE(run.exited && run.exitStatus == 0) << run.describe() << "\n" << run.err;
    const fs::path session = folder / "my-session";
    EXPECT_NE(fileText(session / "transcript.txt").find("Refinement phase of Tarnevo completed"), std::string::npos);
    for (const char* name : {"Ab-first-Islands.txt", "Ab-refinement-Islands.txt"}) {
        EXPECT_TRUE(fs::is_regular_file(session / name)) << name;
        EXPECT_GT(fs::file_size(session / name), 0u) << name;
    }
}

}  // namespace
}  // namespace tarnevo
