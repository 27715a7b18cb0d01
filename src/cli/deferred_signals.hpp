// The signals that ask a run to stop (SIGINT, SIGTERM, SIGHUP), held back
// while a genome's folder or a table is written (core/stop_signals.hpp).
// Outside that time there is nothing of the run's own to clean up (a scan
// writes nothing), and they end the process as usual. Inside it, a signal
// waits until the writer looks between two files; it then unwinds, which
// removes the temporary folder, and the command ends with 128 + the signal's
// number. A signal the process ignores (nohup) stays ignored.
#pragma once

#include <filesystem>
#include <string>

#include "core/failure.hpp"
#include "core/stop_signals.hpp"

namespace tarnevo {

// A run given up for a signal; status() is 128 + signal().
class Interruption : public Failure {
public:
    Interruption(const std::string& message, int signal) : Failure(message, 128 + signal), signal_(signal) {}
    int signal() const noexcept { return signal_; }

private:
    int signal_;
};

// The command line's handlers: a stop signal outside a writing ends the
// process as it would without them. Called at the command line's start.
void installCommandLineSignalHandlers();

class DeferredSignals {
public:
    // Holds the signals back. In a run of several genomes at once it first
    // waits for the calling thread's genome's turn to write (cli/writing_turns.hpp).
    DeferredSignals();
    DeferredSignals(const DeferredSignals&) = delete;
    DeferredSignals& operator=(const DeferredSignals&) = delete;

    // Throws an Interruption naming what was being written when one of the
    // signals has arrived; takes it, so it is not acted on again.
    void stopIfInterrupted(const std::filesystem::path& writing) const;

private:
    // Installs the handlers when none are yet and waits for the turn, before the hold.
    struct Ready {
        Ready();
    } ready_;
    StopHold hold_;
};

// Makes a file-size limit (ulimit -f) a failed write (EFBIG) that the run
// reports and cleans up after, instead of a SIGXFSZ that ends it at once.
void reportFileSizeLimitAsWriteError();

}  // namespace tarnevo
