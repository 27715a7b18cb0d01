// The genome scan as one call: both phases over every replicon, their island
// calling by a cut-off or by a false discovery rate, given islands refined
// alone, and replicate scans, all without a front end.
#include "islands/genome_scan.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "findings/read_back.hpp"
#include "islands/island_caller.hpp"
#include "scan/first_phase.hpp"
#include "scan/refinement.hpp"

namespace tarnevo {
namespace {

// Uniform letters with a stretch of AT-rich ones at [islandStart, islandEnd).
std::string genomeWithAStretch(std::uint32_t seed, int length, int islandStart, int islandEnd)
{
    // The standard fixes what mt19937 yields for a seed, but not what the library's distributions
    // make of it. Plain shifts and remainders therefore keep the letters the same on every
    // platform.
    std::mt19937 random{seed};
    std::string letters(static_cast<std::size_t>(length), 'a');
    // The generator gives 32 bits; shifting by 30 leaves the top two, an index from 0 to 3 into
    // the four letters.
    for (char& letter : letters) letter = "acgt"[random() >> 30];
    // About nine letters in ten are redrawn as a or t and the rest keep their uniform letter, so
    // the stretch is about 95% AT (0.9 + 0.1 × 0.5). Equal bounds plant nothing.
    for (int i = islandStart; i < islandEnd; ++i)
        if (random() % 10 < 9) letters[static_cast<std::size_t>(i)] = "aatt"[random() >> 30];
    return letters;
}

// 40,000 letters with an island at 16,000-24,000: one size of window 2000
// every 500 letters, 10 samples each; the refinement at window 1000 by 250.
struct Genome {
    // The letters are kept beside the request made from them and last as long as it does.
    std::string letters = genomeWithAStretch(7, 40000, 16000, 24000);
    GenomeScanRequest request;

