// islands.bed: BED6 lines with 0-based starts and exclusive ends, the score
// scale, the byte-wise record order that bedtools keeps, and bedtools itself.
#include "formats/bed_file.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>

#include "core/failure.hpp"
#include "formats/sample_results.hpp"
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

// GoogleTest finds this function by argument-dependent lookup, so it has to stay in the namespace
// of ScoreCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const ScoreCase& c, std::ostream* os)
{
    *os << "P " << c.pValue << " -> score " << c.score;
}

class BedScore : public ::testing::TestWithParam<ScoreCase> {};

TEST_P(BedScore, IsAHundredTimesMinusLog10PCappedAtAThousand)
{
    EXPECT_EQ(bedScore(GetParam().pValue), GetParam().score) << GetParam().pValue;
}

// For P = 0.05, -log10 P is 1.301, which gives 130; for 0.5 it is 0.301, which gives 30. A P above
// 1 would score below zero and is held at 0, P = 0 has an infinite logarithm and gets the cap of
// 1000, and a P that is not a number scores 0.
INSTANTIATE_TEST_SUITE_P(PValues, BedScore,
                         ::testing::Values(ScoreCase{1.0, 0}, ScoreCase{2.0, 0}, ScoreCase{0.5, 30},
                                           ScoreCase{0.05, 130}, ScoreCase{0.01, 200}, ScoreCase{1e-5, 500},
                                           ScoreCase{1e-10, 1000}, ScoreCase{1e-11, 1000},
                                           ScoreCase{1e-300, 1000}, ScoreCase{0.0, 1000},
                                           ScoreCase{std::nan(""), 0}),
                         [](const ::testing::TestParamInfo<ScoreCase>& info) {
                             // GoogleTest allows only letters, digits and underscores in the names
                             // of parameterized tests, and a P such as 1e-05 contains a minus
                             // sign, so its text goes through testName first.
                             std::ostringstream p;
                             p << info.param.pValue;
                             return "p" + testing_support::testName(p.str()) + "_score" +
                                    std::to_string(info.param.score);
                         });

TEST(BedScore, NeverRisesAsPGrows)
{
    // Starting at the cap makes the first comparison check the upper bound too. The exponents run
    // past 0 to 0.5, that is to a P of about 3.2, so the stretch where the score is held at 0 is
    // covered as well.
    int previous = 1000;
    for (double exponent = -12; exponent <= 0.5; exponent += 0.01) {
        const int score = bedScore(std::pow(10.0, exponent));
        EXPECT_LE(score, previous) << exponent;
        EXPECT_GE(score, 0);
        previous = score;
    }
}

// Names compare byte by byte, so chr10 comes before chr2 because '1' sorts before '2'. Within a
// record the order is by start, which mixes the islands of both phases.
TEST(IslandsBed, OneLinePerIslandSortedByRecordNameThenStart)
{
    EXPECT_EQ(
        islandsBedText(testing_support::sampleResults()),
        "# tarnevo islands of Sample <genome> & \"co\": name = island id, score = min(1000, round(100 * "
        "-log10 best P))\n"
        "chr10\t0\t3000\tfirst_3\t1000\t.\n"
        "chr10\t200\t2500\trefined_3\t1000\t.\n"
        "chr2\t1000\t5000\tfirst_1\t400\t.\n"
        "chr2\t1500\t4500\trefined_1\t900\t.\n"
        "chr2\t9000\t12000\tfirst_2\t200\t.\n"
        "chr2\t15000\t16000\trefined_2\t400\t.\n"
        "tiny\t10\t200\tfirst_4\t140\t.\n");
}

TEST(IslandsBed, ARecordNameABedColumnCannotCarryIsAFailure)
{
    for (const std::string name : {"chr 1", "chr\t1", ""}) {
        GenomeResults results = testing_support::sampleResults();
        results.records[2].name = name;
        // The islands have to follow the record to its new name. Otherwise the failure could come
        // from an island on an unknown record instead of from the name.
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
    // An end of 20,000 would still fit, since ends are exclusive; 20,001 is the first that does
    // not.
    beyond.islands[0].end = 20001;  // first_1 on chr2 of 20,000 bp
    EXPECT_THROW(islandsBedText(beyond), Failure);
}

TEST(IslandsBed, BedtoolsSortLeavesTheFileUnchanged)
{
    TARNEVO_REQUIRE_TOOL("bedtools");
    ScratchDirectory scratch;
    writeIslandsBed(testing_support::sampleResults(), scratch / "islands.bed");
    // With -header bedtools also prints the leading comment line, so its output can be compared
    // with the whole file byte for byte.
    const auto run = testing_support::runTool(
        {"bedtools", "sort", "-header", "-i", (scratch / "islands.bed").string()}, scratch.path());
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, scratch.read("islands.bed"));
}

TEST(IslandsBed, BedtoolsMergeTakesItAndJoinsTheOverlappingIslands)
{
    TARNEVO_REQUIRE_TOOL("bedtools");
    ScratchDirectory scratch;
    writeIslandsBed(testing_support::sampleResults(), scratch / "islands.bed");
    // bedtools merge needs input sorted by record and start, so this also depends on the order of
    // the lines. Column 4 holds the island ids, and collapse lists those of each merged stretch: 0
    // to 3000 and 200 to 2500 on chr10 become one stretch with two ids.
    const auto run = testing_support::runTool(
        {"bedtools", "merge", "-i", (scratch / "islands.bed").string(), "-c", "4", "-o", "collapse"},
        scratch.path());
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(run.err.empty()) << run.err;
    EXPECT_EQ(run.out,
              "chr10\t0\t3000\tfirst_3,refined_3\n"
              "chr2\t1000\t5000\tfirst_1,refined_1\n"
              "chr2\t9000\t12000\tfirst_2\n"
              "chr2\t15000\t16000\trefined_2\n"
              "tiny\t10\t200\tfirst_4\n");
}

}  // namespace
}  // namespace tarnevo
