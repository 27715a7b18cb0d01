// Runs the real tarnevo binary as a user would at the console: in a working
// directory of its own, with the answers piped to its standard input and both
// output streams captured. The child runs in a process group of its own; when
// it outlives the time limit, the whole group is killed and the result says so,
// so a hanging run fails its test instead of hanging the suite.
#pragma once

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

namespace tarnevo::testing_support {

struct BinaryRun {
    std::string out;         // everything written to standard output
    std::string err;         // everything written to standard error
    bool exited = false;     // ended by exit or return from main
    int exitStatus = -1;     // valid when exited
    bool signalled = false;  // ended by a signal (the kill after a time-out included)
    int signal = 0;          // valid when signalled
    bool timedOut = false;   // outlived the time limit and was killed

    // One line for test failure messages.
    std::string describe() const
    {
        if (timedOut) return "killed after the time limit";
        if (signalled) return "ended by signal " + std::to_string(signal) + " (" + strsignal(signal) + ")";
        if (exited) return "exited with status " + std::to_string(exitStatus);
        return "did not end";
    }
};

// How the child is set up beyond the defaults, and what the parent does while it runs.
struct ChildSetup {
    std::vector<std::string> arguments;  // after the binary's name
    // RLIMIT_FSIZE of the child, with SIGXFSZ ignored, so that a write past the
    // limit fails with EFBIG as a write to a full disk fails with ENOSPC.
    rlim_t fileSizeLimit = RLIM_INFINITY;
    // Whether SIGXFSZ is ignored with the limit; false leaves it at its default
    // action (ending the process), for a program that must ignore it itself.
    bool fileSizeSignalIgnored = true;
    bool changeUser = false;  // run as userId and groupId (the parent must be root)
    uid_t userId = 0;
    gid_t groupId = 0;
    int descriptor3 = -1;  // given to the child as its descriptor 3 (a pipe, say)
    int standardOutput = -1;  // given to the child as its standard output instead of the pipe (/dev/full, say)
    std::string signalAfter;  // once standard output holds this text, signal is sent to the child
    int signal = 0;
    // NAME=value entries set in the child's environment beside the parent's
    // (SOURCE_DATE_EPOCH, say).
    std::vector<std::string> environment;
};

namespace run_binary_detail {

// A pipe whose two ends are closed when it goes out of scope. Both ends are
// close-on-exec; the child's copies on 0, 1 and 2 are made with dup2, which
// clears that flag on the copy only.
class Pipe {
public:
    Pipe()
    {
        if (pipe2(ends_, O_CLOEXEC) != 0) throw std::system_error(errno, std::generic_category(), "pipe2");
    }
    ~Pipe()
    {
        closeRead();
        closeWrite();
    }
    Pipe(const Pipe&) = delete;
    Pipe& operator=(const Pipe&) = delete;

    int read() const { return ends_[0]; }
    int write() const { return ends_[1]; }
    void closeRead() { closeEnd(ends_[0]); }
    void closeWrite() { closeEnd(ends_[1]); }

private:
    static void closeEnd(int& fd)
    {
        if (fd >= 0) ::close(fd);
        fd = -1;
    }
    int ends_[2] = {-1, -1};
};

// Runs in the forked child, before exec: only async-signal-safe calls.
[[noreturn]] inline void becomeBinary(char* const* argv, char* const* envp, const char* directory, int in, int out,
                                      int err, const ChildSetup& setup)
{
    setpgid(0, 0);
    std::signal(SIGPIPE, SIG_DFL);  // the parent ignores it; an ignored signal would survive exec
    if (setup.standardOutput >= 0) out = setup.standardOutput;
    if (dup2(in, STDIN_FILENO) < 0 || dup2(out, STDOUT_FILENO) < 0 || dup2(err, STDERR_FILENO) < 0)
        _exit(126);
    if (setup.descriptor3 == 3) fcntl(3, F_SETFD, 0);  // dup2 onto itself would keep close-on-exec
    else if (setup.descriptor3 >= 0 && dup2(setup.descriptor3, 3) < 0) _exit(126);
    if (setup.fileSizeLimit != RLIM_INFINITY) {
        std::signal(SIGXFSZ, setup.fileSizeSignalIgnored ? SIG_IGN : SIG_DFL);  // SIG_IGN survives exec
        const rlimit limit{setup.fileSizeLimit, setup.fileSizeLimit};
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(126);
    }
    if (setup.changeUser && (setgroups(0, nullptr) != 0 || setgid(setup.groupId) != 0 || setuid(setup.userId) != 0))
        _exit(126);
    if (chdir(directory) != 0) _exit(126);
    execve(argv[0], argv, envp);
    _exit(127);
}

inline void setNonBlocking(int fd)
{
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
}

// Appends what can be read now to text; false once the writer has closed its end.
inline bool drain(int fd, std::string& text)
{
    char buffer[1 << 14];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got > 0) {
            text.append(buffer, static_cast<std::size_t>(got));
            continue;
        }
        if (got == 0) return false;
        return errno == EAGAIN || errno == EINTR;
    }
}

