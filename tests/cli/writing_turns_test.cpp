// WritingTurns: the genomes of a run worked on at once write one at a time, in
// the order given: a DeferredSignals on a genome's thread waits until every
// genome before it has had its turn, whether it wrote or failed before writing.
#include "cli/writing_turns.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <latch>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "cli/deferred_signals.hpp"

namespace tarnevo {
namespace {

class Events {
public:
    void add(const std::string& event)
    {
        const std::lock_guard lock(mutex_);
        events_.push_back(event);
    }
    std::vector<std::string> all()
    {
        const std::lock_guard lock(mutex_);
        return events_;
    }

private:
    std::mutex mutex_;
    std::vector<std::string> events_;
};

// Genome 2 is ready to write first, while genome 0 still works, and genome
// 1 fails before writing anything. The writes come in the genomes' order.
// (The pause only gives a faulty turn the time to show itself: the order holds
// however the threads are scheduled.)
TEST(WritingTurns, AGenomeWritesOnlyAfterEveryGenomeBeforeItHadItsTurn)
{
    WritingTurns turns;
    Events events;
    std::latch othersStarted(2);
    std::jthread third([&] {
        GenomeTurn turn(turns, 2);
        othersStarted.count_down();
        const DeferredSignals writing;
        events.add("2 writes");
    });
    std::jthread second([&] {
        GenomeTurn turn(turns, 1);  // a genome that fails before writing passes its turn all the same
        othersStarted.count_down();
    });
    {
        GenomeTurn turn(turns, 0);
        othersStarted.wait();
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        const DeferredSignals writing;
        events.add("0 writes");
    }
    third.join();
    second.join();
    EXPECT_EQ(events.all(), (std::vector<std::string>{"0 writes", "2 writes"}));
}

}  // namespace
}  // namespace tarnevo
