// islands.bed: BED6 lines with 0-based starts and exclusive ends, the score
// scale, the byte-wise record order that bedtools keeps, and bedtools itself.
#include "reports/bed_file.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "core/failure.hpp"
#include "reports/sample_results.hpp"
#include "support/external_tool.hpp"
#include "support/scratch_directory.hpp"
#include "support/test_names.hpp"

namespace tarnevo {
namespace {

using testing_support::ScratchDirectory;

struct ScoreCase {
    double pValue;
    int score;
};

void PrintTo(const ScoreCase& c, std::ostream* os)
{
    *os << "P " << c.pValue << " -> score " << c.score;
}

class BedScore : public ::testing::TestWithParam<ScoreCase> {};

TEST_P(BedScore, IsAHundredTimesMinusLog10PCappedAtAThousand)
{
    EXPECT_EQ(bedScore(GetParam().pValue), GetParam().score) << GetParam().pValue;
}

INSTANTIATE_TEST_SUITE_P(PValues, BedScore,
                         ::testing::Values(ScoreCase{1.0, 0}, ScoreCase{2.0, 0}, ScoreCase{0.5, 30},
                                           ScoreCase{0.05, 130}, ScoreCase{0.01, 200}, ScoreCase{1e-5, 500},
                                           ScoreCase{1e-10, 1000}, ScoreCase{1e-11, 1000},
                                           ScoreCase{1e-300, 1000}, ScoreCase{0.0, 1000},
                                           ScoreCase{std::nan(""), 0}),
                         [](const ::testing::TestParamInfo<ScoreCase>& info) {
                             std::ostringstream p;
                             p << info.param.pValue;
                             return "p" + testing_support::testName(p.str()) + "_score" +
                                    std::to_string(info.param.score);
                         });

TEST(BedScore, NeverRisesAsPGrows)
{
    int previous = 1000;
    for (double exponent = -12; exponent <= 0.5; exponent += 0.01) {
        const int score = bedScore(std::pow(10.0, exponent));
        EXPECT_LE(score, previous) << exponent;
        EXPECT_GE(score, 0);
        previous = score;
    }
}

// islands.bed holds the final calls, the refined islands; islands-first.bed
// the first phase's; without the refinement islands.bed holds the first phase's.
TEST(IslandsBed, OneLinePerIslandOfItsPhaseSortedByRecordNameThenStart)
{
    GenomeResults results = testing_support::sampleResults();
    const std::string score = ": name = island id, score = min(1000, round(100 * -log10 best P))\n";
    EXPECT_EQ(islandsBedText(results),
              "# tarnevo islands of Sample <genome> & \"co\", refined (the final calls; the first-phase islands "
              "are in islands-first.bed)" + score +
              "chr10\t200\t2500\trefined_3\t1000\t.\n"
              "chr2\t1500\t4500\trefined_1\t900\t.\n"
              "chr2\t15000\t16000\trefined_2\t400\t.\n");
    const std::string firstLines = "chr10\t0\t3000\tfirst_3\t1000\t.\n"
                                   "chr2\t1000\t5000\tfirst_1\t400\t.\n"
                                   "chr2\t9000\t12000\tfirst_2\t200\t.\n"
                                   "tiny\t10\t200\tfirst_4\t140\t.\n";
    EXPECT_EQ(islandsBedText(results, ScanPhase::first),
              "# tarnevo islands of Sample <genome> & \"co\", first phase (the refined islands, the final calls, "
              "are in islands.bed)" + score + firstLines);
    std::erase_if(results.islands, [](const IslandResult& island) { return island.phase == ScanPhase::refinement; });
    results.refined = false;
    EXPECT_EQ(islandsBedText(results),
              "# tarnevo islands of Sample <genome> & \"co\", first phase (no refinement)" + score + firstLines);
}

// The name carries each word once: an island of the rRNA class over rRNA
// genes says rRNA once.
TEST(IslandsBed, TheNameCarriesNoWordTwice)
{
    GenomeResults results = testing_support::sampleResults();
    results.evidence = true;
    results.transferRnaSearch = GeneSearch::searched;
    IslandResult island = results.islands.front();
    island.evidence.present = true;
    island.evidence.confidence = "rRNA";
    island.evidence.rrna = "16S_rRNA";
    island.evidence.rrnaLetters = 1500;
    island.evidence.leftGene = "tRNA-Ile(gat)";
    island.evidence.leftPlaced = true;
    island.evidence.repeat = std::string(18, 'a');
    island.evidence.repeatMeaningful = true;
    island.evidence.scans = 3;
    island.evidence.scansCalling = 3;
    EXPECT_EQ(bedName(results, island), island.id + "|rRNA|tRNA-Ile(gat)|DR18|support_1.00");
    island.evidence.confidence = "medium";
    EXPECT_EQ(bedName(results, island), island.id + "|medium|tRNA-Ile(gat)|DR18|rRNA|support_1.00");
}

// An island that reaches its record's end says so last; one over the whole record too.
TEST(IslandsBed, TheNameFlagsAnIslandAtItsContigsEnd)
{
    GenomeResults results = testing_support::sampleResults();
    results.evidence = true;
    results.transferRnaSearch = GeneSearch::searched;
    results.contigEndMargin = 50;
    IslandResult island = results.islands.front();  // on chr2, of 20,000 letters
    island.evidence.present = true;
    island.evidence.confidence = "low";
    island.start = 30;
    EXPECT_EQ(bedName(results, island), island.id + "|low|contig_end");
    island.end = 19990;
    EXPECT_EQ(bedName(results, island), island.id + "|low|whole_contig");
    island.start = 1000;
    island.end = 5000;
    EXPECT_EQ(bedName(results, island), island.id + "|low");
}

// The relatives' words come after the support and before the contig's end,
// which stays last, in the order the header line names them.
TEST(IslandsBed, TheRelativesWordsComeBeforeTheContigsEndAsTheHeaderNamesThem)
{
    GenomeResults results = testing_support::sampleResults();
    results.evidence = true;
    results.transferRnaSearch = GeneSearch::searched;
    results.contigEndMargin = 50;
    results.relatives = {{"lacking.fa", {}}, {"carrying.fa", {}}};
    IslandResult& island = results.islands.front();  // on chr2, of 20,000 letters
    island.evidence.present = true;
    island.evidence.confidence = "low";
    island.evidence.scans = 2;
    island.evidence.scansCalling = 2;
    island.evidence.relativesGiven = 2;
    island.evidence.relativesWith = 1;
    island.evidence.relativesWithout = 1;
    island.evidence.comparative = true;
    island.start = 30;
    EXPECT_EQ(bedName(results, island), island.id + "|low|support_1.00|relatives_1/1/2|comparative|contig_end");
    island.windows = 0;
    island.start = 1000;
    EXPECT_EQ(bedName(results, island), island.id + "|low|support_1.00|relatives_1/1/2|comparative_alone");
    const std::string text = islandsBedText(results, island.phase);
    EXPECT_NE(text.find("|support|relatives with/without/given|comparative|contig_end or whole_contig, score"),
              std::string::npos)
        << text;
    results.relatives.clear();
    const std::string without = islandsBedText(results, island.phase);
    EXPECT_EQ(without.substr(0, without.find('\n')).find("relatives"), std::string::npos) << without;
}

TEST(BedName, SaysHowManyMobilityGenesLieInAndBesideTheIslandAndAnIntegraseAtAnEdge)
{
    struct Case {
        bool asked;  // false: a run without the mobility search (--composition-only)
        GeneSearch search;
        int inside, flanks;
        bool integraseAtEdge;
        const char* name;
    };
    const Case cases[] = {
        {true, GeneSearch::searched, 0, 0, false, "first_1|low"},
        {true, GeneSearch::searched, 2, 1, false, "first_1|low|mob3"},
        {true, GeneSearch::searched, 0, 1, true, "first_1|low|mob1|integrase"},
        {true, GeneSearch::off, 0, 0, false, "first_1|low|mobility_not_searched"},
        {false, GeneSearch::off, 0, 0, false, "first_1|low"},
    };
    for (const Case& c : cases) {
        GenomeResults results;
        results.transferRnaSearch = GeneSearch::searched;
        results.records.push_back({"chromosome", 100000, 0.5, {}});
        results.mobilityAsked = c.asked;
        results.mobilitySearch = c.search;
        IslandResult island;
        island.id = "first_1";
        island.record = "chromosome";
        island.start = 40000;
        island.end = 60000;
        island.evidence.present = true;
        island.evidence.confidence = "low";
        island.evidence.mobilityInside = c.inside;
        island.evidence.mobilityFlanks = c.flanks;
        island.evidence.integraseAtEdge = c.integraseAtEdge;
        EXPECT_EQ(bedName(results, island), c.name);
    }
}

TEST(IslandsBed, ARecordNameABedColumnCannotCarryIsAFailure)
{
    for (const std::string name : {"chr 1", "chr\t1", ""}) {
        GenomeResults results = testing_support::sampleResults();
        results.records[2].name = name;
        for (IslandResult& island : results.islands)
            if (island.record == "tiny") island.record = name;
        EXPECT_THROW(islandsBedText(results), Failure) << "[" << name << "]";
    }
}

TEST(IslandsBed, AnIslandWithoutIdOrOutsideItsRecordIsAFailure)
{
    GenomeResults unnamed = testing_support::sampleResults();
    unnamed.islands[0].id.clear();
    EXPECT_THROW(islandsBedText(unnamed), Failure);
    GenomeResults beyond = testing_support::sampleResults();
    beyond.islands[0].end = 20001;  // first_1 on chr2 of 20,000 bp
    EXPECT_THROW(islandsBedText(beyond), Failure);
}

TEST(IslandsBed, BedtoolsSortLeavesBothFilesUnchanged)
{
    TARNEVO_REQUIRE_TOOL("bedtools");
    ScratchDirectory scratch;
    scratch.write("islands.bed", islandsBedText(testing_support::sampleResults()));
    scratch.write("islands-first.bed", islandsBedText(testing_support::sampleResults(), ScanPhase::first));
    for (const char* file : {"islands.bed", "islands-first.bed"}) {
        const auto run =
            testing_support::runTool({"bedtools", "sort", "-header", "-i", (scratch / file).string()}, scratch.path());
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out, scratch.read(file));
    }
}

// Merging the final calls never joins an island with its own refinement.
TEST(IslandsBed, BedtoolsMergeTakesItAndJoinsNoPhaseWithTheOther)
{
    TARNEVO_REQUIRE_TOOL("bedtools");
    ScratchDirectory scratch;
    scratch.write("islands.bed", islandsBedText(testing_support::sampleResults()));
    const auto run = testing_support::runTool(
        {"bedtools", "merge", "-i", (scratch / "islands.bed").string(), "-c", "4", "-o", "collapse"},
        scratch.path());
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(run.err.empty()) << run.err;
    EXPECT_EQ(run.out,
              "chr10\t200\t2500\trefined_3\n"
              "chr2\t1500\t4500\trefined_1\n"
              "chr2\t15000\t16000\trefined_2\n");
}

// --- the reader of --islands ------------------------------------------------

// chr1 is written as 40 characters: 20 bases, 5 Ns, 8 bases, 7 Ns; the
// plasmid as 30 bases.
SequenceFile givenIslandsGenome(bool withPlasmid = true)
{
    SequenceRecord chromosome;
    chromosome.name = "chr1";
    chromosome.letters = std::string(28, 'a');
    chromosome.writtenLength = 40;
    chromosome.skippedRunEnds = {{20, 5}};
    SequenceFile file;
    file.records.push_back(chromosome);
    if (withPlasmid) {
        SequenceRecord plasmid;
        plasmid.name = "plasmid";
        plasmid.letters = std::string(30, 'g');
        plasmid.writtenLength = 30;
        file.records.push_back(plasmid);
    }
    return file;
}

std::vector<std::pair<int, int>> pairsOf(const IslandList& islands)
{
    std::vector<std::pair<int, int>> pairs;
    for (const Island& island : islands) pairs.emplace_back(island.start, island.end);
    return pairs;
}

TEST(ParseGivenIslands, OrdersAndMergesBedLinesPerRecordInBaseIndices)
{
    const std::vector<IslandList> islands =
        parseGivenIslands("track name=x\n# note\nplasmid\t20\t30\tp\nchr1\t22\t30\tlate\t0\t.\n"
                          "chr1\t0\t4\nplasmid\t0\t5\nchr1\t3\t10\nplasmid\t5\t8\n\nchr1\t30\t40\n",
                          "i.bed", givenIslandsGenome(), "g");
    ASSERT_EQ(islands.size(), 2u);
    // chr1: 0-4 and 3-10 merge to 0-10; written 22-30 is bases 20-25 (5 Ns before
    // base 20), touching 25-28 (written 30-40): one island 20-28.
    EXPECT_EQ(pairsOf(islands[0]), (std::vector<std::pair<int, int>>{{0, 10}, {20, 28}}));
    EXPECT_EQ(pairsOf(islands[1]), (std::vector<std::pair<int, int>>{{0, 8}, {20, 30}}));
}

TEST(ParseGivenIslands, ReadsStartEndLinesForAGenomeOfOneRecord)
{
    const std::vector<IslandList> islands = parseGivenIslands("2\t10\n25 40\n", "i.txt", givenIslandsGenome(false), "g");
    ASSERT_EQ(islands.size(), 1u);
    EXPECT_EQ(pairsOf(islands[0]), (std::vector<std::pair<int, int>>{{2, 10}, {20, 28}}));
}

TEST(ParseGivenIslands, TakesALineOfARecordNamedByANumberAsBed)
{
    SequenceFile genome = givenIslandsGenome(false);
    genome.records[0].name = "1";
    const std::vector<IslandList> islands = parseGivenIslands("1\t2\t10\n", "i.bed", genome, "g");
    ASSERT_EQ(islands.size(), 1u);
    EXPECT_EQ(pairsOf(islands[0]), (std::vector<std::pair<int, int>>{{2, 10}}));
}

TEST(ParseGivenIslands, TakesAnAccessionThatIsAWordOfARecordsTitle)
{
    SequenceFile genome = givenIslandsGenome();
    genome.records[0].name = "gi|110640213|ref|NC_008253.1|";
    genome.records[0].title = "gi|110640213|ref|NC_008253.1| Escherichia coli 536";
    const std::vector<IslandList> islands = parseGivenIslands("NC_008253.1\t2\t10\n", "i.bed", genome, "g");
    ASSERT_EQ(islands.size(), 2u);
    EXPECT_EQ(pairsOf(islands[0]), (std::vector<std::pair<int, int>>{{2, 10}}));
    EXPECT_TRUE(islands[1].empty());
}

TEST(OrderedAndMerged, JoinsOverlappingAndTouchingPairsAndKeepsGaps)
{
    EXPECT_EQ(orderedAndMerged({50, 60, 10, 20, 15, 30, 30, 35, 36, 40}),
              (std::vector<int>{10, 35, 36, 40, 50, 60}));
    EXPECT_TRUE(orderedAndMerged({}).empty());
}

TEST(ParseGivenIslands, RefusesBadLinesNamingTheFileAndTheLine)
{
    struct Case {
        std::string text;
        bool withPlasmid;
        std::string message;
    };
    const Case cases[] = {
        {"2147483647\t2147483647\n", false,
         "i.txt:1: not a start TAB end line of record chr1: start 2147483647 and end 2147483647 must be whole "
         "numbers from 0 to 40, the start not after the end"},
        {"1\t2\n-2147483648\t5\n", false, "i.txt:2: not a start TAB end line of record chr1: start -2147483648"},
        {"10\t5\n", false, "i.txt:1: not a start TAB end line of record chr1"},
        {"1\t2\t3\n", false, "i.txt:1: not a start TAB end line (3 fields)"},
        {"10\t20\n1\t5\n", false, "i.txt: record chr1: island 2 (1 to 5) is out of order"},
        {"1\t2\n", true, "i.txt: islands without record names need a genome of one record, and g has 2"},
        {"chr1\t1\t2\n5\t6\n", false, "i.txt: mixes BED lines with start TAB end lines"},
        {"5\t6\nchr1\t1\t2\n", false, "i.txt: mixes BED lines with start TAB end lines"},
        {"chr2\t1\t2\n", true,
         "i.txt:1: chr2 names no record of g (its records: chr1, plasmid), neither by the record's name nor by a "
         "word of its title"},
        {"chr1\t1\n", true, "i.txt:1: not a BED line (record, start, end)"},
        {"chr1\t1\t41\n", true, "i.txt:1: not a BED line (record, start, end) of record chr1: start 1 and end 41"},
        {"plasmid\tx\t5\n", true, "i.txt:1: not a BED line (record, start, end) of record plasmid: start x"},
        {"chr1\t1\t2\r\n", true, "i.txt:1: the line ends in CR LF"},
    };
    for (const Case& c : cases) {
        try {
            parseGivenIslands(c.text, "i.txt", givenIslandsGenome(c.withPlasmid), "g");
            ADD_FAILURE() << "accepted: " << c.text;
        } catch (const Failure& failure) {
            EXPECT_NE(std::string(failure.what()).find(c.message), std::string::npos) << failure.what();
        }
    }
}

}  // namespace
}  // namespace tarnevo
