#include "core/parallel_for.hpp"

#include <algorithm>
#include <cerrno>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <exception>
#include <limits>
#include <mutex>
#include <new>
#include <string>
#include <system_error>
#include <vector>

#include "core/failure.hpp"

namespace tarnevo {

namespace {

// What the workers share: the next index to hand out, and the failure of the
// lowest index that threw so far.
class SharedRun {
public:
    explicit SharedRun(std::size_t count) : count_(count) {}

    // The next index to run, or count when none is left (or a body failed,
    // or the run was stopped).
    std::size_t take()
    {
        if (stopped_.load(std::memory_order_acquire)) return count_;
        const std::size_t index = next_.fetch_add(1, std::memory_order_relaxed);
        return std::min(index, count_);
    }

    void fail(std::size_t index, std::exception_ptr failure)
    {
        const std::lock_guard lock(mutex_);
        if (index < failedIndex_) {
            failedIndex_ = index;
            failure_ = std::move(failure);
        }
        stop();
    }

    void stop() { stopped_.store(true, std::memory_order_release); }

    void rethrowFailure() const
    {
        if (failure_) std::rethrow_exception(failure_);
    }

private:
    const std::size_t count_;
    std::atomic<std::size_t> next_{0};
    std::atomic<bool> stopped_{false};
    std::mutex mutex_;
    std::size_t failedIndex_ = std::numeric_limits<std::size_t>::max();
    std::exception_ptr failure_;
};

void work(SharedRun& run, std::size_t count, int worker, const ParallelBody& body)
{
    for (std::size_t index = run.take(); index < count; index = run.take()) {
        try {
            body(index, worker);
        } catch (...) {
            run.fail(index, std::current_exception());
        }
    }
}

ThreadStartFailure startFailure(int threads, const std::string& reason)
{
    return ThreadStartFailure("cannot start " + std::to_string(threads) + " threads: " + reason + "; try fewer with -t");
}

// The started threads, joined on every way out.
class JoinedThreads {
public:
    explicit JoinedThreads(std::size_t capacity) { threads_.reserve(capacity); }
    JoinedThreads(const JoinedThreads&) = delete;
    JoinedThreads& operator=(const JoinedThreads&) = delete;
    ~JoinedThreads() { joinAll(); }

    void add(std::thread thread) { threads_.push_back(std::move(thread)); }

    void joinAll()
    {
        for (std::thread& thread : threads_)
            if (thread.joinable()) thread.join();
        threads_.clear();
    }

private:
    std::vector<std::thread> threads_;
};

// How many of the workers started for one call are still working; the call
// returns once none is, so no body outlives it.
class Working {
public:
    void started()
    {
        const std::lock_guard lock(mutex_);
        ++count_;
    }

    void finished()
    {
        const std::lock_guard lock(mutex_);
        if (--count_ == 0) none_.notify_all();
    }

    void awaitNone()
    {
        std::unique_lock lock(mutex_);
        none_.wait(lock, [this] { return count_ == 0; });
    }

private:
    std::mutex mutex_;
    std::condition_variable none_;
    int count_ = 0;
};

// Threads kept between calls. A scan makes dozens of calls a second on every
// thread, and starting and joining fifteen threads costs about a millisecond
// of the caller's time each call: the threads of a call that ends wait here
// for the next one instead. A call takes the waiting threads it needs and
// starts new ones when none waits, so calls from several threads at once (a
// genome's scan beside its tools, the genomes of a batch side by side) each
// get their own. The threads are never ended: they hold the pool's state,
// wait without using the processor, and end with the process.
class ThreadPool {
public:
    static ThreadPool& shared()
    {
        static ThreadPool pool;
        return pool;
    }

    // Runs job on a waiting thread, or on a new one when none waits; throws
    // what std::thread's constructor throws when the system refuses one.
    void run(std::function<void()> job)
    {
        Parked* parked = nullptr;
        {
            const std::lock_guard lock(state_->mutex);
            if (!state_->waiting.empty()) {
                parked = state_->waiting.back();
                state_->waiting.pop_back();
                parked->job = std::move(job);
            }
        }
        // Woken outside the lock, so that it need not wait for it at once. It
        // cannot have gone: a thread given a job runs it before it waits again.
        if (parked != nullptr)
            parked->wake.notify_one();
        else
            std::thread(serve, state_, std::move(job)).detach();
    }

private:
    // A waiting thread and the job it is given.
    struct Parked {
        std::condition_variable wake;
        std::function<void()> job;
    };

    struct State {
        std::mutex mutex;
        std::vector<Parked*> waiting;  // each on its thread's stack
    };

    // A pool thread: runs its job, then waits for the next.
    static void serve(std::shared_ptr<State> state, std::function<void()> job)
    {
        Parked parked;
        for (;;) {
            job();
            std::unique_lock lock(state->mutex);
            state->waiting.push_back(&parked);
            parked.wake.wait(lock, [&parked] { return static_cast<bool>(parked.job); });
            job = std::move(parked.job);
            parked.job = nullptr;
        }
    }

    std::shared_ptr<State> state_ = std::make_shared<State>();
};

// Runs the workers 1..workers-1 through launch and worker 0 on the calling
// thread, and returns once every one has finished. A launch that throws
// (a thread refused) stops the run; the workers launched are awaited and the
// refusal rethrown.
void runWorkers(SharedRun& run, std::size_t count, int workers, const ParallelBody& body,
                const std::function<void(std::function<void()>)>& launch)
{
    Working working;
    for (int worker = 1; worker < workers; ++worker) {
        working.started();
        try {
            launch([&run, &working, count, worker, &body] {
                work(run, count, worker, body);
                working.finished();
            });
        } catch (...) {
            working.finished();
            run.stop();
            working.awaitNone();
            throw;
        }
    }
    work(run, count, 0, body);
    working.awaitNone();
}

// The workers of one call and the threads they run on: the calling thread,
// and the rest through launch. A refused thread is worded as a Failure.
void parallelForOn(std::size_t count, int threads, const ParallelBody& body,
                   const std::function<void(std::function<void()>)>& launch)
{
    if (count == 0) return;
    const int workers = static_cast<int>(std::min<std::size_t>(count, static_cast<std::size_t>(std::max(threads, 1))));
    SharedRun run(count);
    try {
        runWorkers(run, count, workers, body, launch);
    } catch (const std::system_error& refused) {
        throw startFailure(workers, refused.code().message());
    } catch (const std::bad_alloc&) {
        throw startFailure(workers, systemReason(ENOMEM));
    }
    run.rethrowFailure();
}

}  // namespace

void parallelFor(std::size_t count, int threads, const ParallelBody& body, const ThreadStarter& start)
{
    JoinedThreads started(static_cast<std::size_t>(std::max(threads, 1)));
    parallelForOn(count, threads, body, [&](std::function<void()> work) { started.add(start(std::move(work))); });
}

void parallelFor(std::size_t count, int threads, const ParallelBody& body)
{
    parallelForOn(count, threads, body, [](std::function<void()> work) { ThreadPool::shared().run(std::move(work)); });
}

}  // namespace tarnevo
