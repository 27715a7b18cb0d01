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
#include <optional>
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
// get their own. At most as many threads wait as the machine has processors;
// one more ends once its work is done. The waiting ones are never ended: they
// hold the pool's state, wait without using the processor, and end with the
// process.
class ThreadPool {
public:
    static ThreadPool& shared()
    {
        static ThreadPool pool;
        return pool;
    }

    // Runs work on a waiting thread, or on a new one when none waits, and
    // then `finished` once the thread waits again (or is about to end), so
    // that a call made as soon as one ends finds the thread waiting. Throws
    // what std::thread's constructor throws when the system refuses a thread.
    void run(std::function<void()> work, std::function<void()> finished)
    {
        Job job{std::move(work), std::move(finished)};
        {
            // Woken under the lock: a thread woken by chance could otherwise
            // run the job and end (more threads waiting than kept) before the
            // notice reaches its condition variable, which ends with it.
            const std::lock_guard lock(state_->mutex);
            if (!state_->waiting.empty()) {
                Parked* parked = state_->waiting.back();
                state_->waiting.pop_back();
                parked->job = std::move(job);
                parked->wake.notify_one();
                return;
            }
        }
        std::thread(serve, state_, std::move(job)).detach();
    }

private:
    struct Job {
        std::function<void()> work;
        std::function<void()> finished;
    };

    // A waiting thread and the job it is given.
    struct Parked {
        std::condition_variable wake;
        std::optional<Job> job;
    };

    struct State {
        std::mutex mutex;
        std::vector<Parked*> waiting;  // each on its thread's stack
        const std::size_t kept = std::max(1u, std::thread::hardware_concurrency());
    };

    // A pool thread: runs its job, then waits for the next.
    static void serve(std::shared_ptr<State> state, Job job)
    {
        Parked parked;
        for (;;) {
            job.work();
            std::unique_lock lock(state->mutex);
            if (state->waiting.size() >= state->kept) {
                lock.unlock();
                job.finished();
                return;
            }
            state->waiting.push_back(&parked);
            lock.unlock();
            job.finished();
            lock.lock();
            parked.wake.wait(lock, [&parked] { return parked.job.has_value(); });
            job = std::move(*parked.job);
            parked.job.reset();
        }
    }

    std::shared_ptr<State> state_ = std::make_shared<State>();
};

// What starts a worker: its work, then `finished` once it is done with it.
using Launch = std::function<void(std::function<void()> work, std::function<void()> finished)>;

// Runs the workers 1..workers-1 through launch and worker 0 on the calling
// thread, and returns once every one has finished. A launch that throws
// (a thread refused) stops the run; the workers launched are awaited and the
// refusal rethrown.
void runWorkers(SharedRun& run, std::size_t count, int workers, const ParallelBody& body, const Launch& launch)
{
    Working working;
    for (int worker = 1; worker < workers; ++worker) {
        working.started();
        try {
            launch([&run, count, worker, &body] { work(run, count, worker, body); },
                   [&working] { working.finished(); });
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
void parallelForOn(std::size_t count, int threads, const ParallelBody& body, const Launch& launch)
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
    parallelForOn(count, threads, body, [&](std::function<void()> work, std::function<void()> finished) {
        started.add(start([work = std::move(work), finished = std::move(finished)] {
            work();
            finished();
        }));
    });
}

void parallelFor(std::size_t count, int threads, const ParallelBody& body)
{
    parallelForOn(count, threads, body, [](std::function<void()> work, std::function<void()> finished) {
        ThreadPool::shared().run(std::move(work), std::move(finished));
    });
}

}  // namespace tarnevo
