// A genome's analysis as one call: the results model it returns, what it
// tells its observer, and the step that puts a phase among the results in
// written positions, which tarnevo report shares.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "analysis/genome_analysis.hpp"
#include "core/failure.hpp"

namespace tarnevo {
namespace {

// A record whose file had a run of 10 N's after letter 100 and one of 5 after
// letter 200: its letters 100.. are written 10 further on, 200.. 15.
SequenceRecord recordWithGaps(std::string letters)
{
    const auto length = static_cast<std::int64_t>(letters.size());
    return {"chr", "chr gapped", std::move(letters), length + 15, {{100, 10}, {200, 15}}};
}

struct PhaseCase {
    std::string name;
    Island island;  // letters, as island calling merged it
    std::int64_t writtenStart, writtenEnd;  // among the results; both -1: left out
};

void PrintTo(const PhaseCase& c, std::ostream* out) { *out << c.name; }

class RecordPhaseIslands : public testing::TestWithParam<PhaseCase> {};

TEST_P(RecordPhaseIslands, AreInWrittenPositionsClampedToTheRecord)
{
    const SequenceRecord record = recordWithGaps(std::string(300, 'g'));
    GenomeResults results;
    results.records.push_back(recordResultOf(record));
    addRecordPhase(results, record, ScanPhase::first, {{}, {GetParam().island}});
    if (GetParam().writtenStart < 0) {
        EXPECT_TRUE(results.islands.empty());
        return;
    }
    ASSERT_EQ(results.islands.size(), 1u);
    EXPECT_EQ(results.islands[0].start, GetParam().writtenStart);
    EXPECT_EQ(results.islands[0].end, GetParam().writtenEnd);
    EXPECT_EQ(results.islands[0].windows, GetParam().island.windows);
    EXPECT_DOUBLE_EQ(results.islands[0].gcFraction, 1.0);
}

INSTANTIATE_TEST_SUITE_P(
    Islands, RecordPhaseIslands,
    testing::Values(PhaseCase{"beforeTheGaps", {10, 90, 3, 1e-4}, 10, 90},
                    // The end is exclusive: letter 99 is written at 99, so the island ends at 100.
                    PhaseCase{"endingAtAGap", {50, 100, 3, 1e-4}, 50, 100},
                    PhaseCase{"acrossBothGaps", {50, 250, 3, 1e-4}, 50, 265},
                    PhaseCase{"pastTheEnd", {250, 301, 2, 1e-3}, 265, 315},
                    PhaseCase{"beforeTheStart", {-1, 20, 2, 1e-3}, 0, 20},
                    PhaseCase{"emptyOnceClamped", {300, 301, 1, 1e-3}, -1, -1}),
    [](const testing::TestParamInfo<PhaseCase>& info) { return info.param.name; });

// A window among the results keeps its letters (clamped to the record) and
// its P-value; writtenResults moves it onto the written positions.
TEST(AddRecordPhase, WindowsAreInLetters)
{
    const SequenceRecord record = recordWithGaps(std::string(300, 'a'));
    GenomeResults results;
    const SignificantWindow window{40, 120.5, 0.00123456789};  // letters 100..139 (first phase: centre - size / 2)
    const SignificantWindow last{40, 290.0, 0.5};               // letters 270..309, clamped to 270..299
    addRecordPhase(results, record, ScanPhase::first, {{window, last}, {}});
    ASSERT_EQ(results.windows.size(), 2u);
    EXPECT_EQ(results.windows[0].start, 100);
    EXPECT_EQ(results.windows[0].end, 140);
    EXPECT_DOUBLE_EQ(results.windows[0].centre, 120.5);
    EXPECT_EQ(results.windows[0].pValue, 0.00123456789);
    EXPECT_EQ(results.windows[1].start, 270);
    EXPECT_EQ(results.windows[1].end, 300);
}

// Uniform letters with an AT-rich stretch at [16000, 24000) of 40,000.
std::string genomeWithAStretch()
{
    std::mt19937 random{7};
    std::string letters(40000, 'a');
    for (char& letter : letters) letter = "acgt"[random() >> 30];
    for (int i = 16000; i < 24000; ++i)
        if (random() % 10 < 9) letters[static_cast<std::size_t>(i)] = "aatt"[random() >> 30];
    return letters;
}

GenomeAnalysisRequest smallRequest()
{
    GenomeAnalysisRequest request;
    request.name = "g";
    request.scan.replicons = {{0}};
    request.seeds = {20261225, 5, 6};
    request.scan.first = {.kmerLength = 3, .windowSize = 2000, .sampleCount = 10, .windowStep = 500,
                     .windowIncrement = 20000, .genomeFileName = {}, .measure = 2};
    request.scan.refinement = RefinementParameters{.kmerLength = 3, .windowSize = 1000, .sampleCount = 10,
                                              .windowStep = 250, .genomeFileName = {}, .islandsFileName = {},
                                              .measure = 2};
    request.scan.firstCalling = {std::nullopt, 2};
    request.scan.refinementCalling = {std::nullopt, 1};
    request.scan.calibration = std::nullopt;
    request.evidence.enabled = false;  // no child tools: composition alone
    request.calling = CallingRule::composition;
    return request;
}

class Recording final : public GenomeAnalysisObserver {
public:
    std::vector<std::string> leftOut;
    bool anyKept = false;
    int phases = 0;
    void knownIslandsLeftOut(const std::vector<std::string>& records, bool kept) override
    {
        leftOut = records;
        anyKept = kept;
    }
    void phaseStarted(int, ScanPhase, long long) override { ++phases; }
};

// The whole analysis in one call: the scans of every seed, the replicates'
// support on each island, the cut-offs of each phase and replicon, the
// islands numbered, and the known islands of other records told, not printed.
TEST(AnalyseGenome, ReturnsTheNumberedResultsWithTheirSettingsAndTellsTheObserver)
{
    const std::vector<SequenceRecord> records = {{"chr", "chr", genomeWithAStretch(), 40000, {}}};
    GenomeAnalysisRequest request = smallRequest();
    request.knownFile = "known.bed";
    request.known = {{"chr", 100, 200, "mine", 1}, {"elsewhere", 1, 2, "", 2}};
    Recording observer;
    const GenomeAnalysis analysis = analyseGenome(records, request, MobilityModels{}, observer);
    const GenomeResults& results = analysis.results;
    EXPECT_EQ(observer.leftOut, std::vector<std::string>{"elsewhere"});
    EXPECT_TRUE(observer.anyKept);
    EXPECT_EQ(observer.phases, 6);  // two phases for each of three seeds
    ASSERT_EQ(results.known.size(), 1u);
    EXPECT_EQ(results.seed, 20261225u);
    EXPECT_TRUE(results.refined);
    ASSERT_EQ(results.callings.size(), 2u);
    EXPECT_EQ(results.callings[0].phase, ScanPhase::first);
    EXPECT_TRUE(results.callings[0].byFdr);
    EXPECT_TRUE(results.callings[0].coreCutOff.has_value());
    EXPECT_EQ(results.callings[1].phase, ScanPhase::refinement);
    // The stretch is found in both phases and numbered.
    int first = 0, refined = 0;
    for (const IslandResult& island : results.islands) {
        (island.phase == ScanPhase::first ? first : refined) += 1;
        EXPECT_FALSE(island.id.empty());
        EXPECT_LT(island.start, 24000);
        EXPECT_GT(island.end, 16000);
    }
    EXPECT_GE(first, 1);
    EXPECT_GE(refined, 1);
    // The scan returned is the run's own, in letters, with its windows.
    EXPECT_EQ(analysis.scan.seed, 20261225u);
    EXPECT_FALSE(analysis.scan.first.records.at(0).windows.empty());
}

// The threads change nothing of the results.
TEST(AnalyseGenome, GivesTheSameResultsAtEveryThreadCount)
{
    const std::vector<SequenceRecord> records = {{"chr", "chr", genomeWithAStretch(), 40000, {}}};
    GenomeAnalysisRequest request = smallRequest();
    GenomeAnalysisObserver quiet;
    const GenomeResults one = analyseGenome(records, request, MobilityModels{}, quiet).results;
    request.scan.threads = 4;
    const GenomeResults four = analyseGenome(records, request, MobilityModels{}, quiet).results;
    ASSERT_EQ(one.islands.size(), four.islands.size());
    for (std::size_t i = 0; i < one.islands.size(); ++i) {
        EXPECT_EQ(one.islands[i].start, four.islands[i].start);
        EXPECT_EQ(one.islands[i].end, four.islands[i].end);
        EXPECT_EQ(one.islands[i].evidence.scansCalling, four.islands[i].evidence.scansCalling);
    }
    ASSERT_EQ(one.windows.size(), four.windows.size());
    for (std::size_t i = 0; i < one.windows.size(); ++i) EXPECT_EQ(one.windows[i].pValue, four.windows[i].pValue);
}

TEST(AnalyseGenome, WithoutASeedIsAFailure)
{
    const std::vector<SequenceRecord> records = {{"chr", "chr", genomeWithAStretch(), 40000, {}}};
    GenomeAnalysisRequest request = smallRequest();
    request.seeds.clear();
    GenomeAnalysisObserver quiet;
    EXPECT_THROW(analyseGenome(records, request, MobilityModels{}, quiet), Failure);
}

}  // namespace
}  // namespace tarnevo
