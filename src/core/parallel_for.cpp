#include "core/parallel_for.hpp"

#include <algorithm>
#include <cerrno>
#include <atomic>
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

}  // namespace

void parallelFor(std::size_t count, int threads, const ParallelBody& body, const ThreadStarter& start)
{
    if (count == 0) return;
    const int workers = static_cast<int>(std::min<std::size_t>(count, static_cast<std::size_t>(std::max(threads, 1))));
    SharedRun run(count);
    {
        JoinedThreads started(static_cast<std::size_t>(workers - 1));
        for (int worker = 1; worker < workers; ++worker) {
            try {
                started.add(start([&run, count, worker, &body] { work(run, count, worker, body); }));
            } catch (const std::system_error& refused) {
                run.stop();
                started.joinAll();
                throw startFailure(workers, refused.code().message());
            } catch (const std::bad_alloc&) {
                run.stop();
                started.joinAll();
                throw startFailure(workers, systemReason(ENOMEM));
            }
        }
        work(run, count, 0, body);
    }
    run.rethrowFailure();
}

void parallelFor(std::size_t count, int threads, const ParallelBody& body)
{
    parallelFor(count, threads, body, [](std::function<void()> work) { return std::thread(std::move(work)); });
}

}  // namespace tarnevo
