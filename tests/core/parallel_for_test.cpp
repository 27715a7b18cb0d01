// parallelFor: every index once at every thread count, the lowest failing
// index's exception carried to the caller whatever its type, no index handed
// out after a failure, and a refused thread start worded as a Failure once the
// started threads are joined; the threads kept from one call to the next.
#include "core/parallel_for.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cerrno>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "core/failure.hpp"

namespace tarnevo {
namespace {

struct OddThrow {
    int code;
};

TEST(ParallelFor, RunsEveryIndexOnceAtEveryThreadCount)
{
    for (const std::size_t count : {std::size_t{0}, std::size_t{1}, std::size_t{7}, std::size_t{1000}}) {
        for (const int threads : {1, 2, 5, 64}) {
            std::vector<std::atomic<int>> runs(count);
            std::atomic<int> highestWorker{-1};
            parallelFor(count, threads, [&](std::size_t index, int worker) {
                runs[index].fetch_add(1);
                int seen = highestWorker.load();
                while (worker > seen && !highestWorker.compare_exchange_weak(seen, worker)) {
                }
            });
            for (std::size_t i = 0; i < count; ++i) ASSERT_EQ(runs[i].load(), 1) << count << " at " << threads;
            // Workers are numbered below min(threads, count), so per-worker scratch sized so is enough.
            EXPECT_LT(highestWorker.load(), static_cast<int>(std::min<std::size_t>(count, threads)));
            if (count == 0) {
                EXPECT_EQ(highestWorker.load(), -1);  // no body ran
            }
        }
    }
}

TEST(ParallelFor, CarriesTheLowestFailingIndexExceptionOfAnyType)
{
    struct Case {
        std::string name;
        std::function<void()> raise;
        std::function<bool(std::exception_ptr)> isIt;
    };
    const std::vector<Case> cases = {
        {"Failure", [] { throw Failure("index 40", 3); },
         [](std::exception_ptr e) {
             try {
                 std::rethrow_exception(e);
             } catch (const Failure& f) {
                 return std::string(f.what()) == "index 40" && f.status() == 3;
             } catch (...) {
                 return false;
             }
         }},
        {"logic_error", [] { throw std::logic_error("index 40"); },
         [](std::exception_ptr e) {
             try {
                 std::rethrow_exception(e);
             } catch (const std::logic_error& f) {
                 return std::string(f.what()) == "index 40";
             } catch (...) {
                 return false;
             }
         }},
        {"not an exception", [] { throw OddThrow{40}; },
         [](std::exception_ptr e) {
             try {
                 std::rethrow_exception(e);
             } catch (const OddThrow& f) {
                 return f.code == 40;
             } catch (...) {
                 return false;
             }
         }},
    };
    for (const Case& c : cases) {
        for (const int threads : {1, 3, 16}) {
            std::exception_ptr failure;
            try {
                // Indexes 40 and above 60 throw; 40 is handed out first, so its
                // exception is the one at every thread count.
                parallelFor(200, threads, [&](std::size_t index, int) {
                    if (index == 40) c.raise();
                    if (index > 60) throw std::runtime_error("index " + std::to_string(index));
                });
            } catch (...) {
                failure = std::current_exception();
            }
            ASSERT_TRUE(failure) << c.name << " at " << threads;
            EXPECT_TRUE(c.isIt(failure)) << c.name << " at " << threads;
        }
    }
}

// A higher index that throws first in time does not hide a lower one that
// throws later: the caller sees the same failure at every thread count.
TEST(ParallelFor, TheLowestIndexWinsOverTheFirstInTime)
{
    for (const int threads : {1, 2, 8}) {
        std::atomic<bool> higherThrown{false};
        try {
            parallelFor(50, threads, [&](std::size_t index, int) {
                if (index == 0) {
                    // Index 1 goes to another worker while this one waits.
                    // (bounded, so that a parallelFor that never hands it out fails instead of hanging)
                    for (long spin = 0; threads > 1 && !higherThrown.load() && spin < 100000000; ++spin)
                        std::this_thread::yield();
                    throw std::runtime_error("index 0");
                }
                if (index == 1) {
                    higherThrown = true;
                    throw std::runtime_error("index 1");
                }
            });
            FAIL() << "no failure at " << threads;
        } catch (const std::runtime_error& failure) {
            EXPECT_STREQ(failure.what(), "index 0") << threads;
        }
    }
}

TEST(ParallelFor, StartsOneThreadFewerThanItsWorkers)
{
    struct Case {
        std::size_t count;
        int threads;
        int starts;  // the calling thread is worker 0
    };
    for (const Case c : {Case{100, 6, 5}, Case{3, 16, 2}, Case{1, 4, 0}, Case{0, 4, 0}, Case{9, 0, 0}}) {
        std::atomic<int> starts{0};
        std::atomic<std::size_t> ran{0};
        parallelFor(c.count, c.threads, [&](std::size_t, int) { ++ran; },
                    [&](std::function<void()> work) {
                        ++starts;
                        return std::thread(std::move(work));
                    });
        EXPECT_EQ(starts.load(), c.starts) << c.count << " at " << c.threads;
        EXPECT_EQ(ran.load(), c.count);
    }
}

TEST(ParallelFor, HandsOutNoIndexAfterAFailure)
{
    std::vector<int> ran;
    EXPECT_THROW(parallelFor(10, 1,
                             [&](std::size_t index, int) {
                                 ran.push_back(static_cast<int>(index));
                                 if (index == 2) throw std::runtime_error("stop");
                             }),
                 std::runtime_error);
    EXPECT_EQ(ran, (std::vector<int>{0, 1, 2}));
}

TEST(ParallelFor, ARefusedThreadStartIsAFailureAfterTheStartedOnesAreJoined)
{
    std::atomic<int> started{0};
    std::atomic<int> running{0};
    const ThreadStarter refuseTheThird = [&](std::function<void()> work) {
        if (++started == 3) throw std::system_error(EAGAIN, std::generic_category());
        return std::thread(std::move(work));
    };
    try {
        parallelFor(1000, 6,
                    [&](std::size_t, int) {
                        ++running;
                        std::this_thread::yield();
                        --running;
                    },
                    refuseTheThird);
        FAIL() << "the refused start was not reported";
    } catch (const ThreadStartFailure& failure) {
        EXPECT_STREQ(failure.what(), "cannot start 6 threads: Resource temporarily unavailable; try fewer with -t");
    }
    EXPECT_EQ(running.load(), 0);  // no body outlives the call
    EXPECT_EQ(started.load(), 3);  // no start tried after the refused one
}

// The threads of one call serve the next: a body on a started thread (not
// worker 0, the caller) finds what an earlier call left on that thread.
TEST(ParallelFor, KeepsItsThreadsForTheNextCall)
{
    thread_local int lastCall = -1;
    std::atomic<int> reused{0};
    for (int call = 0; call < 20; ++call)
        parallelFor(4, 4, [&](std::size_t, int worker) {
            if (worker == 0) return;
            if (lastCall >= 0 && lastCall < call) ++reused;
            lastCall = call;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));  // each worker takes an index
        });
    EXPECT_GT(reused.load(), 0);
}