inline void recordEnd(int waitStatus, BinaryRun& run)
{
    if (WIFEXITED(waitStatus)) {
        run.exited = true;
        run.exitStatus = WEXITSTATUS(waitStatus);
    } else if (WIFSIGNALED(waitStatus)) {
        run.signalled = true;
        run.signal = WTERMSIG(waitStatus);
    }
}

}  // namespace run_binary_detail

// Runs binary with no arguments in directory, writes input to its standard
// input and then closes it (so a run that asks for more meets the end of its
// input), and collects both output streams until it ends or timeLimit passes.
inline BinaryRun runBinary(const std::filesystem::path& binary, const std::filesystem::path& directory,
                           const std::string& input, std::chrono::milliseconds timeLimit,
                           const ChildSetup& setup = {})
{
    using namespace run_binary_detail;
    using Clock = std::chrono::steady_clock;

    // A child that stops reading before it has taken all its answers must not
    // kill the test with SIGPIPE; the write then just fails with EPIPE.
    std::signal(SIGPIPE, SIG_IGN);

    Pipe in, out, err;
    std::vector<std::string> words = {binary.string()};
    words.insert(words.end(), setup.arguments.begin(), setup.arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    // The parent's environment, the names setup.environment sets left out, then those.
    std::vector<std::string> entries;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string_view text(*entry);
        const bool replaced = std::any_of(setup.environment.begin(), setup.environment.end(), [&](const std::string& set) {
            return text.substr(0, text.find('=') + 1) == std::string_view(set).substr(0, set.find('=') + 1);
        });
        if (!replaced) entries.emplace_back(text);
    }
    entries.insert(entries.end(), setup.environment.begin(), setup.environment.end());
    std::vector<char*> envp;
    for (std::string& entry : entries) envp.push_back(entry.data());
    envp.push_back(nullptr);
    const std::string directoryName = directory.string();
    const pid_t child = fork();
    if (child < 0) throw std::system_error(errno, std::generic_category(), "fork");
    if (child == 0) becomeBinary(argv.data(), envp.data(), directoryName.c_str(), in.read(), out.write(), err.write(), setup);

    setpgid(child, child);  // also here, so the group exists whichever runs first
    in.closeRead();
    out.closeWrite();
    err.closeWrite();
    setNonBlocking(in.write());
    setNonBlocking(out.read());
    setNonBlocking(err.read());

    BinaryRun run;
    const Clock::time_point deadline = Clock::now() + timeLimit;
    std::size_t written = 0;
    if (input.empty()) in.closeWrite();
    bool outOpen = true;
    bool errOpen = true;
    int waitStatus = 0;
    bool ended = false;
    bool signalSent = setup.signalAfter.empty();

    while (!ended) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) {
            kill(-child, SIGKILL);
            waitpid(child, &waitStatus, 0);
            run.timedOut = true;
            recordEnd(waitStatus, run);
            return run;
        }
        if (outOpen || errOpen || in.write() >= 0) {
            pollfd watched[3];
            nfds_t count = 0;
            if (outOpen) watched[count++] = {out.read(), POLLIN, 0};
            if (errOpen) watched[count++] = {err.read(), POLLIN, 0};
            if (in.write() >= 0) watched[count++] = {in.write(), POLLOUT, 0};
            poll(watched, count, static_cast<int>(std::min<long long>(left.count(), 100)));

            if (in.write() >= 0) {
                const ssize_t put = ::write(in.write(), input.data() + written, input.size() - written);
                if (put > 0) written += static_cast<std::size_t>(put);
                if (written == input.size() || (put < 0 && errno == EPIPE)) in.closeWrite();
            }
            if (outOpen) outOpen = drain(out.read(), run.out);
            if (errOpen) errOpen = drain(err.read(), run.err);
            if (!signalSent && run.out.find(setup.signalAfter) != std::string::npos) {
                kill(child, setup.signal);
                signalSent = true;
            }
        } else {
            // Both streams are closed; the child is ending or has ended.
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        const pid_t done = waitpid(child, &waitStatus, WNOHANG);
        if (done == child) ended = true;
    }
    // Whatever the child wrote just before it ended.
    if (outOpen) drain(out.read(), run.out);
    if (errOpen) drain(err.read(), run.err);
    recordEnd(waitStatus, run);
    return run;
}

#ifdef TARNEVO_BINARY
// `tarnevo run` with these arguments in directory, with nothing on its
// standard input, within timeLimit.
inline BinaryRun runTarnevoRun(const std::filesystem::path& directory, std::vector<std::string> arguments,
                               std::chrono::milliseconds timeLimit = std::chrono::seconds(120))
{
    arguments.insert(arguments.begin(), "run");
    ChildSetup setup;
    setup.arguments = std::move(arguments);
    return runBinary(TARNEVO_BINARY, directory, "", timeLimit, setup);
}
#endif

}  // namespace tarnevo::testing_support
