// What a stop signal must not leave behind: the process groups of the child
// tools running at that moment (a tool runs in a group of its own, so the
// terminal's Ctrl-C does not reach it, and a signal to tarnevo alone would
// leave it running under init) and the temporary files of the run. Each is
// entered here for as long as it lives; the stop signals' handler (and a run
// that ends itself for a signal) kills and removes what is entered.
#pragma once

#include <signal.h>
#include <sys/types.h>

#include <string>

namespace tarnevo {

// A running child's process group, killed with SIGKILL if the process is
// stopped by a signal while the entry lives.
class GroupKilledAtStop {
public:
    explicit GroupKilledAtStop(pid_t group) noexcept;
    ~GroupKilledAtStop();
    GroupKilledAtStop(const GroupKilledAtStop&) = delete;
    GroupKilledAtStop& operator=(const GroupKilledAtStop&) = delete;

private:
    int slot_;
};

// A file (its path as the process reaches it) removed if the process is
// stopped by a signal while the entry lives.
class FileRemovedAtStop {
public:
    explicit FileRemovedAtStop(const std::string& path) noexcept;
    ~FileRemovedAtStop();
    FileRemovedAtStop(const FileRemovedAtStop&) = delete;
    FileRemovedAtStop& operator=(const FileRemovedAtStop&) = delete;

private:
    int slot_;
};

// Held while a child or a file is made and entered above: the stop signals
// are held back on the making thread, and a stop handled on another thread
// waits until the entry is made, so that nothing is made and missed.
class EnteringAtStop {
public:
    EnteringAtStop() noexcept;
    ~EnteringAtStop();
    EnteringAtStop(const EnteringAtStop&) = delete;
    EnteringAtStop& operator=(const EnteringAtStop&) = delete;

private:
    sigset_t previous_;
};

// Kills every entered group and removes every entered file. Async-signal-safe:
// called from the stop signals' handler, and before a run ends itself.
void cleanUpForStop() noexcept;

}  // namespace tarnevo
