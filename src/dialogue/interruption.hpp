// Ctrl-C and termination (SIGINT, SIGTERM, SIGHUP) in the dialogue, through
// the program's stop signals (core/stop_signals.hpp). While no work is under
// way (at a prompt, say) there is nothing of the run's own to clean up, and
// the handler ends the process at once. While a scan or an island calling
// runs, the handler only notes the signal: the scan looks between windows and
// unwinds, which removes the profile files and any temporary file, and the
// process then ends with the signal's conventional status, 128 + its number.
#pragma once

#include "core/stop_signals.hpp"

namespace tarnevo {

// Installs the handlers; the dialogue program calls it once at its start.
void installInterruptionHandlers();

// While one exists, a signal is noted and not acted on at once. When the last
// one goes with a signal noted, the process ends with 128 + its number (its
// work has cleaned up after itself by then).
using WorkInProgress = StopHold;

// Throws Failure with status 128 + the signal's number, and no message, when
// a signal has been noted; called between windows.
void stopIfInterrupted();

}  // namespace tarnevo
