#include "core/stop_signals.hpp"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <iostream>

#include "core/stop_cleanup.hpp"

namespace tarnevo {
namespace {

constexpr int stopSignals[] = {SIGINT, SIGTERM, SIGHUP};

// Lock-free, so the handler may read and change them on any thread.
// holds counts the StopHolds; ending marks a process the handler is ending,
// which no hold may start in any more.
constexpr int ending = 1 << 30;
std::atomic<int> holds{0};
std::atomic<int> noted{0};
std::atomic<IdleStop> idleStop{IdleStop::asUsual};
std::atomic<bool> installed{false};
static_assert(std::atomic<int>::is_always_lock_free && std::atomic<IdleStop>::is_always_lock_free);

constexpr int statusAfter(int signal)
{
    return 128 + signal;
}

// Async-signal-safe: ends the process for signal.
void endFor(int signal)
{
    cleanUpForStop();
    if (idleStop.load() == IdleStop::exitWithStatus) _exit(statusAfter(signal));
    ::signal(signal, SIG_DFL);
    ::raise(signal);  // delivered as the handler returns (or at once, outside one)
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal);
    pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
    _exit(statusAfter(signal));  // not reached: the signal's default ends the process
}

extern "C" void onStopSignal(int signal)
{
    int count = holds.load();
    while (count == 0)
        if (holds.compare_exchange_weak(count, ending)) endFor(signal);
    noted.store(signal);
}

}  // namespace

void installStopSignalHandlers(IdleStop idle, IgnoredSignals ignored)
{
    if (installed.exchange(true)) return;
    idleStop.store(idle);
    struct sigaction action {};
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;  // a prompt's read or a file's write goes on; the work looks for the signal itself
    for (const int signal : stopSignals) {
        struct sigaction current {};
        if (ignored == IgnoredSignals::keptIgnored && sigaction(signal, nullptr, &current) == 0 &&
            current.sa_handler == SIG_IGN)
            continue;
        sigaction(signal, &action, nullptr);
    }
}

StopHold::StopHold()
{
    int count = holds.load();
    do {
        while (count & ending) pause();  // the handler is ending the process
    } while (!holds.compare_exchange_weak(count, count + 1));
}

StopHold::~StopHold()
{
    if (holds.fetch_sub(1) != 1) return;
    const int signal = noted.load();
    if (signal == 0) return;
    if (idleStop.load() == IdleStop::exitWithStatus) {
        cleanUpForStop();
        // Outside the handler: what the run said so far reaches its console.
        std::cout.flush();
        std::cerr.flush();
        std::fflush(nullptr);
        std::_Exit(statusAfter(signal));
    }
    endFor(signal);
}

int notedStopSignal() noexcept
{
    return noted.load();
}

int takeNotedStopSignal() noexcept
{
    return noted.exchange(0);
}

}  // namespace tarnevo
