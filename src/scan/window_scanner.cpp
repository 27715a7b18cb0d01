/*
 * Judges probing windows in batches through two buffers: queue fills one, and launch swaps it with
 * the other, evaluates it on parallelFor's workers and has collect report it before returning. The
 * workers share the indexes, settings, null and sample cache, but each writes its outcome only to
 * its window's own slot. Since evaluation reads the null and the cache flag when a batch runs, not
 * when a window is queued, both may change only while nothing waits.
 */
#include "scan/window_scanner.hpp"

#include <algorithm>
#include <cassert>
#include <utility>

#include "composition/kmer_codes.hpp"
#include "core/failure.hpp"
#include "core/parallel_for.hpp"

namespace tarnevo {

namespace {

// Windows per thread and batch: enough that starting the threads costs little
// beside the batch's work, few enough that a batch's sample starts stay small.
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
    // One thread gets batches of one window, so hand-over, report and windowDone follow each other
    // window by window; 4 threads get 64 · 4 = 256.
    batchCapacity_ = threads == 1 ? 1 : windowsPerThread * static_cast<std::size_t>(threads);
    for (int i = 0; i < threads; ++i) works_.emplace_back(settings.kmerLength, settings.sampleCount);
    for (Batch* batch : {&filling_, &running_}) {
        batch->windows.reserve(batchCapacity_);
        batch->sampleStarts.reserve(batchCapacity_ * startsPerWindow_);
    }
}

std::span<int> WindowScanner::queue(const ProbingWindow& window)
{
    // A full batch waits for the next call because the caller writes the last window's sample
    // starts only after queue has returned.
    if (filling_.windows.size() == batchCapacity_) launch();
    filling_.windows.push_back(window);
    filling_.sampleStarts.resize(filling_.windows.size() * startsPerWindow_);
    // With b = 10 each window owns 30 starts, so the third one gets 60 to 89.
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
    // An exception is kept in the window's slot instead of leaving the worker, so that collect can
    // raise it at that window's turn.
    try {
        handOff_.handOver(handOff, work);
        running_.results[i] = resultUnderNull(judgeWindow(work.windowProfile, work.sampleProfiles,
                                                          settings_.sampleCount, settings_.measure, work.judgement),
                                              settings_.sampleCount, null_);
    } catch (...) {
        running_.errors[i] = std::current_exception();
    }
}

void WindowScanner::launch()
{
    std::swap(filling_, running_);
    // Clearing keeps the capacity reserved in the constructor, so the two buffers are reused from
    // batch to batch.
    filling_.windows.clear();
    filling_.sampleStarts.clear();
    const std::size_t count = running_.windows.size();
    if (count == 0) return;
    running_.results.assign(count, TTestResult{});
    // Resetting the slots keeps an error of an earlier batch from being raised again.
    running_.errors.assign(count, nullptr);
    // Where a window is evaluated does not matter: its outcome goes to its own
    // slot, and each worker has its own work.
    parallelFor(count, settings_.threads, [this](std::size_t i, int worker) {
        evaluate(i, works_[static_cast<std::size_t>(worker)]);
    });
    collect();
}

void WindowScanner::collect()
{
    const std::size_t count = running_.windows.size();
    for (std::size_t i = 0; i < count; ++i) {
        if (running_.errors[i]) {
            // Emptied before the throw, so that no window of the failed batch still counts as
            // running; outcomes behind the failing one are dropped and not counted in judged_.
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
    assert(filling_.windows.empty() && running_.windows.empty());
    if (!sampleCache_) sampleCache_ = std::make_unique<SampleProfileCache>(wordCount(settings_.kmerLength));
    sampleCache_->restart(startRange);
    cachingSamples_ = true;
}

void WindowScanner::judgeBy(const Inflation& null)
{
    assert(filling_.windows.empty() && running_.windows.empty());
    null_ = null;
}

void WindowScanner::stopCachingSamples()
{
    assert(filling_.windows.empty() && running_.windows.empty());
    cachingSamples_ = false;
}

void WindowScanner::finish()
{
    // One launch is enough, as at most one batch is ever waiting; with none queued it returns at
    // once.
    launch();
}

}  // namespace tarnevo
