/*
 * Runs a program under limits and makes the temporary files handed to such programs. runProgram
 * joins two pipes to a child started by posix_spawn, and OutputReader drains them until the child
 * is done or has passed a limit. The child stays unreaped during the reading, so the kill of its
 * process group comes before waitpid, and only then is its exit status judged. Bad outcomes leave
 * as a Failure, and the output read so far goes with them. TemporaryFile works through a
 * descriptor of its folder, so creating, writing and removing all happen in the same place.
 */
#include "evidence/child_process.hpp"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <sstream>
#include <thread>

#include "core/failure.hpp"
#include "core/owned_file.hpp"

extern char** environ;

namespace tarnevo {
namespace {

bool isExecutableFile(const std::filesystem::path& path)
{
    // A folder can pass the X_OK test as well, so the regular file test is needed. stat follows
    // links, so a link to an executable counts.
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

std::string firstLine(const std::string& text)
{
    // Without a newline find gives npos, and substr then takes the whole text. The cut below
    // counts bytes: a line of 250 comes back as 200 and three dots.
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
    // The close-on-exec flag is set as the pipe is made, so a program started by another thread at
    // that moment cannot inherit a write end and hold the stream open. The copies dup2 makes in
    // the child do not carry the flag.
    if (::pipe2(ends, O_CLOEXEC) != 0)
        throw Failure("cannot start " + program + ": " + systemReason(errno));
    return {UniqueDescriptor(ends[0]), UniqueDescriptor(ends[1])};
}

void checkSpawnCall(int result, const std::string& program)
{
    // The posix_spawn family returns its error number and does not set errno, so the result itself
    // is what gets explained.
    if (result != 0) throw Failure("cannot start " + program + ": " + systemReason(result));
}

// The file actions and attributes of posix_spawn, released when done: standard
// input from /dev/null, the two pipes as standard output and error, a process
// group of its own and the signals unblocked and at their defaults.
class SpawnSetup {
public:
    SpawnSetup(const std::string& program, int outFd, int errFd)
    {
        checkSpawnCall(::posix_spawn_file_actions_init(&actions_), program);
        actionsMade_ = true;
        checkSpawnCall(::posix_spawnattr_init(&attributes_), program);
        attributesMade_ = true;
        // The file actions run in the child in the order added here. Reading /dev/null gives end
        // of file at once, so a program that asks for input does not wait for it.
        checkSpawnCall(::posix_spawn_file_actions_addopen(&actions_, 0, "/dev/null", O_RDONLY, 0), program);
        checkSpawnCall(::posix_spawn_file_actions_adddup2(&actions_, outFd, 1), program);
        checkSpawnCall(::posix_spawn_file_actions_adddup2(&actions_, errFd, 2), program);
        // Group 0 means a new group numbered as the child's own pid, which is what lets runProgram
        // kill the group with -child.
        checkSpawnCall(::posix_spawnattr_setpgroup(&attributes_, 0), program);
        sigset_t none;
        sigemptyset(&none);
        // A signal mask survives exec: without the empty one the program would start with whatever
        // the calling thread has blocked.
        checkSpawnCall(::posix_spawnattr_setsigmask(&attributes_, &none), program);
        sigset_t stops;
        sigemptyset(&stops);
        // Ignored signals stay ignored across exec, unlike handled ones, so these are put back to
        // their defaults by name.
        for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGPIPE, SIGXFSZ}) sigaddset(&stops, signal);
        checkSpawnCall(::posix_spawnattr_setsigdefault(&attributes_, &stops), program);
        // posix_spawn heeds the group, the mask and the defaults set above only when their flags
        // are given.
        checkSpawnCall(::posix_spawnattr_setflags(&attributes_, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK |
                                                                    POSIX_SPAWN_SETSIGDEF),
                       program);
    }
    ~SpawnSetup()
    {
        if (actionsMade_) ::posix_spawn_file_actions_destroy(&actions_);
        if (attributesMade_) ::posix_spawnattr_destroy(&attributes_);
    }
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;
    const posix_spawn_file_actions_t* actions() const { return &actions_; }
    const posix_spawnattr_t* attributes() const { return &attributes_; }

private:
    posix_spawn_file_actions_t actions_;
    posix_spawnattr_t attributes_;
    bool actionsMade_ = false;
    bool attributesMade_ = false;
};

using Clock = std::chrono::steady_clock;

Clock::time_point after(Clock::time_point from, double seconds)
{
    return from + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
}

int millisecondsUntil(Clock::time_point when)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(when - Clock::now()).count();
    // The cast drops part milliseconds, so one is added: with 0.4 ms left the wait is 1, not a 0
    // that would make poll spin. A time already past gives 0. The upper bound keeps the value
    // within int, and the caller's loop works out the wait afresh each round.
    return static_cast<int>(std::clamp<long long>(left + 1, 0, 1000000));
}

