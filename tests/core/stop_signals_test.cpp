// The stop signals of both front ends: outside a hold a signal ends the
// process at once, as each front end asks (the dialogue's exit with 128 + the
// signal, the command line's end by the signal itself); inside one, from
// whichever thread it is taken, it is only noted, and the last hold's end acts
// on it unless the work took it. Each case runs in a child process, whose
// handlers and state are its own.
#include "core/stop_signals.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <thread>

#include "support/child_process.hpp"

namespace tarnevo {
namespace {

using testing_support::inChild;

struct StopCase {
    std::string name;
    IdleStop idle;
    std::function<int()> body;  // after the handlers are installed
    int status;                 // of the child: an exit status, or -signal
};

std::vector<StopCase> stopCases()
{
    const auto outside = [] {
        ::raise(SIGTERM);
        return 0;
    };
    const auto afterTheLastLook = [] {
        {
            const StopHold hold;
            ::raise(SIGINT);
        }
        return 0;  // not reached: the hold's end acts on the signal
    };
    const auto taken = [] {
        {
            const StopHold hold;
            ::raise(SIGHUP);
            if (takeNotedStopSignal() != SIGHUP) return 2;
        }
        return notedStopSignal() == 0 ? 0 : 3;  // the process goes on
    };
    // A signal sent to the process while another thread holds it back: the
    // thread that takes it does not end the process either.
    const auto fromAnotherThread = [] {
        const StopHold hold;
        std::thread([] { ::kill(::getpid(), SIGTERM); }).join();
        for (int i = 0; i < 1000000 && notedStopSignal() == 0; ++i) std::this_thread::yield();
        return takeNotedStopSignal() == SIGTERM ? 0 : 4;
    };
    return {
        {"OutsideAHoldTheDialogueExitsWith128AndTheSignal", IdleStop::exitWithStatus, outside, 128 + SIGTERM},
        {"OutsideAHoldTheCommandLineEndsByTheSignal", IdleStop::asUsual, outside, -SIGTERM},
        {"TheDialoguesLastHoldExitsForASignalNoted", IdleStop::exitWithStatus, afterTheLastLook, 128 + SIGINT},
        {"TheCommandLinesLastHoldEndsByASignalNoted", IdleStop::asUsual, afterTheLastLook, -SIGINT},
        {"ASignalTakenByTheWorkIsNotActedOnAgain", IdleStop::asUsual, taken, 0},
        {"ASignalToTheProcessWaitsForTheHoldOfAnyThread", IdleStop::asUsual, fromAnotherThread, 0},
    };
}

class StopSignalsTest : public testing::TestWithParam<StopCase> {};

TEST_P(StopSignalsTest, EndsTheProcessAsItsFrontEndAsks)
{
    const StopCase& c = GetParam();
    const int status = inChild([&c] {
        installStopSignalHandlers(c.idle, IgnoredSignals::handled);
        return c.body();
    });
    EXPECT_EQ(status, c.status);
}

INSTANTIATE_TEST_SUITE_P(Cases, StopSignalsTest, testing::ValuesIn(stopCases()),
                         [](const testing::TestParamInfo<StopCase>& info) { return info.param.name; });

TEST(StopSignals, AnIgnoredSignalStaysIgnoredOrIsHandledAsTheFrontEndAsks)
{
    for (const IgnoredSignals ignored : {IgnoredSignals::keptIgnored, IgnoredSignals::handled}) {
        const int status = inChild([ignored] {
            ::signal(SIGHUP, SIG_IGN);  // nohup
            installStopSignalHandlers(IdleStop::exitWithStatus, ignored);
            ::raise(SIGHUP);
            return 0;
        });
        EXPECT_EQ(status, ignored == IgnoredSignals::keptIgnored ? 0 : 128 + SIGHUP);
    }
}

}  // namespace
}  // namespace tarnevo
