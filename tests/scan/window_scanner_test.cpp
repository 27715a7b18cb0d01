// The window scanner on several threads: the outcomes, their order and so the
// result files are those of one thread, whatever the number of threads, since
// every sample start is drawn serially in scan order.
#include "scan/window_scanner.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/failure.hpp"
#include "scan/first_phase.hpp"
#include "scan/paired_t_test.hpp"
#include "scan/refinement.hpp"
#include "support/reference_scan.hpp"
#include "support/scan_recording.hpp"

namespace tarnevo {
namespace {

using testing_support::expectSameOutcomes;
using testing_support::genomeWithAnIsland;
using testing_support::randomGenome;
using testing_support::RecordingObserver;

// One thread is left out because its run is what each of these counts is compared with.
const int threadCounts[] = {2, 3, 8, 15};

// One finished scan: what the observer was told along the way and the totals the scan returned,
// kept together so that two runs can be compared on both.
struct FirstPhaseRun {
    RecordingObserver observer;
    FirstPhaseSummary summary;
};

// Runs one first-phase scan from a clean state. The hand-off and observer are new for each call
// and the 99 never changes, so two calls with equal genome and parameters differ in nothing but
// the thread count.
FirstPhaseRun firstPhase(const ScanSequence& genome, const FirstPhaseParameters& parameters, int threads)
{
    FirstPhaseRun run;
    MemoryHandOff handOff(parameters.measure);
    run.summary = scanFirstPhase(genome, parameters, 99, threads, handOff, run.observer);
    return run;
}

struct ThreadCase {
    const char* name;
    // When given, the lengths add up to the 3000 letters of the genome, as in 2500 + 500.
    std::vector<int> records;  // empty: a single sequence
    FirstPhaseParameters parameters;
    // Checked both ways: a case marked false must not skip a single window.
    bool skips;  // some windows cannot be sampled
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// ThreadCase. An empty list of records prints as 1, since the whole genome is then one record.
void PrintTo(const ThreadCase& c, std::ostream* os)
{
    *os << (c.records.empty() ? 1 : c.records.size()) << " record(s), windows " << c.parameters.windowSize
        << " by " << c.parameters.windowIncrement << ", step " << c.parameters.windowStep
        << (c.skips ? ", some unsampled" : "");
}

class FirstPhaseThreads : public testing::TestWithParam<ThreadCase> {};

TEST_P(FirstPhaseThreads, GiveTheOutcomesOfOneThread)
{
    const ThreadCase& c = GetParam();
    const std::string genome = genomeWithAnIsland();
    const ScanSequence sequence = c.records.empty() ? ScanSequence(genome) : ScanSequence(genome, c.records);
    const FirstPhaseRun one = firstPhase(sequence, c.parameters, 1);
    // Enough windows that the largest thread count still needs several batches.
    ASSERT_GT(one.observer.outcomes.size(), 2000u);
    // Checked on the one-thread run before any comparison, so a case that no longer reaches the
    // skipping path stops here instead of passing without testing it.
    ASSERT_EQ(one.summary.windowsSkipped > 0, c.skips) << "the case does not test what it says";
    for (const int threads : threadCounts) {
        SCOPED_TRACE(testing::Message() << threads << " threads");
        const FirstPhaseRun many = firstPhase(sequence, c.parameters, threads);
        expectSameOutcomes(many.observer.outcomes, one.observer.outcomes);
        EXPECT_EQ(many.observer.sizes, one.observer.sizes);
        EXPECT_EQ(many.observer.notices, one.observer.notices);
        // The totals are returned apart from the recorded outcomes, so a miscounted sum shows here
        // even when every outcome agrees.
        EXPECT_EQ(many.summary.windowSizes, one.summary.windowSizes);
        EXPECT_EQ(many.summary.windowsJudged, one.summary.windowsJudged);
        EXPECT_EQ(many.summary.windowsSkipped, one.summary.windowsSkipped);
    }
}

// All four arguments are int, so swapped ones still compile: the order is measure, size,
// increment, step. The designated initializers must follow the order in which the fields are
// declared.
FirstPhaseParameters denseScan(int measure, int windowSize, int windowIncrement, int windowStep)
{
    return {.kmerLength = 3,
            .windowSize = windowSize,
            .sampleCount = 3,
            .windowStep = windowStep,
            .windowIncrement = windowIncrement,
            .genomeFileName = "",
            .measure = measure};
}

// Size 60 at step 2 has only 1471 starts in 3000 letters, so the first case needs a second window
// size to pass 2000 outcomes. For size 1010 the sample starts are below 3000 - 1011 = 1989: a
// window at 979 to 1009 has no room for a sample before it, and one after it would have to start
// at 1989 or later.
INSTANTIATE_TEST_SUITE_P(
    Cases, FirstPhaseThreads,
    testing::Values(ThreadCase{"oneRecord", {}, denseScan(1, 60, 900, 2), false},
                    // Sizes above a third of the 3000 letters: windows in the middle cannot be sampled.
                    ThreadCase{"oneRecordWithSkippedWindows", {}, denseScan(5, 1010, 100, 1), true},
                    ThreadCase{
                        "severalRecordsWithSkippedWindows", {2500, 500}, denseScan(6, 301, 400, 2), true},
                    ThreadCase{"severalRecords", {900, 1100, 1000}, denseScan(3, 50, 250, 1), false}),
    [](const testing::TestParamInfo<ThreadCase>& info) { return info.param.name; });

// Returns the outcomes only when the scan ends normally; an exception from it would lose them, so
// the failing scan below keeps its own observer.
std::vector<WindowOutcome> refinement(const ScanSequence& genome, const std::vector<IslandList>& islands,
                                      const RefinementParameters& parameters, int threads)
{
    MemoryHandOff handOff(parameters.measure);
    RecordingObserver observer;
    scanRefinement(genome, islands, parameters, 5, threads, handOff, observer);
    return observer.outcomes;
}

TEST(RefinementThreads, GiveTheOutcomesOfOneThread)
{
    const std::string genome = genomeWithAnIsland();
    const std::vector<int> records{1200, 1800};
    // One list per record, in record order. The islands span 900 + 700 + 900 = 2500 letters, which
    // at step 1 gives enough starts for the check on 2000 outcomes.
    const std::vector<IslandList> islands{{{100, 1000}}, {{0, 700}, {900, 1800}}};
    const RefinementParameters parameters{.kmerLength = 4,
                                          .windowSize = 80,
                                          .sampleCount = 4,
                                          .windowStep = 1,
                                          .genomeFileName = "",
                                          .islandsFileName = "",
                                          .measure = 2};
    const ScanSequence sequence(genome, records);
    const auto one = refinement(sequence, islands, parameters, 1);
    ASSERT_GT(one.size(), 2000u);
    for (const int threads : threadCounts) {
        SCOPED_TRACE(testing::Message() << threads << " threads");
        expectSameOutcomes(refinement(sequence, islands, parameters, threads), one);
    }
}

// Where the island turns into the same letter as the whole background, window
// and samples are alike and the t-test cannot be evaluated: the scan ends at
// that window, after delivering every outcome before it, on any thread count.
TEST(RefinementThreads, EndAtTheSameWindowWhenATestCannotBeEvaluated)
{
    const std::string genome = std::string(1000, 'a') + randomGenome(3, 1000) + std::string(1000, 'a');
    const std::vector<IslandList> islands{{{1000, 2500}}};
    const RefinementParameters parameters{.kmerLength = 2,
                                          .windowSize = 100,
                                          .sampleCount = 3,
                                          .windowStep = 10,
                                          .genomeFileName = "",
                                          .islandsFileName = "",
                                          .measure = 1};
    // The observer is declared outside the try block, so the outcomes delivered before the
    // exception survive it and can be returned. A scan that does not throw is reported as a
    // failure but still returns, leaving message as it was.
    const auto scan = [&](int threads, std::string& message) {
        MemoryHandOff handOff(1);
        RecordingObserver observer;
        try {
            scanRefinement(ScanSequence(genome), islands, parameters, 5, threads, handOff, observer);
            ADD_FAILURE() << "the scan did not fail";
        } catch (const NumericalFailure& failure) {
            message = failure.message;
        }
        return observer.outcomes;
    };
    std::string oneMessage;
    const auto one = scan(1, oneMessage);
    // Step 10 from 1000 to 1990 makes 100 windows. The last one still holds ten random letters,
    // 1990 to 1999, before the run of a begins.
    ASSERT_EQ(one.size(), 100u);  // the windows at 1000 .. 1990; the one at 2000 is all a
    EXPECT_EQ(oneMessage, "Bad x in routine betai");
    for (const int threads : threadCounts) {
        SCOPED_TRACE(testing::Message() << threads << " threads");
        // New in each round, so a run that fails to throw leaves it empty and cannot pass with the
        // text of the run before.
        std::string message;
        expectSameOutcomes(scan(threads, message), one);
        // Must come after the scan above, which fills message.
        EXPECT_EQ(message, oneMessage);
    }
}

}  // namespace
}  // namespace tarnevo
