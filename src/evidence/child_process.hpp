// Running another program of the field (aragorn, barrnap) as a child process:
// never through a shell, with an argument vector, standard input from
// /dev/null, both output streams caught through pipes with a bound, and the
// exit status checked. A program that cannot be found is not an error here:
// findProgram says so and the caller decides what the missing evidence means.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace tarnevo {

// The executable a program name stands for: a name with a '/' as it is, a
// bare name looked up on PATH. Nothing when no executable regular file is there.
std::optional<std::filesystem::path> findProgram(const std::string& name);

struct ProgramOutput {
    std::string out;  // standard output, whole
    std::string err;  // standard error, at most its first errorLimit bytes
};

// Runs program with arguments (argument 0 is the program's own name as
// given), waits for it and returns what it wrote. Throws Failure, naming the
// program, when it cannot be started, writes more than outputLimit bytes on
// standard output (it is then killed), is killed by a signal, or exits with a
// status other than 0 (the first line of its standard error is quoted).
ProgramOutput runProgram(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                         std::size_t outputLimit, std::size_t errorLimit = 4096);

// A regular file of the system's temporary folder, created empty with a
// unique name and removed when its owner goes.
class TemporaryFile {
public:
    explicit TemporaryFile(const std::string& suffix);
    ~TemporaryFile();
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    const std::filesystem::path& path() const { return path_; }
    // Replaces the file's content; a Failure when it cannot be written whole.
    void write(const std::string& content) const;

private:
    std::filesystem::path path_;
};

// A folder of the system's temporary folder, created empty (mode 0700) with a
// unique name and removed with what it holds when its owner goes: for
// programs that create a file themselves, as prodigal its training file.
class TemporaryFolder {
public:
    TemporaryFolder();
    ~TemporaryFolder();
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

}  // namespace tarnevo
