// The signals that ask a program to stop (SIGINT, SIGTERM, SIGHUP), for both
// front ends. While no work of the program's own is under way there is nothing
// to clean up, and a stop signal ends the process at once. While a StopHold
// exists (in any thread: a scan, a folder being written) the signal is only
// noted; the work looks for it at its next safe point and unwinds, removing
// what it made, and the process then ends with the signal's conventional
// status, 128 + its number. A signal noted after the work's last look ends the
// process as the last hold goes.
#pragma once

namespace tarnevo {

// How the process ends for a stop signal outside any hold.
enum class IdleStop {
    exitWithStatus,  // exits with 128 + the signal's number (the dialogue)
    asUsual,         // is ended by the signal itself, as without handlers (the command line)
};

// Whether a signal the process was started ignoring (nohup) gets a handler.
enum class IgnoredSignals { handled, keptIgnored };

// Installs the handlers. Called once, before any hold; later calls change nothing.
void installStopSignalHandlers(IdleStop idle, IgnoredSignals ignored);

// While one exists, a stop signal is noted and not acted on at once. When the
// last one goes with a signal still noted, the process ends as installed.
class StopHold {
public:
    StopHold();
    ~StopHold();
    StopHold(const StopHold&) = delete;
    StopHold& operator=(const StopHold&) = delete;
};

// The noted stop signal's number, or 0.
int notedStopSignal() noexcept;

// The noted signal's number, or 0; the signal is taken: the work that takes it
// ends the process itself, and the last hold's end does not act on it again.
int takeNotedStopSignal() noexcept;

}  // namespace tarnevo
