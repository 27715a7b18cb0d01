/*
 * Turns stop signals into exceptions at points the writer chooses: constructing a DeferredSignals
 * prepares handlers and turn, and stopIfInterrupted then polls for a noted signal.
 */
#include "cli/deferred_signals.hpp"

#include <string.h>

#include <csignal>

#include "cli/writing_turns.hpp"
#include "core/owned_file.hpp"

namespace tarnevo {

void installCommandLineSignalHandlers()
{
    installStopSignalHandlers(IdleStop::asUsual, IgnoredSignals::keptIgnored);
}

DeferredSignals::Ready::Ready()
{
    installCommandLineSignalHandlers();  // the first call installs them
    takeWritingTurn();
}

// Members initialise in declaration order, so ready_ has finished waiting for the turn before
// hold_ begins.
DeferredSignals::DeferredSignals() = default;

void DeferredSignals::stopIfInterrupted(const std::filesystem::path& writing) const
{
    const int signal = takeNotedStopSignal();
    if (signal == 0) return;
    // For SIGTERM (15), sigabbrev_np gives "TERM", hence the added prefix; the exit status becomes
    // 143.
    throw Interruption("SIG" + std::string(sigabbrev_np(signal)) + " while writing " +
                           nameForMessages(writing) + "; it is left as it was, and the run ends here",
                       signal);
}

void reportFileSizeLimitAsWriteError()
{
    std::signal(SIGXFSZ, SIG_IGN);
}

}  // namespace tarnevo
