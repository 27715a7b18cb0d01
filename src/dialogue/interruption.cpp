/*
 * Connects the dialogue to the program's stop signals: a signal noted between windows becomes a
 * Failure, so SIGINT (2) ends with status 130.
 */
#include "dialogue/interruption.hpp"

#include "core/failure.hpp"

namespace tarnevo {

void installInterruptionHandlers()
{
    installStopSignalHandlers(IdleStop::exitWithStatus, IgnoredSignals::handled);
}

void stopIfInterrupted()
{
    if (const int signal = notedStopSignal(); signal != 0) throw Failure("", 128 + signal);
}

}  // namespace tarnevo
