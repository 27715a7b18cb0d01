#include "evidence/child_process.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "core/failure.hpp"
#include "core/owned_file.hpp"

extern char** environ;

namespace tarnevo {
namespace {

bool isExecutableFile(const std::filesystem::path& path)
{
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

std::string firstLine(const std::string& text)
{
    const std::string line = text.substr(0, text.find('\n'));
    return line.size() > 200 ? line.substr(0, 200) + "..." : line;
}

struct Pipe {
    UniqueDescriptor read;
    UniqueDescriptor write;
};

Pipe makePipe(const std::string& program)
{
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0)
        throw Failure("cannot start " + program + ": " + systemReason(errno));
    return {UniqueDescriptor(ends[0]), UniqueDescriptor(ends[1])};
}

// The file actions and attributes of posix_spawn, released when done.
class SpawnActions {
public:
    SpawnActions() { ::posix_spawn_file_actions_init(&actions_); }
    ~SpawnActions() { ::posix_spawn_file_actions_destroy(&actions_); }
    SpawnActions(const SpawnActions&) = delete;
    SpawnActions& operator=(const SpawnActions&) = delete;
    posix_spawn_file_actions_t* get() { return &actions_; }

private:
    posix_spawn_file_actions_t actions_;
};

// Reads both pipes until both end. Returns false as soon as standard output
// passes outputLimit.
bool drain(int outFd, int errFd, std::size_t outputLimit, std::size_t errorLimit, ProgramOutput& output)
{
    pollfd fds[2] = {{outFd, POLLIN, 0}, {errFd, POLLIN, 0}};
    char buffer[65536];
    int open = 2;
    while (open > 0) {
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || fds[i].revents == 0) continue;
            const ssize_t got = ::read(fds[i].fd, buffer, sizeof buffer);
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) {
                fds[i].fd = -1;
                --open;
                continue;
            }
            std::string& text = i == 0 ? output.out : output.err;
            const std::size_t limit = i == 0 ? outputLimit + 1 : errorLimit;
            text.append(buffer, std::min(static_cast<std::size_t>(got), limit - std::min(limit, text.size())));
            if (i == 0 && text.size() > outputLimit) return false;
        }
    }
    return true;
}

}  // namespace

std::optional<std::filesystem::path> findProgram(const std::string& name)
{
    if (name.empty()) return std::nullopt;
    if (name.find('/') != std::string::npos) {
        if (isExecutableFile(name)) return std::filesystem::path(name);
        return std::nullopt;
    }
    const char* path = std::getenv("PATH");
    std::istringstream folders(path ? path : "/usr/local/bin:/usr/bin:/bin");
    for (std::string folder; std::getline(folders, folder, ':');) {
        const std::filesystem::path candidate = std::filesystem::path(folder.empty() ? "." : folder) / name;
        if (isExecutableFile(candidate)) return candidate;
    }
    return std::nullopt;
}

ProgramOutput runProgram(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                         std::size_t outputLimit, std::size_t errorLimit)
{
    const std::string name = program.filename().string();
    Pipe out = makePipe(name);
    Pipe err = makePipe(name);
    SpawnActions actions;
    ::posix_spawn_file_actions_addopen(actions.get(), 0, "/dev/null", O_RDONLY, 0);
    ::posix_spawn_file_actions_adddup2(actions.get(), out.write.get(), 1);
    ::posix_spawn_file_actions_adddup2(actions.get(), err.write.get(), 2);

    std::vector<char*> argv;
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    pid_t child = 0;
    const int started = ::posix_spawn(&child, program.c_str(), actions.get(), nullptr, argv.data(), environ);
    if (started != 0) throw Failure("cannot start " + program.string() + ": " + systemReason(started));
    out.write.reset();
    err.write.reset();

    ProgramOutput output;
    const bool whole = drain(out.read.get(), err.read.get(), outputLimit, errorLimit, output);
    if (!whole) ::kill(child, SIGKILL);
    out.read.reset();
    err.read.reset();
    int status = 0;
    while (::waitpid(child, &status, 0) < 0)
        if (errno != EINTR) throw Failure(program.string() + ": cannot wait for it: " + systemReason(errno));
    if (!whole)
        throw Failure(program.string() + " wrote more than " + std::to_string(outputLimit) +
                      " bytes on standard output; it was stopped");
    if (WIFSIGNALED(status))
        throw Failure(program.string() + " was killed by signal " + std::to_string(WTERMSIG(status)));
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw Failure(program.string() + " failed with exit status " + std::to_string(WEXITSTATUS(status)) +
                      (output.err.empty() ? std::string() : ": " + firstLine(output.err)));
    return output;
}

TemporaryFile::TemporaryFile(const std::string& suffix)
{
    std::string pattern = (std::filesystem::temp_directory_path() / ("tarnevo-XXXXXX" + suffix)).string();
    const int descriptor = ::mkstemps(pattern.data(), static_cast<int>(suffix.size()));
    if (descriptor < 0)
        throw Failure("cannot create a temporary file in " + std::filesystem::temp_directory_path().string() +
                      ": " + systemReason(errno));
    ::close(descriptor);
    path_ = pattern;
}

TemporaryFile::~TemporaryFile() { ::unlink(path_.c_str()); }

void TemporaryFile::write(const std::string& content) const
{
    UniqueDescriptor file(::open(path_.c_str(), O_WRONLY | O_TRUNC | O_NOFOLLOW | O_CLOEXEC));
    int error = file ? writeAll(file.get(), content) : errno;
    if (error == 0) error = file.close();
    if (error != 0) throw Failure(cannotWriteMessage(path_, error));
}

TemporaryFolder::TemporaryFolder()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "tarnevo-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr)
        throw Failure("cannot create a temporary folder in " + std::filesystem::temp_directory_path().string() +
                      ": " + systemReason(errno));
    path_ = pattern;
}

TemporaryFolder::~TemporaryFolder()
{
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

}  // namespace tarnevo