    Genome()
    {
        request.letters = letters;
        request.recordLengths = {static_cast<int>(letters.size())};
        // A replicon is a list of record indices; here the one record is the whole genome.
        request.replicons = {{0}};
        request.first = {.kmerLength = 3,
                         .windowSize = 2000,
                         .sampleCount = 10,
                         .windowStep = 500,
                         .windowIncrement = 20000,
                         .genomeFileName = {},
                         .measure = 2};
        request.refinement = RefinementParameters{.kmerLength = 3,
                                                  .windowSize = 1000,
                                                  .sampleCount = 10,
                                                  .windowStep = 250,
                                                  .genomeFileName = {},
                                                  .islandsFileName = {},
                                                  .measure = 2};
        // Without a cut-off, islands are called by the false discovery rate. The second value is
        // the fewest windows an island may have: two here, one in the refinement.
        request.firstCalling = {std::nullopt, 2};
        request.refinementCalling = {std::nullopt, 1};
        request.threads = 1;
    }
};

// Runs one scan with an observer that does nothing with what it is told. One seed gives one scan,
// so the front of the result is the whole of it. The default seed is fixed, which lets tests
// compare separate runs exactly.
GenomeScan scanOnce(const GenomeScanRequest& request, std::uint32_t seed = 20261225)
{
    GenomeScanObserver quiet;
    const std::uint32_t seeds[] = {seed};
    return scanGenome(request, seeds, quiet).front();
}

// The scan calls islands on P-values as they read back from their printed lines, so a test that
// repeats the calling has to round the windows in the same way first.
std::vector<SignificantWindow> asRead(const std::vector<SignificantWindow>& windows)
{
    std::vector<SignificantWindow> read;
    for (const SignificantWindow& window : windows) read.push_back(windowAsRead(window));
    return read;
}

// One island has to hold the whole range; two that cover it only together do not count.
bool covers(const std::vector<Island>& islands, std::int64_t start, std::int64_t end)
{
    return std::any_of(islands.begin(), islands.end(),
                       [&](const Island& island) { return island.start <= start && island.end >= end; });
}

void expectSamePhase(const PhaseScan& actual, const PhaseScan& expected)
{
    EXPECT_EQ(actual.windowsJudged, expected.windowsJudged);
    // A failed ASSERT leaves only this helper, not the test that called it. It is needed here
    // because the loop indexes both lists by the expected size.
    ASSERT_EQ(actual.records.size(), expected.records.size());
    for (std::size_t r = 0; r < expected.records.size(); ++r) {
        SCOPED_TRACE(testing::Message() << "record " << r);
        EXPECT_EQ(actual.records[r].windows, expected.records[r].windows);
        EXPECT_EQ(actual.records[r].islands, expected.records[r].islands);
    }
    ASSERT_EQ(actual.replicons.size(), expected.replicons.size());
    for (std::size_t i = 0; i < expected.replicons.size(); ++i) {
        EXPECT_EQ(actual.replicons[i].replicon, expected.replicons[i].replicon);
        EXPECT_EQ(actual.replicons[i].windowsJudged, expected.replicons[i].windowsJudged);
        EXPECT_EQ(actual.replicons[i].coreCutOff, expected.replicons[i].coreCutOff);
        // Only the number of inflations is compared, not their values.
        EXPECT_EQ(actual.replicons[i].inflations.size(), expected.replicons[i].inflations.size());
    }
}

void expectSameScan(const GenomeScan& actual, const GenomeScan& expected)
{
    EXPECT_EQ(actual.seed, expected.seed);
    EXPECT_EQ(actual.scanned, expected.scanned);
    {
        // The inner braces end this trace before the next one begins; otherwise a failure in the
        // refinement would carry both labels.
        SCOPED_TRACE("first phase");
        expectSamePhase(actual.first, expected.first);
    }
    SCOPED_TRACE("refinement");
    expectSamePhase(actual.refinement, expected.refinement);
}

TEST(GenomeScan, CallsThePlantedIslandByACutOffAndByTheFalseDiscoveryRate)
{
    Genome genome;
    // Both scans use the same seed and the request changes only in its calling, so any difference
    // between them comes from the calling alone. It also lets the windows of this scan serve below
    // to check the islands of the other.
    const GenomeScan byRate = scanOnce(genome.request);
    genome.request.firstCalling.cutOffPValue = 0.001;
    genome.request.refinementCalling.cutOffPValue = 0.001;
    const GenomeScan byCutOff = scanOnce(genome.request);

    // Calling decides nothing about the first phase's windows.
    ASSERT_FALSE(byRate.first.records[0].windows.empty());
    EXPECT_EQ(byCutOff.first.records[0].windows, byRate.first.records[0].windows);
    EXPECT_EQ(byRate.first.windowsJudged,
              firstPhaseWindowCount(genome.request.first, genome.request.recordLengths));

    // By the rate: cores at the Benjamini-Hochberg cut-off over every window
    // judged, extended through the windows at 0.1.
    ASSERT_EQ(byRate.first.replicons.size(), 1u);
    const RepliconPhase& replicon = byRate.first.replicons[0];
    const std::vector<SignificantWindow> windows = asRead(byRate.first.records[0].windows);
    std::vector<double> pValues;
    for (const SignificantWindow& window : windows) pValues.push_back(window.pValue);
    // The number of windows judged is passed apart from the P-values because the rate counts every
    // test made, not just the windows listed. In the Benjamini-Hochberg procedure with 100 windows
    // judged, for example, the fifth smallest P-value is held against 5 × 0.1 / 100 = 0.005. The
    // result can be empty, so it is asserted before it is dereferenced.
    const std::optional<double> core =
        benjaminiHochbergThreshold(pValues, static_cast<std::size_t>(replicon.windowsJudged), 0.1);
    ASSERT_TRUE(core);
    EXPECT_EQ(replicon.coreCutOff, core);
    EXPECT_EQ(byRate.first.records[0].islands, callIslandsWithCores(windows, *core, 0.1, 2));
    // The range asked for lies 1,000 letters inside each edge of the planted island, since windows
    // that straddle an edge blur where the called island ends.
    EXPECT_TRUE(covers(byRate.first.records[0].islands, 17000, 23000));

    // By the cut-off: every window at or under it, no cores.
    EXPECT_FALSE(byCutOff.first.replicons[0].coreCutOff);
    EXPECT_EQ(byCutOff.first.records[0].islands, callIslandsFromRows(windows, 0.001, 2));
    EXPECT_TRUE(covers(byCutOff.first.records[0].islands, 17000, 23000));
    // If both ways of calling gave the same islands here, the checks above could not tell one from
    // the other.
    EXPECT_NE(byCutOff.first.records[0].islands, byRate.first.records[0].islands);

    // Both refine what they called, inside the planted island.
    for (const GenomeScan* scan : {&byRate, &byCutOff}) {
        // The expected count is worked out from the islands as read back, with the record's length
        // of 40,000, because those are the stretches the refinement scans.
        EXPECT_EQ(scan->refinement.windowsJudged,
                  refinementWindowCount({islandsAsRead(scan->first.records[0].islands, 40000)}, 1000, 250));
        ASSERT_FALSE(scan->refinement.records[0].islands.empty());
        for (const Island& island : scan->refinement.records[0].islands) {
            // Together the two bounds ask for an overlap with the planted island widened by 500
            // letters on each side, not for containment. An island at 15,000-16,000 would pass,
            // one at 10,000-15,000 would not.
            EXPECT_LT(island.start, 24500);
            EXPECT_GT(island.end, 15500);
        }
    }
}

TEST(GenomeScan, DecidesOnThePValuesAsTheirLinesReadBack)
{
    Genome genome;
    // This scan serves to learn the P-values. The later one has the same seed, so it judges the
    // same windows and a cut-off can be chosen from them in advance.
    const std::vector<SignificantWindow> windows = scanOnce(genome.request).first.records[0].windows;
    // A window whose P-value rounds down on its line: a cut-off at the
    // rounded value keeps it as read, not as the test gave it.
    const auto rounded = std::find_if(windows.begin(), windows.end(), [](const SignificantWindow& window) {
        return pValueAsRead(window.pValue) < window.pValue;
    });
    // The iterator is dereferenced next, and without such a window the test could not tell rounded
    // from unrounded values.
    ASSERT_NE(rounded, windows.end());
    const double cutOff = pValueAsRead(rounded->pValue);
    // With a fewest of one window, a window that passes the cut-off cannot be dropped again for
    // making too small an island.
    genome.request.firstCalling = {cutOff, 1};
    const GenomeScan scan = scanOnce(genome.request);

    // Windows are counted rather than islands, since one more window may only lengthen an island
    // that is there already.
    const auto windowsIn = [](const std::vector<Island>& islands) {
        int total = 0;
        for (const Island& island : islands) total += island.windows;
        return total;
    };
    const std::vector<Island>& called = scan.first.records[0].islands;
    EXPECT_EQ(called, callIslandsFromRows(asRead(windows), cutOff, 1));
    // The chosen window equals the cut-off as read but lies above it as the test gave it, so
    // calling on the unrounded values has to come out with fewer windows.
    EXPECT_GT(windowsIn(called), windowsIn(callIslandsFromRows(windows, cutOff, 1)));
}

TEST(GenomeScan, RefinesGivenIslandsAsItRefinesItsOwn)
{
    Genome genome;
    const GenomeScan chained = scanOnce(genome.request);
    ASSERT_FALSE(chained.first.records[0].islands.empty());

    GenomeScanRequest given = genome.request;
    // The outer vector has one island list per record. The islands are rounded as on their lines
    // because the chained scan also refines them in that form.
    given.givenIslands = std::vector<IslandList>{islandsAsRead(chained.first.records[0].islands, 40000)};
    const GenomeScan alone = scanOnce(given);
    // Given islands take the place of the first phase, so its results stay empty, while the record
    // still counts as scanned.
    EXPECT_TRUE(alone.first.records.empty());
    EXPECT_TRUE(alone.first.replicons.empty());
    EXPECT_EQ(alone.first.windowsJudged, 0);
    EXPECT_EQ(alone.scanned, std::vector<bool>{true});
    // The chained scan drew samples for a first phase and this one did not. Equal refinements
    // therefore mean that the refinement's draws do not depend on those made before it.
    expectSamePhase(alone.refinement, chained.refinement);

    // No refinement asked for: nothing refined.
    GenomeScanRequest firstOnly = genome.request;
    // Leaving out the refinement must not change what the first phase finds under the same seed.
    firstOnly.refinement.reset();
    const GenomeScan first = scanOnce(firstOnly);
    expectSamePhase(first.first, chained.first);
    EXPECT_TRUE(first.refinement.records.empty());
    EXPECT_EQ(first.refinement.windowsJudged, 0);
}

TEST(GenomeScan, ReplicateScansDependOnTheirSeedAloneNeitherOnTheThreadsNorOnTheScansBefore)
{
    Genome genome;
    const std::uint32_t seeds[] = {11, 12};
    GenomeScanObserver quiet;
    const std::vector<GenomeScan> single = scanGenome(genome.request, seeds, quiet);
    genome.request.threads = 4;
    const std::vector<GenomeScan> several = scanGenome(genome.request, seeds, quiet);
    ASSERT_EQ(single.size(), 2u);
    ASSERT_EQ(several.size(), 2u);
    expectSameScan(several[0], single[0]);
    expectSameScan(several[1], single[1]);
    // Seed 12 run alone has to equal seed 12 run after seed 11. A random generator carried on from
    // one scan to the next would break this.
    expectSameScan(scanOnce(genome.request, 12), single[1]);
    EXPECT_EQ(single[1].seed, 12u);
    // Other seeds draw other samples.
    EXPECT_NE(single[0].first.records[0].windows, single[1].first.records[0].windows);
}

// Writes down everything the scan tells, in order.
class TranscriptObserver final : public GenomeScanObserver {
public:
    void phaseStarted(int scan, ScanPhase phase, long long windows) override
    {
        add(scan, "started " + name(phase) + " " + std::to_string(windows));
    }
    void windowJudged(int scan, int record, const WindowOutcome& outcome) override
    {
        // std::to_string writes the probability with six decimals, so two transcripts agree to
        // that precision and not bit for bit.
        add(scan, "window " + std::to_string(record) + " " + std::to_string(outcome.window.start) + " " +
                      std::to_string(outcome.window.size) + " " + std::to_string(outcome.result.probability));
    }
    void notice(int scan, const std::string& line) override { add(scan, "notice " + line); }
    void inflationMeasured(int scan, ScanPhase phase, int replicon, int size,
                           const Inflation& inflation) override
    {
        add(scan, "inflation " + name(phase) + " " + std::to_string(replicon) + " " + std::to_string(size) +
                      " " + std::to_string(inflation.location));
    }
    void phaseFinished(int scan, ScanPhase phase) override { add(scan, "finished " + name(phase)); }

