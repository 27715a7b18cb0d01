// Running another program of the field (aragorn, barrnap) as a child process:
// never through a shell, with an argument vector, standard input from
// /dev/null, both output streams caught through pipes with a bound, and the
// exit status checked. The program runs in a process group of its own, bounded
// in time and in what it writes; whatever way the run of it ends, the whole
// group (the children it started too) is killed and the program reaped. A program that cannot be found is not an error here:
// findProgram says so and the caller decides what the missing evidence means.
#pragma once

#include <atomic>
#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/owned_file.hpp"
#include "core/stop_cleanup.hpp"

namespace tarnevo {

// The executable a program name stands for: a name with a '/' as it is, a
// bare name looked up on PATH. Nothing when no executable regular file is there.
std::optional<std::filesystem::path> findProgram(const std::string& name);

struct ProgramOutput {
    std::string out;  // standard output, whole
    std::string err;  // standard error, at most its first errorLimit bytes
};

// How long a program may run before it is stopped, unless told otherwise
// (tarnevo run --tool-timeout): aragorn and barrnap take seconds on a
// chunk of a genome.
inline constexpr double defaultToolSeconds = 300;

// The bounds of one program's run beside the bound on its standard output.
struct ToolBounds {
    double seconds = defaultToolSeconds;  // from its start to its end
    // Standard error is kept up to errorLimit bytes and the rest read and
    // dropped; a program that writes this many in all is stopped.
    std::size_t errorBytes = std::size_t{64} << 20;
    // Once the program itself has ended, how long a child it left behind may
    // keep its output streams open before the group is stopped.
    double graceSeconds = 1;
    // When set, and once it holds true, the program is stopped at once: the
    // work it was run for is given up (the scan beside it failed).
    std::shared_ptr<const std::atomic<bool>> givenUp;
};

// Runs program with arguments (argument 0 is the program's own name as
// given), waits for it and returns what it wrote. Throws Failure, naming the
// program and why, when it cannot be started, writes more than outputLimit
// bytes on standard output or more than bounds.errorBytes on standard error,
// runs longer than bounds.seconds, leaves a child holding its output streams
// after it ended, is given up (bounds.givenUp), is killed by a signal, or exits with a status other than 0
// (the first line of its standard error is quoted).
ProgramOutput runProgram(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                         std::size_t outputLimit, std::size_t errorLimit = 4096, const ToolBounds& bounds = {});

// A regular file of the temporary folder (TMPDIR, or /tmp when it is not
// set), created empty with a unique name through a descriptor of the folder,
// never through a link, and removed when its owner goes (and by a stop
// signal meanwhile). A TMPDIR that is missing, not a folder or not writable
// is a Failure naming it and the reason.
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
    UniqueDescriptor folder_;
    std::string name_;
    std::filesystem::path path_;
    std::optional<FileRemovedAtStop> removedAtStop_;
};

}  // namespace tarnevo
