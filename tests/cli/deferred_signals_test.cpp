// DeferredSignals: a stop signal that arrives while a folder is written waits
// for the writer's next look, which then gives the writing up with an
// Interruption of status 128 + the signal; an ignored signal stays ignored.
// Each case runs in a child process, whose signal mask and dispositions are
// its own.
#include "cli/deferred_signals.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>

#include "support/child_process.hpp"

namespace tarnevo {
namespace {

using testing_support::inChild;

TEST(DeferredSignals, ASignalWaitsForTheNextLookAndEndsTheWritingThere)
{
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        const int status = inChild([signal] {
            const DeferredSignals deferred;
            deferred.stopIfInterrupted("out/g");  // nothing yet
            ::raise(signal);                      // held back: the process goes on
            try {
                deferred.stopIfInterrupted("out/g");
            } catch (const Interruption& interruption) {
                const std::string expected = "SIG" + std::string(sigabbrev_np(signal)) +
                                             " while writing out/g; it is left as it was, and the run ends here";
                return interruption.status() == 128 + signal && interruption.what() == expected ? 0 : 2;
            }
            return 1;
        });
        EXPECT_EQ(status, 0) << sigabbrev_np(signal) << ": 1 no Interruption, 2 another status or message";
    }
}

TEST(DeferredSignals, OutsideTheWritingASignalActsAsUsual)
{
    const int status = inChild([] {
        { const DeferredSignals deferred; }
        ::raise(SIGTERM);
        return 0;
    });
    EXPECT_EQ(status, -SIGTERM);
}

TEST(DeferredSignals, ASignalAfterTheLastLookIsDeliveredOnceTheWritingIsDone)
{
    const int status = inChild([] {
        {
            const DeferredSignals deferred;
            ::raise(SIGINT);
        }
        return 0;  // not reached: SIGINT ends the process as the mask is restored
    });
    EXPECT_EQ(status, -SIGINT);
}

TEST(DeferredSignals, AnIgnoredSignalStaysIgnored)
{
    const int status = inChild([] {
        ::signal(SIGHUP, SIG_IGN);  // nohup
        const DeferredSignals deferred;
        ::raise(SIGHUP);
        try {
            deferred.stopIfInterrupted("out/g");
        } catch (const Interruption&) {
            return 1;
        }
        return 0;
    });
    EXPECT_EQ(status, 0);
}

}  // namespace
}  // namespace tarnevo
