// The refinement scan over one or several records: the background the islands
// leave, the windows inside each island, where their samples are drawn and how
// each is judged, against a model of the scan written in the test.
#include "scan/refinement.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "support/reference_scan.hpp"
#include "support/scan_recording.hpp"

namespace tarnevo {
namespace {

using testing_support::expectJudgedAsReference;
using testing_support::expectSameOutcomes;
using testing_support::genomeWithAnIsland;
using testing_support::randomGenome;
using testing_support::RecordingHandOff;
using testing_support::RecordingObserver;
using testing_support::ReferenceGenerator;
using testing_support::refinementInMemory;

// ---------------------------------------------------------------------------
// The background of the model and the windows inside an island

// The model's background of one record: the letters outside its islands, in
// order, the kept stretches joined.
std::string backgroundOf(std::string_view letters, const IslandList& islands)
{
    std::string background;
    std::size_t kept = 0;  // first letter not yet looked at
    for (const Island& island : islands) {
        background.append(letters.substr(kept, static_cast<std::size_t>(island.start) - kept));
        kept = static_cast<std::size_t>(island.end);
    }
    if (kept < letters.size()) background.append(letters.substr(kept));
    return background;
}

TEST(ModelBackground, CutsTheIslandsOutAndJoinsWhatIsLeft)
{
    std::mt19937 random{1};
    const std::string g = randomGenome(random, 100);

    // Islands 10-20 and 50-60: letters 0-9, 20-49 and 60-99 stay, 80 of them;
    // the letters at 20 and 60 belong to the background.
    const IslandList islands = {{10, 20}, {50, 60}};
    EXPECT_EQ(totalIslandLength(islands), 20);
    EXPECT_EQ(backgroundOf(g, islands), g.substr(0, 10) + g.substr(20, 30) + g.substr(60, 40));

    // An island that ends at the genome's end leaves nothing after it.
    EXPECT_EQ(backgroundOf(g, {{10, 20}, {90, 100}}), g.substr(0, 10) + g.substr(20, 70));
    // An island that starts at 1 keeps letter 0.
    EXPECT_EQ(backgroundOf(g, {{1, 99}}), g.substr(0, 1) + g.substr(99, 1));
}

TEST(RefinementWindowStarts, StepThroughTheIslandBelowItsEndLessTheWindow)
{
    std::vector<int> expected;
    for (int start = 1000; start <= 1350; start += 50) expected.push_back(start);
    EXPECT_EQ(refinementWindowStarts({1000, 1500}, 100, 50), expected);  // 8 windows; 1400 is not below 1400
    EXPECT_EQ(refinementWindowStarts({700, 801}, 100, 50), std::vector<int>{700});
    EXPECT_EQ(refinementWindowStarts({700, 800}, 100, 50), std::vector<int>{});
    EXPECT_EQ(refinementWindowStarts({700, 750}, 100, 50), std::vector<int>{});
}

// ---------------------------------------------------------------------------
// A refinement of several records against a model of it

// Records of 1200 and 1800 letters with two islands each, in the record's own
// coordinates; one island ends at its record's end, one starts at its start.
const std::vector<int> recordLengths{1200, 1800};
const std::vector<IslandList> recordIslands{{{100, 400}, {900, 1200}}, {{0, 300}, {1000, 1500}}};

RefinementParameters refinementRun(int measure)
{
    return {.kmerLength = 2,
            .windowSize = 101,
            .sampleCount = 4,
            .windowStep = 50,
            .genomeFileName = "",
            .islandsFileName = "",
            .measure = measure};
}

struct ModelWindow {
    int record, start, local;
    std::vector<int> sampleStarts;
};

struct ModelRefinement {
    std::string background;
    std::vector<int> backgroundLengths;  // what is left of each record
    std::vector<ModelWindow> windows;
};

bool insideOneRecord(const std::vector<int>& lengths, int start, int size)
{
    int first = 0;
    for (const int length : lengths) {
        if (start >= first && start + size <= first + length) return true;
        first += length;
    }
    return false;
}

// The background is every record with its islands cut out, the records back
// to back; a sample start is randomBelow(T - W - 1) over the background's T
// letters, redrawn until the sample lies inside what is left of one record.
ModelRefinement modelRefinement(const std::string& genome, const RefinementParameters& p, std::uint32_t seed)
{
    ModelRefinement model;
    int recordStart = 0;
    for (std::size_t r = 0; r < recordLengths.size(); ++r) {
        const std::string left = backgroundOf(std::string_view(genome).substr(static_cast<std::size_t>(recordStart),
                                                                              static_cast<std::size_t>(recordLengths[r])),
                                              recordIslands[r]);
        model.background += left;
        model.backgroundLengths.push_back(static_cast<int>(left.size()));
        recordStart += recordLengths[r];
    }
    const int range = static_cast<int>(model.background.size()) - p.windowSize - 1;
    ReferenceGenerator generator(seed);
    recordStart = 0;
    for (std::size_t r = 0; r < recordLengths.size(); ++r) {
        for (const Island& island : recordIslands[r])
            for (int local = island.start; local < island.end - p.windowSize; local += p.windowStep) {
                ModelWindow window{static_cast<int>(r), recordStart + local, local, {}};
                for (int j = 0; j < 3 * p.sampleCount; ++j) {
                    int start = 0;
                    do start = generator.randomBelow(range);
                    while (!insideOneRecord(model.backgroundLengths, start, p.windowSize));
                    window.sampleStarts.push_back(start);
                }
                model.windows.push_back(window);
            }
        recordStart += recordLengths[r];
    }
    return model;
}

constexpr std::uint32_t seed = 777;

class RefinementOverRecords : public testing::TestWithParam<int> {};

TEST_P(RefinementOverRecords, ProbesSamplesTheBackgroundAndJudgesAsTheModel)
{
    const int measure = GetParam();
    const std::string genome = genomeWithAnIsland();
    const RefinementParameters parameters = refinementRun(measure);
    const ScanSequence sequence(genome, recordLengths);

    MemoryHandOff memory(measure);
    RecordingHandOff handOff(memory);
    RecordingObserver observer;
    const RefinementSummary summary =
        scanRefinement(sequence, recordIslands, parameters, seed, 1, handOff, observer);

    const ModelRefinement model = modelRefinement(genome, parameters, seed);
    ASSERT_EQ(model.backgroundLengths, (std::vector<int>{600, 1000}));
    EXPECT_EQ(summary.backgroundLength, 1600);
    EXPECT_EQ(summary.windowsJudged, static_cast<long long>(model.windows.size()));
    ASSERT_EQ(observer.outcomes.size(), model.windows.size());
    ASSERT_EQ(handOff.windows.size(), model.windows.size());
    for (std::size_t i = 0; i < model.windows.size(); ++i) {
        const ModelWindow& expected = model.windows[i];
        const ProbingWindow& window = observer.outcomes[i].window;
        SCOPED_TRACE(testing::Message() << "window " << i << " at " << expected.start);
        EXPECT_EQ(window.record, expected.record);
        EXPECT_EQ(window.start, expected.start);
        EXPECT_EQ(window.localStart, expected.local);
        EXPECT_EQ(window.size, 101);
        EXPECT_EQ(window.centre, expected.local + 50.5);
        EXPECT_TRUE(insideOneRecord(recordLengths, window.start, window.size));
        EXPECT_EQ(handOff.windows[i].sampleStarts, expected.sampleStarts);
        for (const int start : handOff.windows[i].sampleStarts)
            EXPECT_TRUE(insideOneRecord(model.backgroundLengths, start, window.size))
                << "sample at " << start;
    }
    // The samples are read from the background, the windows from the genome.
    expectJudgedAsReference(handOff.windows, observer.outcomes, genome, model.background,
                            parameters.kmerLength, measure);
}

INSTANTIATE_TEST_SUITE_P(Measures, RefinementOverRecords, testing::Range(1, 7),
                         [](const testing::TestParamInfo<int>& info) {
                             return "measure" + std::to_string(info.param);
                         });

TEST(Refinement, OneRecordGivesTheScanOfTheSingleSequence)
{
    const std::string genome = genomeWithAnIsland();
    const std::vector<int> oneRecord{static_cast<int>(genome.size())};
    const std::vector<IslandList> islands{{{1000, 1600}, {2500, 3000}}};
    const RefinementParameters parameters = refinementRun(5);
    const auto single = refinementInMemory(ScanSequence(genome), islands, parameters, seed);
    ASSERT_FALSE(single.empty());
    expectSameOutcomes(refinementInMemory(ScanSequence(genome, oneRecord), islands, parameters, seed),
                       single);
}

TEST(Refinement, FailsWhenNoRecordLeavesABackgroundWindow)
{
    // 50 background letters in each record: 100 in all, but no 60 in one record.
    const std::string genome = randomGenome(9, 600);
    const std::vector<int> lengths{300, 300};
    const std::vector<IslandList> islands{{{0, 250}}, {{50, 300}}};
    RefinementParameters parameters = refinementRun(1);
    parameters.windowSize = 60;
    MemoryHandOff handOff(1);
    RecordingObserver observer;
    try {
        scanRefinement(ScanSequence(genome, lengths), islands, parameters, seed, 1, handOff, observer);
        ADD_FAILURE() << "the scan did not fail";
    } catch (const BackgroundTooShort& problem) {
        EXPECT_EQ(problem.windowSize(), 60);
        EXPECT_EQ(problem.longestStretch(), 50);
    }
    EXPECT_TRUE(observer.outcomes.empty());
}

}  // namespace
}  // namespace tarnevo
