/*
 * Passes queued windows in batches through the hand-off and the judgement, and reports the
 * outcomes in queue order. queue fills one batch; once it is full, the next call has launch
 * collect the running batch, swap the two and wake the workers. Workers claim windows through an
 * atomic counter, while the mutex and two condition variables mark the start and end of a batch.
 * finish has to come last, because the destructor does not evaluate windows still queued.
 */
#include "scan/window_scanner.hpp"

#include <algorithm>
#include <atomic>
#include <cassert>
#include <thread>
#include <utility>

#include "composition/kmer_codes.hpp"
#include "core/failure.hpp"

namespace tarnevo {

namespace {

// Windows per thread and batch: enough that the threads rarely wait for the
// driver to draw the next batch, few enough that a batch's sample starts stay small.
constexpr std::size_t windowsPerThread = 64;

}  // namespace

WindowScanner::WindowScanner(const KmerCountIndex& probe, const KmerCountIndex& samples,
                             const ScanSettings& settings, ProfileHandOff& handOff, ScanObserver& observer)
    : probe_(probe),
      samples_(samples),
      settings_(settings),
      handOff_(handOff),
      observer_(observer),
      startsPerWindow_(3 * static_cast<std::size_t>(std::max(settings.sampleCount, 0)))
{
    const int threads = handOff.isConcurrent() ? std::max(settings.threads, 1) : 1;
    settings_.threads = threads;
    // Four threads give batches of 256 windows. A single thread gets batches of one, so each
    // window is judged and delivered when the next is queued or the scan finishes.
    batchCapacity_ = threads == 1 ? 1 : windowsPerThread * static_cast<std::size_t>(threads);
    for (int i = 0; i < threads; ++i) works_.emplace_back(settings.kmerLength, settings.sampleCount);
    for (Batch* batch : {&filling_, &running_}) {
        batch->windows.reserve(batchCapacity_);
        batch->sampleStarts.reserve(batchCapacity_ * startsPerWindow_);
    }
    // Threads start only once works_ is complete, since growing it could move the element a worker
    // is using.
    if (threads > 1)
        for (std::size_t t = 0; t < works_.size(); ++t)
            workers_.emplace_back([this, t](std::stop_token stop) { work(t, stop); });
}

void WindowScanner::work(std::size_t t, std::stop_token stop)
{
    std::size_t seen = 0;  // batches this worker has done
    for (;;) {
        std::size_t count = 0;
        {
            std::unique_lock lock(mutex_);
            // Comparing batch numbers means that a batch handed out before this worker began to
            // wait is still noticed. The wait returns false only when a stop is requested and no
            // new batch is there.
            if (!wake_.wait(lock, stop, [&] { return handedOut_ != seen; })) return;  // the scanner ends
            seen = handedOut_;
            count = runningCount_;
        }
        // Each worker takes the next window not yet taken, so a thread that the
        // system holds back does not hold the whole batch back with it. Where a
        // window is evaluated does not matter: its outcome goes to its own slot.
        for (std::size_t i = next_++; i < count; i = next_++) evaluate(i, works_[t]);
        // Every worker signs off, even one that got no window, so busy_ at 0 also means that
        // nobody still advances next_ when launch resets it. The mutex makes the filled slots
        // visible to collect.
        const std::lock_guard lock(mutex_);
        if (--busy_ == 0) done_.notify_one();
    }
}

std::span<int> WindowScanner::queue(const ProbingWindow& window)
{
    // A full batch is launched here rather than right after its last window was added, because the
    // caller had yet to write that window's starts.
    if (filling_.windows.size() == batchCapacity_) launch();
    filling_.windows.push_back(window);
    filling_.sampleStarts.resize(filling_.windows.size() * startsPerWindow_);
    // With b = 5, the third window gets starts 30 to 44.
    return std::span<int>(filling_.sampleStarts)
        .subspan((filling_.windows.size() - 1) * startsPerWindow_, startsPerWindow_);
}

void WindowScanner::evaluate(std::size_t i, WindowWork& work)
{
    const ProbingWindow& window = running_.windows[i];
    const HandOffWindow handOff{
        probe_, window.start, window.size, samples_,
        std::span<const int>(running_.sampleStarts).subspan(i * startsPerWindow_, startsPerWindow_),
        cachingSamples_ ? sampleCache_.get() : nullptr};
    try {
        handOff_.handOver(handOff, work);
        running_.results[i] = resultUnderNull(judgeWindow(work.windowProfile, work.sampleProfiles,
                                                          settings_.sampleCount, settings_.measure, work.judgement),
                                              settings_.sampleCount, null_);
    } catch (...) {
        // An exception leaving a worker thread would end the program, so it is stored for collect
        // to rethrow in queue order.
        running_.errors[i] = std::current_exception();
    }
}

void WindowScanner::launch()
{
    // The running batch must be delivered before the swap, or its outcomes would be lost.
    collect();
    std::swap(filling_, running_);
    filling_.windows.clear();
    filling_.sampleStarts.clear();
    const std::size_t count = running_.windows.size();
    if (count == 0) return;
    running_.results.assign(count, TTestResult{});
    running_.errors.assign(count, nullptr);
    // A lone window is not worth waking the workers for. They are idle after collect, so the
    // caller can borrow works_[0].
    if (workers_.empty() || count == 1) {
        for (std::size_t i = 0; i < count; ++i) evaluate(i, works_[0]);
        collect();
        return;
    }
    {
        const std::lock_guard lock(mutex_);
        next_ = 0;
        runningCount_ = count;
        busy_ = workers_.size();
        ++handedOut_;
        evaluating_ = true;
    }
    wake_.notify_all();
}

void WindowScanner::collect()
{
    if (evaluating_) {
        std::unique_lock lock(mutex_);
        done_.wait(lock, [&] { return busy_ == 0; });  // every slot of the running batch is filled
        evaluating_ = false;
    }
    const std::size_t count = running_.windows.size();
    for (std::size_t i = 0; i < count; ++i) {
        if (running_.errors[i]) {
            // Cleared before the rethrow so that a later collect does not deliver the earlier
            // outcomes again; those after the failed window are dropped.
            running_.windows.clear();
            std::rethrow_exception(running_.errors[i]);
        }
        ++judged_;
        observer_.windowJudged(WindowOutcome{running_.windows[i], running_.results[i]});
        handOff_.windowDone();
    }
    running_.windows.clear();
}

void WindowScanner::cacheSamples(int startRange)
{
    // The workers read the cache and its flag without locking, so no batch may be queued or
    // running while they change.
    assert(filling_.windows.empty() && running_.windows.empty() && !evaluating_);
    if (!sampleCache_) sampleCache_ = std::make_unique<SampleProfileCache>(wordCount(settings_.kmerLength));
    sampleCache_->restart(startRange);
    cachingSamples_ = true;
}

void WindowScanner::judgeBy(const Inflation& null)
{
    assert(filling_.windows.empty() && running_.windows.empty() && !evaluating_);
    null_ = null;
}

void WindowScanner::stopCachingSamples()
{
    assert(filling_.windows.empty() && running_.windows.empty() && !evaluating_);
    cachingSamples_ = false;
}

void WindowScanner::finish()
{
    launch();
    // Waits for the last batch that launch gave to the workers; if launch evaluated it on this
    // thread, nothing is left to deliver.
    collect();
}

}  // namespace tarnevo
