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

// One row of the score table: a best P value and the whole-number BED score that bedScore must
// give for it.
struct ScoreCase {
    double pValue;
    int score;
};

// GoogleTest finds this printer by argument-dependent lookup, so it has to stay in the namespace
// of ScoreCase. Without it a failing case would be shown as raw bytes.
void PrintTo(const ScoreCase& c, std::ostream* os)
{
    *os << "P " << c.pValue << " -> score " << c.score;
}

// The fixture is empty and only hands GetParam its type. The instantiated suite is called
// PValues/BedScore, so the plain TEST further down can use the name BedScore without mixing
// fixtures.
class BedScore : public ::testing::TestWithParam<ScoreCase> {};

TEST_P(BedScore, IsAHundredTimesMinusLog10PCappedAtAThousand)
{
    EXPECT_EQ(bedScore(GetParam().pValue), GetParam().score) << GetParam().pValue;
}

// The slope is checked by values such as 0.05, where 100 * 1.30103 rounds to 130. The cap is met
// exactly at 1e-10, while 1e-11 would give 1100 and stays at 1000. P = 0 has an infinite logarithm
// and takes the cap; P = 2 would go negative and takes 0, as does NaN.
INSTANTIATE_TEST_SUITE_P(PValues, BedScore,
                         ::testing::Values(ScoreCase{1.0, 0}, ScoreCase{2.0, 0}, ScoreCase{0.5, 30},
                                           ScoreCase{0.05, 130}, ScoreCase{0.01, 200}, ScoreCase{1e-5, 500},
                                           ScoreCase{1e-10, 1000}, ScoreCase{1e-11, 1000},
                                           ScoreCase{1e-300, 1000}, ScoreCase{0.0, 1000},
                                           ScoreCase{std::nan(""), 0}),
                         [](const ::testing::TestParamInfo<ScoreCase>& info) {
                             // GoogleTest needs a distinct name of letters, digits and underscores
                             // for each case, so the printed P goes through testName before the
                             // score is added.
                             std::ostringstream p;
                             p << info.param.pValue;
                             return "p" + testing_support::testName(p.str()) + "_score" +
                                    std::to_string(info.param.score);
                         });

TEST(BedScore, NeverRisesAsPGrows)
{
    // Starting at the cap makes the first comparison an upper bound as well, and by the chain of
    // comparisons no later score can pass 1000.
    int previous = 1000;
    // The sweep runs from P = 1e-12, inside the capped stretch, to about 3.16, above 1 where the
    // score rests at 0. A step of 0.01 in the exponent is about one score point, so both bends and
    // the slope between them are walked through.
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
    // With no phase given, a refined result yields its refined islands. Names sort as bytes, so
    // chr10 comes before chr2, and the ids keep their own numbers: refined_3 is the first row.
    EXPECT_EQ(islandsBedText(results),
              "# tarnevo islands of Sample <genome> & \"co\", refined (the final calls; the first-phase islands "
              "are in islands-first.bed)" + score +
              "chr10\t200\t2500\trefined_3\t1000\t.\n"
              "chr2\t1500\t4500\trefined_1\t900\t.\n"
              "chr2\t15000\t16000\trefined_2\t400\t.\n");
    // Kept apart because the same rows are expected under two different header lines: as the first
    // phase of a refined run, and as the final calls of an unrefined one.
    const std::string firstLines = "chr10\t0\t3000\tfirst_3\t1000\t.\n"
                                   "chr2\t1000\t5000\tfirst_1\t400\t.\n"
                                   "chr2\t9000\t12000\tfirst_2\t200\t.\n"
                                   "tiny\t10\t200\tfirst_4\t140\t.\n";
    EXPECT_EQ(islandsBedText(results, ScanPhase::first),
              "# tarnevo islands of Sample <genome> & \"co\", first phase (the refined islands, the final calls, "
              "are in islands.bed)" + score + firstLines);
    // The islands and the flag change together, so the result looks like that of a run without
    // refinement. The same call without a phase then falls back to the first-phase rows.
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
    // The name gives the length of the repeat, DR18, and not its letters.
    island.evidence.repeat = std::string(18, 'a');
    island.evidence.repeatMeaningful = true;
    island.evidence.scans = 3;
    island.evidence.scansCalling = 3;
    EXPECT_EQ(bedName(results, island), island.id + "|rRNA|tRNA-Ile(gat)|DR18|support_1.00");
    // With another confidence class the rRNA word is no longer a repetition, so it returns in its
    // own place, after the repeat and before the support.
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
    // The start lies 30 letters from the record's beginning, within the margin of 50.
    island.start = 30;
    EXPECT_EQ(bedName(results, island), island.id + "|low|contig_end");
    // The end is now 10 letters from the record's end while the start is still 30 from its
    // beginning, so whole_contig replaces contig_end.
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
    // A reference, unlike the copies in the tests above, because islandsBedText below reads the
    // island out of results.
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
    // An island with no windows of its own turns comparative into comparative_alone. Moving the
    // start to 1000 takes it out of the margin, so the contig_end word goes too.
    island.windows = 0;
    island.start = 1000;
    EXPECT_EQ(bedName(results, island), island.id + "|low|support_1.00|relatives_1/1/2|comparative_alone");
    const std::string text = islandsBedText(results, island.phase);
    EXPECT_NE(text.find("|support|relatives with/without/given|comparative|contig_end or whole_contig, score"),
              std::string::npos)
        << text;
    // The header names the relatives' words only when relatives were given. The search is cut at
    // the first line break, so it judges the header and not the rows.
    results.relatives.clear();
    const std::string without = islandsBedText(results, island.phase);
    EXPECT_EQ(without.substr(0, without.find('\n')).find("relatives"), std::string::npos) << without;
}

// The mob number is the sum of inside and flanking genes, so 2 and 1 give mob3. A search that was
// asked for but is off is named in the island's name; one that was not asked for leaves no word.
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
        // The islands follow the renamed record, so they still point at a name the results hold.
        // The sample has no refined island on tiny, so the failure comes although none of the rows
        // to be written would carry the name.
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
    // Ends are exclusive, so 20001 is the smallest end that lies outside the record. The island is
    // a first-phase one, yet the call for the refined rows must fail.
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
        // The -header option makes bedtools repeat the comment line, which the comparison of whole
        // files needs.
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
    // Column 4 is collapsed so that each merged row lists the names it was made from. Were the
    // first phase in the same file, first_1 (1000-5000) would swallow refined_1 (1500-4500) and
    // both names would stand in one row.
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

}  // namespace
}  // namespace tarnevo