    std::vector<std::string> lines;
    // Taken when the observer is built, so it has to be built on the thread that calls scanGenome.
    std::thread::id caller = std::this_thread::get_id();

private:
    static std::string name(ScanPhase phase)
    {
        return phase == ScanPhase::first ? "first" : "refinement";
    }
    void add(int scan, const std::string& line)
    {
        // Every override goes through here, so every event is checked for its thread. The list has
        // no lock and relies on that rule.
        EXPECT_EQ(std::this_thread::get_id(), caller);
        lines.push_back(std::to_string(scan) + " " + line);
    }
};

TEST(GenomeScan, TellsTheScansInTurnOnTheCallersThreadWhateverTheThreads)
{
    Genome genome;
    // With a calibration the scan also measures inflations, so the place of those events in the
    // order is compared too.
    genome.request.calibration = Calibration{100, NullModel::empirical};
    const std::uint32_t seeds[] = {1, 2, 3};
    TranscriptObserver alone;
    scanGenome(genome.request, seeds, alone);
    genome.request.threads = 6;
    TranscriptObserver beside;
    scanGenome(genome.request, seeds, beside);
    // Guards the calls of front() and back() below, which need a line to look at.
    ASSERT_GT(alone.lines.size(), 3u);
    // Lines are compared in order, so windows judged on several threads still have to be told in
    // the order of a single thread, one scan after the other.
    EXPECT_EQ(beside.lines, alone.lines);
    EXPECT_EQ(alone.lines.front().substr(0, 10), "0 started ");
    // Scans are numbered from 0, so the third seed's scan is 2 and the end of its refinement is
    // the last event of the whole call.
    EXPECT_EQ(alone.lines.back(), "2 finished refinement");
}

// Counts what the scan tells.
class CountingObserver final : public GenomeScanObserver {
public:
    void phaseStarted(int scan, ScanPhase phase, long long windows) override
    {
        EXPECT_EQ(scan, 0);
        // Slot 0 adds up the windows announced for the first phase and slot 1 those for the
        // refinement, to be compared with the counts in the result.
        announced[phase == ScanPhase::first ? 0 : 1] += windows;
        open = true;
    }
    void windowJudged(int /*scan*/, int record, const WindowOutcome& outcome) override
    {
        // A window may be told only between the start and the finish of a phase.
        EXPECT_TRUE(open);
        ++judged[static_cast<std::size_t>(record)];
        sizes.push_back(outcome.window.size);
    }
    void inflationMeasured(int /*scan*/, ScanPhase phase, int replicon, int /*size*/,
                           const Inflation& /*inflation*/) override
    {
        inflations.push_back({phase, replicon});
    }
    void phaseFinished(int /*scan*/, ScanPhase /*phase*/) override { open = false; }