// While the program has not ended, poll wakes at least this often to see whether it has.
constexpr int endCheckMilliseconds = 20;

std::string secondsText(double seconds)
{
    char text[32];
    std::snprintf(text, sizeof text, "%g", seconds);
    return text;
}

// Reads both pipes of a running child until both end, the child ends and
// its grace runs out, or a bound is passed. Returns why the child must be
// stopped, or nothing when it ran within its bounds.
class OutputReader {
public:
    OutputReader(pid_t child, std::size_t outputLimit, std::size_t errorLimit, const ToolBounds& bounds)
        : child_(child), outputLimit_(outputLimit), errorLimit_(errorLimit), bounds_(bounds)
    {
    }

    std::optional<std::string> read(int outFd, int errFd, ProgramOutput& output)
    {
        // The time starts here, just after the spawn. Once the child has ended, this deadline no
        // longer counts and graceEnd_ takes its place.
        const Clock::time_point deadline = after(Clock::now(), bounds_.seconds);
        // Both streams are watched together: a child blocked on a full error pipe would never
        // finish its standard output if the two were read in turn.
        pollfd fds[2] = {{outFd, POLLIN, 0}, {errFd, POLLIN, 0}};
        int open = 2;
        // Until both streams end and the program too: one that closes them and
        // goes on running is waited for within its time.
        while (open > 0 || !ended_) {
            // The end is noted once, so the grace is not renewed each round. Output still in the
            // pipes is read after it.
            if (!ended_ && hasEnded()) {
                graceEnd_ = after(Clock::now(), bounds_.graceSeconds);
                // Both streams had closed before the child ended. Without the break, poll would
                // sleep through the whole grace with nothing to read.
                if (open == 0) break;
            }
            // Seen within about endCheckMilliseconds while the child runs, as the wait below is no
            // longer than that.
            if (bounds_.givenUp && bounds_.givenUp->load()) return "was given up with the work it ran for";
            if (ended_ && Clock::now() >= graceEnd_) return "ended but left a process holding its output";
            if (!ended_ && Clock::now() >= deadline) return "did not finish within " + secondsText(bounds_.seconds) + " s";
            const int wait = ended_ ? millisecondsUntil(graceEnd_)
                                    : std::min(endCheckMilliseconds, millisecondsUntil(deadline));
            const int ready = ::poll(fds, 2, wait);
            if (ready < 0) {
                if (errno == EINTR) continue;
                return "its output could not be read: " + systemReason(errno);
            }
            for (int i = 0; i < 2 && ready > 0; ++i) {
                // Any event leads to a read, not POLLIN alone: a closed pipe may report only
                // POLLHUP, and the read returning 0 is what tells its end.
                if (fds[i].fd < 0 || fds[i].revents == 0) continue;
                const ssize_t got = ::read(fds[i].fd, buffer_, sizeof buffer_);
                if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
                if (got < 0) return "its output could not be read: " + systemReason(errno);
                if (got == 0) {
                    // poll passes over a negative descriptor. Left in place, the closed pipe would
                    // report its hang-up at once in each round and the loop would spin.
                    fds[i].fd = -1;
                    --open;
                    continue;
                }
                if (auto passed = take(i == 0, static_cast<std::size_t>(got), output)) return passed;
            }
        }
        return std::nullopt;
    }

private:
    // Keeps what came on one stream; says which bound it passed, if any.
    std::optional<std::string> take(bool standardOutput, std::size_t got, ProgramOutput& output)
    {
        if (standardOutput) {
            // One byte beyond the limit is kept as proof that it was passed. With a limit of 10
            // and 8 bytes held, a read of 5 adds 3, and 11 > 10 stops the child; exactly 10 bytes
            // are accepted. The inner min keeps the unsigned subtraction from wrapping.
            output.out.append(buffer_, std::min(got, outputLimit_ + 1 - std::min(outputLimit_ + 1, output.out.size())));
            if (output.out.size() > outputLimit_)
                return "wrote more than " + std::to_string(outputLimit_) + " bytes on standard output";
            return std::nullopt;
        }
        // What does not fit is dropped but still counted below. With a limit of 4096 and 4000
        // bytes held, a read of 500 keeps 96 and adds 500 to errorBytes_.
        output.err.append(buffer_, std::min(got, errorLimit_ - std::min(errorLimit_, output.err.size())));
        errorBytes_ += got;
        if (errorBytes_ > bounds_.errorBytes)
            return "wrote more than " + std::to_string(bounds_.errorBytes) + " bytes on standard error";
        return std::nullopt;
    }

