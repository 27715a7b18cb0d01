// The first-phase scan over one or several records: which windows it probes,
// where it draws their samples, and how each is judged, against a model of
// the scan written in the test.
#include "scan/first_phase.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "support/reference_scan.hpp"
#include "support/scan_recording.hpp"

namespace tarnevo {
namespace {

using testing_support::expectJudgedAsReference;
using testing_support::expectSameOutcomes;
using testing_support::firstPhaseInMemory;
using testing_support::genomeWithAnIsland;
using testing_support::RecordingHandOff;
using testing_support::RecordingObserver;
using testing_support::ReferenceGenerator;

// ---------------------------------------------------------------------------
// Geometry

TEST(FirstPhaseGeometry, ProbingWindowsStartEveryStepBelowTheLastFullWindow)
{
    std::vector<int> expected;
    for (int start = 0; start <= 850; start += 50) expected.push_back(start);
    EXPECT_EQ(probingWindowStarts(100, 50, 1000), expected);  // 18 windows; 900 is not below 1000 - 100
    EXPECT_EQ(probingWindowStarts(100, 1000, 101), std::vector<int>{0});
    EXPECT_EQ(probingWindowStarts(100, 1, 100), std::vector<int>{});
}

TEST(FirstPhaseGeometry, WindowSizesGrowUpToTwentyThousandAndBelowTheGenomeLength)
{
    struct Case {
        int windowSize, windowIncrement, genomeLength;
        std::vector<int> sizes;
    };
    const Case cases[] = {
        {5000, 1000, 12000, {5000, 6000, 7000, 8000, 9000, 10000, 11000}},
        {18000, 1000, 5'000'000, {18000, 19000, 20000}},
        {20001, 1000, 5'000'000, {}},
        {100, 300, 101, {100}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(firstPhaseWindowSizes(c.windowSize, c.windowIncrement, c.genomeLength), c.sizes)
            << "initial " << c.windowSize << ", increment " << c.windowIncrement << ", genome "
            << c.genomeLength;
}

// ---------------------------------------------------------------------------
// A scan of several records against a model of it

// A window lies in record r when it starts at or after the record's start and
// ends at or before its end.
struct Records {
    std::vector<int> lengths;
    int startOf(int record) const
    {
        int start = 0;
        for (int r = 0; r < record; ++r) start += lengths[static_cast<std::size_t>(r)];
        return start;
    }
    int total() const { return startOf(static_cast<int>(lengths.size())); }
    bool insideOne(int start, int size) const
    {
        for (int r = 0; r < static_cast<int>(lengths.size()); ++r)
            if (start >= startOf(r) && start + size <= startOf(r + 1)) return true;
        return false;
    }
};

struct ModelWindow {
    int record, start, local, size;
    std::vector<int> sampleStarts;
};

struct ModelScan {
    std::vector<ModelWindow> windows;
    std::vector<int> sizes;  // the sizes scanned
    long long skipped = 0;
    int notices = 0;  // one per size with skipped windows, one for the size the scan stops at
};

// Sample starts are (124 d) mod (L - n - 1), redrawn until the window is clear
// of the probing window and inside one record. A probing window no draw can
// sample is skipped; when the first window of a size cannot be sampled the
// scan stops there.
ModelScan modelFirstPhase(const Records& records, const FirstPhaseParameters& p, std::uint32_t seed)
{
    ModelScan scan;
    ReferenceGenerator generator(seed);
    const int length = records.total();
    const int longest = *std::max_element(records.lengths.begin(), records.lengths.end());
    for (int n = p.windowSize; n <= 20000 && n < longest; n += p.windowIncrement) {
        const int range = length - n - 1;
        const auto admissible = [&](int r, int pos) {
            return (r <= pos - n || r >= pos + n) && records.insideOne(r, n);
        };
        const auto canSample = [&](int pos) {
            for (int draw = 0; range >= 1 && draw <= 32767; ++draw)
                if (admissible(draw * 124 % range, pos)) return true;
            return false;
        };
        int first = 0;  // the first record holding a window of this size
        while (records.lengths[static_cast<std::size_t>(first)] <= n) ++first;
        if (!canSample(records.startOf(first))) {
            ++scan.notices;
            break;
        }
        scan.sizes.push_back(n);
        long long skippedHere = 0;
        for (int r = 0; r < static_cast<int>(records.lengths.size()); ++r)
            for (int local = 0; local < records.lengths[static_cast<std::size_t>(r)] - n;
                 local += p.windowStep) {
                const int pos = records.startOf(r) + local;
                if (!canSample(pos)) {
                    ++skippedHere;
                    continue;
                }
                ModelWindow window{r, pos, local, n, {}};
                for (int j = 0; j < 3 * p.sampleCount; ++j) {
                    int start = 0;
                    do start = generator.randomBelow(range);
                    while (!admissible(start, pos));
                    window.sampleStarts.push_back(start);
                }
                scan.windows.push_back(window);
            }
        scan.skipped += skippedHere;
        if (skippedHere > 0) ++scan.notices;
    }
    return scan;
}

constexpr std::uint32_t seed = 4242;

// Records of 2500 and 500 letters. Size 301 and 701 are sampled everywhere;
// 1101 fits the first record only, and its windows at 400..1000 have no sample
// clear of them; at 1501 not even the first window can be sampled.
const Records severalRecords{{2500, 500}};

FirstPhaseParameters severalRecordsRun(int measure)
{
    return {.kmerLength = 2,
            .windowSize = 301,
            .sampleCount = 3,
            .windowStep = 200,
            .windowIncrement = 400,
            .genomeFileName = "",
            .measure = measure};
}

class FirstPhaseOverRecords : public testing::TestWithParam<int> {};

TEST_P(FirstPhaseOverRecords, ProbesSamplesAndJudgesAsTheModel)
{
    const int measure = GetParam();
    const std::string genome = genomeWithAnIsland();
    ASSERT_EQ(static_cast<int>(genome.size()), severalRecords.total());
    const FirstPhaseParameters parameters = severalRecordsRun(measure);
    const ScanSequence sequence(genome, severalRecords.lengths);

    MemoryHandOff memory(measure);
    RecordingHandOff handOff(memory);
    RecordingObserver observer;
    const FirstPhaseSummary summary = scanFirstPhase(sequence, parameters, seed, 1, handOff, observer);

    const ModelScan model = modelFirstPhase(severalRecords, parameters, seed);
    ASSERT_EQ(model.sizes, (std::vector<int>{301, 701, 1101})) << "the case does not test what it says";
    ASSERT_EQ(model.skipped, 4);
    EXPECT_EQ(summary.windowSizes, model.sizes);
    EXPECT_EQ(summary.windowsSkipped, model.skipped);
    EXPECT_EQ(summary.windowsJudged, static_cast<long long>(model.windows.size()));
    EXPECT_EQ(static_cast<int>(observer.notices.size()), model.notices);

    ASSERT_EQ(observer.outcomes.size(), model.windows.size());
    ASSERT_EQ(handOff.windows.size(), model.windows.size());
    for (std::size_t i = 0; i < model.windows.size(); ++i) {
        const ModelWindow& expected = model.windows[i];
        const ProbingWindow& window = observer.outcomes[i].window;
        SCOPED_TRACE(testing::Message()
                     << "window " << i << " at " << expected.start << ", size " << expected.size);
        EXPECT_EQ(window.record, expected.record);
        EXPECT_EQ(window.start, expected.start);
        EXPECT_EQ(window.localStart, expected.local);
        EXPECT_EQ(window.size, expected.size);
        EXPECT_EQ(window.centre, expected.local + expected.size / 2);
        // Neither the window nor any of its samples crosses from one record into the next.
        EXPECT_TRUE(severalRecords.insideOne(window.start, window.size));
        EXPECT_EQ(handOff.windows[i].sampleStarts, expected.sampleStarts);
        for (const int start : handOff.windows[i].sampleStarts) {
            EXPECT_TRUE(severalRecords.insideOne(start, window.size)) << "sample at " << start;
            EXPECT_TRUE(start + window.size <= window.start || start >= window.start + window.size)
                << "sample at " << start << " overlaps the window";
        }
    }
    expectJudgedAsReference(handOff.windows, observer.outcomes, genome, genome, parameters.kmerLength,
                            measure);
}

INSTANTIATE_TEST_SUITE_P(Measures, FirstPhaseOverRecords, testing::Range(1, 7),
                         [](const testing::TestParamInfo<int>& info) {
                             return "measure" + std::to_string(info.param);
                         });

TEST(FirstPhaseOverRecords, TellsTheObserverEverySizeWithItsWindowCount)
{
    const std::string genome = genomeWithAnIsland();
    RecordingObserver observer;
    MemoryHandOff handOff(1);
    scanFirstPhase(ScanSequence(genome, severalRecords.lengths), severalRecordsRun(1), seed, 1, handOff,
                   observer);
    // Windows of each size, skipped ones included: record 0 starts below 2500 - n, record 1 below 500 - n.
    EXPECT_EQ(observer.sizes,
              (std::vector<RecordingObserver::SizeStart>{{301, 11 + 1}, {701, 9}, {1101, 7}}));
}

TEST(FirstPhase, OneRecordGivesTheScanOfTheSingleSequence)
{
    const std::string genome = genomeWithAnIsland();
    const std::vector<int> oneRecord{static_cast<int>(genome.size())};
    FirstPhaseParameters parameters = severalRecordsRun(4);
    parameters.windowSize = 1301;
    parameters.windowIncrement = 500;  // 1301 skips windows, 1801 stops the scan
    const auto single = firstPhaseInMemory(ScanSequence(genome), parameters, seed);
    ASSERT_FALSE(single.empty());
    expectSameOutcomes(firstPhaseInMemory(ScanSequence(genome, oneRecord), parameters, seed), single);
}

}  // namespace
}  // namespace tarnevo