    long long announced[2] = {0, 0};
    // One counter per record of the three-record test below. windowJudged indexes it without a
    // bounds check, so a request with more records needs a longer vector.
    std::vector<long long> judged = std::vector<long long>(3, 0);
    std::vector<int> sizes;
    std::vector<std::pair<ScanPhase, int>> inflations;
    bool open = false;
};

TEST(GenomeScan, ScansEachRepliconAsAGenomeOfItsOwnAndSkipsShortRecords)
{
    // A chromosome with an island, a record shorter than the window and a
    // second chromosome, the first and the last scanned together.
    const std::string chromosome = genomeWithAStretch(3, 30000, 10000, 16000);
    const std::string piece = genomeWithAStretch(4, 1500, 0, 0);
    const std::string other = genomeWithAStretch(5, 24000, 12000, 18000);
    Genome genome;
    const std::string letters = chromosome + piece + other;
    GenomeScanRequest request = genome.request;
    request.letters = letters;
    // The lengths cut the joined letters in order: the records begin at 0, 30,000 and 31,500 and
    // end at 55,500.
    request.recordLengths = {30000, 1500, 24000};
    // The first replicon joins two records that are not neighbours. The second holds only the
    // record of 1,500 letters, too short for a window of 2,000.
    request.replicons = {{0, 2}, {1}};
    request.calibration = Calibration{200, NullModel::empirical};
    CountingObserver observer;
    const std::uint32_t seeds[] = {99};
    const GenomeScan scan = scanGenome(request, seeds, observer).front();

    EXPECT_EQ(scan.scanned, (std::vector<bool>{true, false, true}));
    EXPECT_TRUE(scan.first.records[1].windows.empty());
    ASSERT_EQ(scan.first.replicons.size(), 1u);  // the short record's replicon has nothing to scan
    EXPECT_EQ(scan.first.replicons[0].replicon, 0);
    EXPECT_EQ(scan.first.replicons[0].inflations.size(), 1u);
    // Only the lengths of the scanned records go into the expected count; the short one adds no
    // window.
    const int scannedLengths[] = {30000, 24000};
    EXPECT_EQ(scan.first.windowsJudged, firstPhaseWindowCount(request.first, scannedLengths));
    EXPECT_EQ(observer.announced[0], scan.first.windowsJudged);
    EXPECT_EQ(observer.announced[1], scan.refinement.windowsJudged);
    // The counters do not tell the phases apart, so their sum has to match the windows of both.
    EXPECT_EQ(observer.judged[0] + observer.judged[2],
              scan.first.windowsJudged + scan.refinement.windowsJudged);
    EXPECT_EQ(observer.judged[1], 0);
    EXPECT_EQ(observer.inflations, (std::vector<std::pair<ScanPhase, int>>{
                                       {ScanPhase::first, 0}, {ScanPhase::refinement, 0}}));
    EXPECT_TRUE(covers(scan.first.records[0].islands, 11000, 15000));
    EXPECT_GT(scan.refinement.windowsJudged, 0);

    // The replicon scanned alone, as a genome of two records back to back,
    // gives the same windows and islands: its records need not be neighbours.
    GenomeScanRequest alone = request;
    const std::string together = chromosome + other;
    alone.letters = together;
    alone.recordLengths = {30000, 24000};
    alone.replicons = {{0, 1}};
    // The same seed has to give the same samples although the short record no longer lies between
    // the two.
    const GenomeScan apart = scanOnce(alone, 99);
    // Record 2 of the full request is record 1 here. It begins at letter 31,500 there and at
    // 30,000 here, so equal windows and islands also show that positions count from the start of a
    // record, not of the genome.
    for (const auto& [phase, part] :
         {std::pair{&scan.first, &apart.first}, std::pair{&scan.refinement, &apart.refinement}})
        for (const auto& [in, out] : {std::pair{0, 0}, std::pair{2, 1}}) {
            EXPECT_EQ(phase->records[static_cast<std::size_t>(in)].windows,
                      part->records[static_cast<std::size_t>(out)].windows);
            EXPECT_EQ(phase->records[static_cast<std::size_t>(in)].islands,
                      part->records[static_cast<std::size_t>(out)].islands);
        }
}

TEST(GenomeScan, ThrowsTheFactWhenTheBackgroundLeavesNoSampleWindow)
{
    // Islands over nearly all of both records of a replicon: the refinement
    // has windows to judge and no background stretch for their samples.
    Genome genome;
    const std::string letters = genome.letters.substr(0, 24000);
    GenomeScanRequest request = genome.request;
    request.letters = letters;
    request.recordLengths = {12000, 12000};
    request.replicons = {{0, 1}};
    // The islands leave 500 letters at the start of the first record and 400 at the end of the
    // second. The longest free stretch is thus 500, half of the refinement's window of 1,000. As
    // islands are given, no first phase runs before the failure.
    request.givenIslands = std::vector<IslandList>{{{500, 12000}}, {{0, 11600}}};
    try {
        scanOnce(request);
        // Reached only when nothing was thrown. An exception of another type passes the handler
        // and GoogleTest reports it as a failure.
        ADD_FAILURE() << "the scan did not fail";
    } catch (const BackgroundTooShort& problem) {
        EXPECT_EQ(problem.windowSize(), 1000);
        EXPECT_EQ(problem.longestStretch(), 500);
    }
}

TEST(GenomeScan, AContigOfADraftTooShortForTheFewestWindowsNeedsOnlyTheWindowsItHolds)
{
    // A draft: the 40,000 letters with their island, and a contig of 3,000
    // GC-rich letters, which holds two first-phase windows (at 0 and 500).
    // Asked for 1,000 windows an island, the long record keeps the rule and
    // its island of some twenty windows is dropped; the contig's island needs
    // its two windows only.
    Genome genome;
    std::mt19937 random{11};
    std::string contig(3000, 'g');
    // Every letter is redrawn: about three in ten uniformly, the others as g or c. That makes the
    // contig about 85% GC (0.7 + 0.3 × 0.5).
    for (char& letter : contig)
        if (random() % 10 < 3) letter = "acgt"[random() >> 30];
        else letter = "ggcc"[random() >> 30];
    const std::string letters = genome.letters + contig;
    genome.request.letters = letters;
    genome.request.recordLengths = {40000, 3000};
    genome.request.replicons = {{0, 1}};
    genome.request.firstCalling = {0.05, 1000};
    genome.request.refinement.reset();
    const GenomeScan draft = scanOnce(genome.request);
    ASSERT_EQ(draft.first.records.size(), 2u);
    EXPECT_TRUE(draft.first.records[0].islands.empty());
    // The second window begins at 500 and is 2,000 long, so an island of both ends at 2,500. The
    // assertion also guards front() on the next line.
    ASSERT_TRUE(covers(draft.first.records[1].islands, 0, 2500));
    EXPECT_EQ(draft.first.records[1].islands.front().windows, 2);

    // Asked for as many as it merges, the long record's island is kept: the
    // rule itself is that of a finished genome.
    genome.request.firstCalling = {0.05, 2};
    // The same seed and cut-off as before, so the long record's island depends only on the fewest
    // windows asked for.
    const GenomeScan loose = scanOnce(genome.request);
    EXPECT_TRUE(covers(loose.first.records[0].islands, 17000, 23000));
}

}  // namespace
}  // namespace tarnevo
