// WindowScanner: evaluates the probing windows a scan driver queues, on as
// many threads as it is given, and delivers their outcomes in the order they
// were queued. The driver draws every window's sample starts itself, serially
// and in scan order, so the generator's stream never depends on the threads;
// each thread owns its counts and scratch, and the count indexes are shared
// read-only. With one thread, or a hand-off that must run alone (the profile
// files), each window is evaluated on the calling thread, in turn.
#pragma once

#include <cstddef>
#include <exception>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "composition/kmer_count_index.hpp"
#include "scan/calibration.hpp"
#include "scan/paired_t_test.hpp"
#include "scan/profile_hand_off.hpp"
#include "scan/window_judgement.hpp"

namespace tarnevo {

struct ProbingWindow {
    int record = 0;      // the index of the record it lies in
    int start = 0;       // first letter, in the probe sequence
    int localStart = 0;  // first letter, in its record
    int size = 0;
    double centre = 0;   // in its record: start + size / 2, the refinement's with halves
};

struct WindowOutcome {
    ProbingWindow window;
    TTestResult result;
    bool significant() const { return isSignificant(result); }
};

// What a scan reports as it goes. Every call comes from the thread that runs
// the scan, in scan order.
class ScanObserver {
public:
    virtual ~ScanObserver() = default;
    // A window size of the first phase begins, with this many probing windows.
    virtual void sizeStarted(int /*size*/, long long /*windows*/) {}
    virtual void windowJudged(const WindowOutcome& outcome) = 0;
    // A line about the scan itself (windows skipped, a size that cannot be sampled).
    virtual void notice(const std::string& /*line*/) {}
    // A calibrated scan measured this inflation on null windows of size
    // letters; the windows of that size that follow are corrected by it.
    virtual void inflationMeasured(int /*size*/, const Inflation& /*inflation*/) {}
};

struct ScanSettings {
    int kmerLength = 0;
    int sampleCount = 0;
    DistanceMeasure measure = 0;
    int threads = 1;  // 1 is the order of work of a single thread
};

class WindowScanner {
public:
    WindowScanner(const KmerCountIndex& probe, const KmerCountIndex& samples, const ScanSettings& settings,
                  ProfileHandOff& handOff, ScanObserver& observer);

    // Queues a window; the caller fills the returned 3·b sample starts before
    // the next call. Windows are evaluated in batches, each batch by all the
    // threads (the caller's among them) once it is full, and its outcomes are
    // delivered from a later call of queue or from finish, always in queue
    // order and on the caller's thread.
    std::span<int> queue(const ProbingWindow& window);

    // Evaluates what is queued and delivers every outcome. A window whose test
    // could not be evaluated ends the scan there, with the kit's Failure, after
    // the outcomes before it have been delivered.
    void finish();

    long long windowsJudged() const { return judged_; }

    // From now on the windows are handed over with an emptied cache of their
    // sample profiles, for sample starts below startRange that recur; or, after
    // stopCachingSamples, without one. Only between finish and the next queue.
    void cacheSamples(int startRange);
    // The windows queued from now on are judged by this null (resultUnderNull),
    // on the threads that evaluate them. Only between finish and the next queue.
    void judgeBy(const Inflation& null);
    void stopCachingSamples();

private:
    struct Batch {
        std::vector<ProbingWindow> windows;
        std::vector<int> sampleStarts;  // windows.size() · 3b
        std::vector<TTestResult> results;
        std::vector<std::exception_ptr> errors;
    };

    // Evaluates the batch being filled on the threads and delivers its outcomes.
    void launch();
    // Delivers the evaluated batch's outcomes in queue order.
    void collect();
    // Evaluates running window i into its result or error, with one thread's work.
    void evaluate(std::size_t i, WindowWork& work);

    const KmerCountIndex& probe_;
    const KmerCountIndex& samples_;
    ScanSettings settings_;
    ProfileHandOff& handOff_;
    ScanObserver& observer_;
    // Made at the first size that caches and restarted at each one after it.
    std::unique_ptr<SampleProfileCache> sampleCache_;
    bool cachingSamples_ = false;
    std::size_t startsPerWindow_;
    std::size_t batchCapacity_;
    std::optional<Inflation> null_;
    std::vector<WindowWork> works_;  // one per thread
    Batch filling_;                  // what the driver queues
    Batch running_;                  // what the threads evaluate
    long long judged_ = 0;
};

}  // namespace tarnevo
