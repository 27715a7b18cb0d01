// The validators some tests hand a written file to (bedtools, gt, xmllint,
// chromium): found on PATH and run with their output caught in files. A missing
// tool fails the test, unless TARNEVO_ALLOW_MISSING_TOOLS=1 is set, when the test
// is skipped with a message saying which tool was missing.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace tarnevo::testing_support {

inline std::string findTool(const std::string& name)
{
    const char* path = std::getenv("PATH");
    std::istringstream folders(path ? path : "");
    for (std::string folder; std::getline(folders, folder, ':');) {
        const std::filesystem::path candidate = std::filesystem::path(folder.empty() ? "." : folder) / name;
        if (::access(candidate.c_str(), X_OK) == 0) return candidate.string();
    }
    return {};
}

inline bool missingToolsAllowed()
{
    const char* allowed = std::getenv("TARNEVO_ALLOW_MISSING_TOOLS");
    return allowed != nullptr && std::string(allowed) == "1";
}

// Use at the start of a test body: fails, or skips when allowed, when the tool is missing.
#define TARNEVO_REQUIRE_TOOL(name)                                                                           \
    do {                                                                                                     \
        if (::tarnevo::testing_support::findTool(name).empty()) {                                            \
            if (::tarnevo::testing_support::missingToolsAllowed())                                           \
                GTEST_SKIP() << "skipped: " << (name) << " is not on PATH (TARNEVO_ALLOW_MISSING_TOOLS=1)";  \
            FAIL() << (name) << " is not on PATH; install it, or set TARNEVO_ALLOW_MISSING_TOOLS=1 to skip"; \
        }                                                                                                    \
    } while (false)

struct ToolRun {
    int status = -1;  // exit status, or -1 when the tool did not exit normally
    std::string out;
    std::string err;
};

inline std::string readWhole(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Runs arguments[0] (searched on PATH) with standard input from /dev/null and
// its two output streams into files of folder, and waits for it.
inline ToolRun runTool(const std::vector<std::string>& arguments, const std::filesystem::path& folder)
{
    const std::filesystem::path outFile = folder / "tool.out";
    const std::filesystem::path errFile = folder / "tool.err";
    const pid_t child = ::fork();
    if (child == 0) {
        const int in = ::open("/dev/null", O_RDONLY);
        const int out = ::open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = ::open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (in < 0 || out < 0 || err < 0) ::_exit(126);
        ::dup2(in, 0);
        ::dup2(out, 1);
        ::dup2(err, 2);
        std::vector<char*> argv;
        for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        ::execvp(argv[0], argv.data());
        ::_exit(127);
    }
    ToolRun run;
    int status = 0;
    if (child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status))
        run.status = WEXITSTATUS(status);
    run.out = readWhole(outFile);
    run.err = readWhole(errFile);
    return run;
}

}  // namespace tarnevo::testing_support