    // Whether the child has ended, without reaping it: its process group
    // stays valid for the kill that follows.
    bool hasEnded()
    {
        // With WNOHANG, waitid also returns 0 when the child is still running, and si_pid then
        // stays 0. WNOWAIT leaves the child to be reaped by runProgram.
        siginfo_t info{};
        if (::waitid(P_PID, static_cast<id_t>(child_), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid != 0)
            ended_ = true;
        return ended_;
    }

    pid_t child_;
    std::size_t outputLimit_;
    std::size_t errorLimit_;
    // A reference, so the bounds must outlive the reader; runProgram uses the reader within one
    // statement.
    const ToolBounds& bounds_;
    std::size_t errorBytes_ = 0;
    bool ended_ = false;
    // Has a meaning only once ended_ is true.
    Clock::time_point graceEnd_{};
    char buffer_[65536];
};

}  // namespace

std::optional<std::filesystem::path> findProgram(const std::string& name)
{
    if (name.empty()) return std::nullopt;
    // A name with a slash is tried as it stands, relative to the current folder if not absolute,
    // and PATH is not searched when it fails.
    if (name.find('/') != std::string::npos) {
        if (isExecutableFile(name)) return std::filesystem::path(name);
        return std::nullopt;
    }
    const char* path = std::getenv("PATH");
    std::istringstream folders(path ? path : "/usr/local/bin:/usr/bin:/bin");
    for (std::string folder; std::getline(folders, folder, ':');) {
        // An empty entry of PATH means the current folder: "/usr/bin::/bin" is searched as
        // /usr/bin, ".", /bin. The first executable found wins.
        const std::filesystem::path candidate = std::filesystem::path(folder.empty() ? "." : folder) / name;
        if (isExecutableFile(candidate)) return candidate;
    }
    return std::nullopt;
}

ProgramOutput runProgram(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                         std::size_t outputLimit, std::size_t errorLimit, const ToolBounds& bounds)
{
    const std::string name = program.filename().string();
    Pipe out = makePipe(name);
    Pipe err = makePipe(name);
    const SpawnSetup setup(program.string(), out.write.get(), err.write.get());

    std::vector<char*> argv;
    // The pointers borrow the strings of arguments, which outlive the spawn. posix_spawn asks for
    // char* but does not change the text, hence the cast.
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    pid_t child = 0;
    std::optional<GroupKilledAtStop> killedAtStop;
    {
        const EnteringAtStop entering;  // started and entered for a stop, or neither
        const int started =
            ::posix_spawn(&child, program.c_str(), setup.actions(), setup.attributes(), argv.data(), environ);
        if (started != 0) throw Failure("cannot start " + program.string() + ": " + systemReason(started));
        killedAtStop.emplace(child);
    }
    // The child has its own copies by now. While this process held a write end, the reader could
    // never see end of file.
    out.write.reset();
    err.write.reset();

    ProgramOutput output;
    const std::optional<std::string> stopped =
        OutputReader(child, outputLimit, errorLimit, bounds).read(out.read.get(), err.read.get(), output);
    // The whole group goes, whatever became of the program: what it started
    // and left behind too. The group's leader is not reaped yet, so the
    // group is still this program's.
    ::kill(-child, SIGKILL);
    out.read.reset();
    err.read.reset();
    int status = 0;
    while (::waitpid(child, &status, 0) < 0)
        if (errno != EINTR) throw Failure(program.string() + ": cannot wait for it: " + systemReason(errno));
    killedAtStop.reset();
    // Asked before the status, because a child stopped here was killed by the SIGKILL above and
    // would otherwise be reported as killed by signal 9. A child that had already ended keeps its
    // own status despite that kill.
    if (stopped) throw Failure(program.string() + " " + *stopped + "; it was stopped");
    if (WIFSIGNALED(status))
        throw Failure(program.string() + " was killed by signal " + std::to_string(WTERMSIG(status)));
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw Failure(program.string() + " failed with exit status " + std::to_string(WEXITSTATUS(status)) +
                      (output.err.empty() ? std::string() : ": " + firstLine(output.err)));
    return output;
}

