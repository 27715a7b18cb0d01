// The signals that ask a run to stop (SIGINT, SIGTERM, SIGHUP), held back
// while a genome's folder is written. Outside that time there is nothing of
// the run's own to clean up (a scan writes nothing), and they end the process
// as usual. Inside it, a signal waits until the writer looks between two
// files; it then unwinds, which removes the temporary folder, and the command
// ends with 128 + the signal's number. A signal the process ignores (nohup)
// stays ignored.
#pragma once

#include <signal.h>

#include <filesystem>
#include <string>

#include "core/failure.hpp"

namespace tarnevo {

// A run given up for a signal; status() is 128 + signal().
class Interruption : public Failure {
public:
    Interruption(const std::string& message, int signal) : Failure(message, 128 + signal), signal_(signal) {}
    int signal() const noexcept { return signal_; }

private:
    int signal_;
};

class DeferredSignals {
public:
    // Blocks the signals in the calling thread (the only one while files are written).
    DeferredSignals();
    // Restores the mask: a signal that came after the last look is then
    // delivered and acted on as usual.
    ~DeferredSignals();
    DeferredSignals(const DeferredSignals&) = delete;
    DeferredSignals& operator=(const DeferredSignals&) = delete;

    // Throws an Interruption naming what was being written when one of the
    // signals has arrived (and is not ignored); takes it, so it is not
    // delivered again.
    void stopIfInterrupted(const std::filesystem::path& writing) const;

private:
    sigset_t previous_{};
};

// Makes a file-size limit (ulimit -f) a failed write (EFBIG) that the run
// reports and cleans up after, instead of a SIGXFSZ that ends it at once.
void reportFileSizeLimitAsWriteError();

}  // namespace tarnevo