// Calls inside bodies and from several threads at once each get threads of
// their own: every index runs once, and none waits for another call's.
TEST(ParallelFor, NestedAndSideBySideCallsEachFinish)
{
    constexpr std::size_t outer = 6, inner = 50;
    std::vector<std::atomic<int>> runs(outer * inner);
    parallelFor(outer, 6, [&](std::size_t i, int) {
        parallelFor(inner, 4, [&](std::size_t j, int) { runs[i * inner + j].fetch_add(1); });
    });
    std::vector<std::thread> callers;
    for (std::size_t i = 0; i < outer; ++i)
        callers.emplace_back([&, i] {
            parallelFor(inner, 3, [&](std::size_t j, int) { runs[i * inner + j].fetch_add(1); });
        });
    for (std::thread& caller : callers) caller.join();
    for (const std::atomic<int>& count : runs) EXPECT_EQ(count.load(), 2);
}

// A failure of a call on kept threads reaches its caller as on new ones, and
// the threads serve the next call.
TEST(ParallelFor, AFailureOnKeptThreadsLeavesThemWorking)
{
    for (int call = 0; call < 3; ++call) {
        EXPECT_THROW(parallelFor(100, 5,
                                 [](std::size_t index, int) {
                                     if (index == 7) throw std::runtime_error("index 7");
                                 }),
                     std::runtime_error);
        std::atomic<int> ran{0};
        parallelFor(100, 5, [&](std::size_t, int) { ++ran; });
        EXPECT_EQ(ran.load(), 100);
    }
}

}  // namespace
}  // namespace tarnevo
