#include "dialogue/interruption.hpp"

#include <signal.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <iostream>

#include "core/failure.hpp"

namespace tarnevo {
namespace {

// Written by the handler, read by the scan: the signal's number, or 0.
volatile std::sig_atomic_t noted = 0;
// Written by the main thread only, read by the handler.
volatile std::sig_atomic_t workDepth = 0;

constexpr int statusAfter(int signal)
{
    return 128 + signal;
}

extern "C" void onInterruption(int signal)
{
    noted = signal;
    if (workDepth == 0) _exit(statusAfter(signal));  // async-signal-safe; nothing of ours to remove
}

}  // namespace

void installInterruptionHandlers()
{
    struct sigaction action {};
    action.sa_handler = onInterruption;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;  // a prompt's read goes on; the handler ends the run there itself
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) sigaction(signal, &action, nullptr);
}

WorkInProgress::WorkInProgress()
{
    workDepth = workDepth + 1;
}

WorkInProgress::~WorkInProgress()
{
    workDepth = workDepth - 1;
    if (workDepth == 0 && noted != 0) {
        // Outside the handler: what the run said so far reaches its console.
        std::cout.flush();
        std::cerr.flush();
        std::fflush(nullptr);
        std::_Exit(statusAfter(noted));
    }
}

void stopIfInterrupted()
{
    if (noted != 0) throw Failure("", statusAfter(noted));
}

}  // namespace tarnevo
