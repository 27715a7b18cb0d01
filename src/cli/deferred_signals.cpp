#include "cli/deferred_signals.hpp"

#include <string.h>

#include <csignal>

#include "core/owned_file.hpp"

namespace tarnevo {
namespace {

sigset_t stopSignals()
{
    sigset_t set;
    sigemptyset(&set);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&set, signal);
    return set;
}

bool isIgnored(int signal)
{
    struct sigaction action {};
    return sigaction(signal, nullptr, &action) == 0 && action.sa_handler == SIG_IGN;
}

}  // namespace

DeferredSignals::DeferredSignals()
{
    const sigset_t set = stopSignals();
    pthread_sigmask(SIG_BLOCK, &set, &previous_);
}

DeferredSignals::~DeferredSignals()
{
    pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
}

void DeferredSignals::stopIfInterrupted(const std::filesystem::path& writing) const
{
    sigset_t pending;
    if (sigpending(&pending) != 0) return;
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        if (!sigismember(&pending, signal) || isIgnored(signal)) continue;
        sigset_t one;
        sigemptyset(&one);
        sigaddset(&one, signal);
        const timespec now{0, 0};
        sigtimedwait(&one, nullptr, &now);  // taken: it is acted on here, not again on unblocking
        throw Interruption("tarnevo: SIG" + std::string(sigabbrev_np(signal)) + " while writing " +
                               nameForMessages(writing) + "; it is left as it was, and the run ends here",
                           signal);
    }
}

void reportFileSizeLimitAsWriteError()
{
    std::signal(SIGXFSZ, SIG_IGN);
}

}  // namespace tarnevo