namespace {

// The temporary folder as the user named it: TMPDIR, or /tmp when it is not set.
std::string temporaryFolderName()
{
    const char* named = std::getenv("TMPDIR");
    // An empty TMPDIR counts as not set.
    return named && *named ? named : "/tmp";
}

std::string temporaryFolderProblem(const std::string& folder, int errorNumber)
{
    const char* named = std::getenv("TMPDIR");
    return "cannot make a temporary file in " + (named && *named ? "TMPDIR " : std::string()) + folder + ": " +
           systemReason(errorNumber);
}

// A name no other run of tarnevo and no other file of this one has: the
// process, a count and a few random letters.
std::string temporaryName(const std::string& suffix, unsigned attempt)
{
    // Shared by all threads, so no two names of this process carry the same count. The generator
    // below is one per thread and needs no lock.
    static std::atomic<unsigned> made{0};
    thread_local std::mt19937 random(static_cast<std::uint32_t>(
        static_cast<std::size_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
        std::hash<std::thread::id>{}(std::this_thread::get_id())));
    static constexpr char letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::string name = "tarnevo-" + std::to_string(::getpid()) + "-" + std::to_string(made++) + "-";
    // The size of letters includes the closing zero byte, so one is taken off to leave the 36
    // characters.
    for (int i = 0; i < 6; ++i) name += letters[(random() + attempt) % (sizeof letters - 1)];
    return name + suffix;
}

}  // namespace

TemporaryFile::TemporaryFile(const std::string& suffix)
{
    const std::string folder = temporaryFolderName();
    // Held for the life of the object: writing and removing still reach this folder if its path is
    // renamed or replaced.
    const int opened = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (opened < 0) throw Failure(temporaryFolderProblem(folder, errno));
    folder_ = UniqueDescriptor(opened);
    // Only a name already taken leads to another try; any other error would come back for each
    // name and is thrown at once.
    for (unsigned attempt = 0; attempt < 100; ++attempt) {
        std::string name = temporaryName(suffix, attempt);
        const EnteringAtStop entering;  // created and entered for a stop, or neither
        // O_EXCL with O_CREAT refuses a name that exists, even as a dangling link, and mode 0600
        // keeps the file to its owner. The descriptor is not kept, as write opens the file again
        // by name.
        const int created =
            ::openat(folder_.get(), name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (created < 0 && errno == EEXIST) continue;
        if (created < 0) throw Failure(temporaryFolderProblem(folder, errno));
        ::close(created);
        name_ = std::move(name);
        // Built from name_, since name has just been moved from.
        path_ = std::filesystem::path(folder) / name_;
        removedAtStop_.emplace(path_.string());
        return;
    }
    throw Failure(temporaryFolderProblem(folder, EEXIST));
}

TemporaryFile::~TemporaryFile()
{
    ::unlinkat(folder_.get(), name_.c_str(), 0);
}

void TemporaryFile::write(const std::string& content) const
{
    // Without O_CREAT, a file that has been removed meanwhile is an error and is not made anew.
    UniqueDescriptor file(::openat(folder_.get(), name_.c_str(), O_WRONLY | O_TRUNC | O_NOFOLLOW | O_CLOEXEC));
    int error = file ? writeAll(file.get(), content) : errno;
    // Some file systems report a failed write only at close, so its result counts too, unless an
    // earlier error is already there to report.
    if (error == 0) error = file.close();
    if (error != 0) throw Failure(cannotWriteMessage(path_, error));
}

}  // namespace tarnevo
