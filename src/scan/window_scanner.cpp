#include "scan/window_scanner.hpp"

#include <algorithm>
#include <atomic>
#include <thread>

#include "core/failure.hpp"

namespace tarnevo {

namespace {

// Windows per thread and batch: enough to keep every thread busy between two
// serial stretches of drawing, few enough that a batch's sample starts stay small.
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
    batchCapacity_ = threads == 1 ? 1 : windowsPerThread * static_cast<std::size_t>(threads);
    for (int i = 0; i < threads; ++i) works_.emplace_back(settings.kmerLength, settings.sampleCount);
    pending_.reserve(batchCapacity_);
    sampleStarts_.reserve(batchCapacity_ * startsPerWindow_);
}

std::span<int> WindowScanner::queue(const ProbingWindow& window)
{
    if (pending_.size() == batchCapacity_) finish();
    pending_.push_back(window);
    sampleStarts_.resize(pending_.size() * startsPerWindow_);
    return std::span<int>(sampleStarts_).subspan((pending_.size() - 1) * startsPerWindow_, startsPerWindow_);
}

void WindowScanner::evaluate(std::size_t i, WindowWork& work)
{
    const ProbingWindow& window = pending_[i];
    const HandOffWindow handOff{
        probe_, window.start, window.size, samples_,
        std::span<const int>(sampleStarts_).subspan(i * startsPerWindow_, startsPerWindow_)};
    try {
        handOff_.handOver(handOff, work);
        results_[i] = judgeWindow(work.windowProfile, work.sampleProfiles, settings_.sampleCount,
                                  settings_.measure, work.judgement);
    } catch (const NumericalFailure& failure) {
        errors_[i] = std::make_exception_ptr(numericalKitFailure(failure));
    } catch (...) {
        errors_[i] = std::current_exception();
    }
}

void WindowScanner::finish()
{
    const std::size_t count = pending_.size();
    if (count == 0) return;
    results_.assign(count, TTestResult{});
    errors_.assign(count, nullptr);
    const std::size_t threads = std::min(works_.size(), count);
    if (threads <= 1) {
        for (std::size_t i = 0; i < count; ++i) evaluate(i, works_[0]);
    } else {
        // Each thread takes the next window not yet taken, so a thread that the
        // system holds back does not hold the whole batch back with it. Where a
        // window is evaluated does not matter: its outcome goes to its own slot.
        std::atomic<std::size_t> next{0};
        std::vector<std::jthread> workers;
        workers.reserve(threads);
        for (std::size_t t = 0; t < threads; ++t)
            workers.emplace_back([this, t, count, &next] {
                for (std::size_t i = next++; i < count; i = next++) evaluate(i, works_[t]);
            });
    }  // the workers join here
    for (std::size_t i = 0; i < count; ++i) {
        if (errors_[i]) {
            pending_.clear();
            std::rethrow_exception(errors_[i]);
        }
        ++judged_;
        observer_.windowJudged(WindowOutcome{pending_[i], results_[i]});
        handOff_.windowDone();
    }
    pending_.clear();
    sampleStarts_.clear();
}

}  // namespace tarnevo
