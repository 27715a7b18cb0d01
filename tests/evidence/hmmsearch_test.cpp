// hmmsearch's table of hits read back (real output of hmmsearch 3.3.2 with
// the shipped HMMs on proteins of the Escherichia coli 536 chromosome), each
// protein's best family, and the real program finding the integrase family
// in a protein prodigal predicted.
#include "evidence/hmmsearch.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <algorithm>
#include <iterator>

#include "core/failure.hpp"
#include "evidence/child_process.hpp"
#include "evidence/mobility_genes.hpp"
#include "evidence/prodigal.hpp"
#include "evidence/rna_genes.hpp"
#include "support/external_tool.hpp"
#include "support/scratch_directory.hpp"

namespace tarnevo {
namespace {

std::string dataFile(const std::filesystem::path& path)
{
    std::ifstream in(std::filesystem::path(TARNEVO_SOURCE_DIR) / path);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

const std::string integrase1 = "gi|110640213|ref|NC_008253.1|_2782";
const std::string integrase2 = "gi|110640213|ref|NC_008253.1|_3850";
const std::string transposase = "gi|110640213|ref|NC_008253.1|_268";

TEST(ParseHmmsearchTable, ReadsEveryHitOfRealOutputAndPassesOverItsComments)
{
    const std::vector<FamilyHit> hits = parseHmmsearchTable(dataFile("tests/evidence/data/hmmsearch-hits.tbl"));
    ASSERT_EQ(hits.size(), 8u);
    EXPECT_EQ(hits[0].protein, integrase1);
    EXPECT_EQ(hits[0].family, "Phage_integrase");
    EXPECT_EQ(hits[0].accession, "PF00589.18");
    EXPECT_DOUBLE_EQ(hits[0].eValue, 4.8e-57);
    EXPECT_DOUBLE_EQ(hits[0].score, 190.5);
    EXPECT_EQ(hits[7].protein, transposase);
    EXPECT_EQ(hits[7].family, "DDE_Tnp_IS240");
    EXPECT_DOUBLE_EQ(hits[7].score, 37.2);
}

TEST(ParseHmmsearchTable, ALineThatIsNotAHitIsAFailureNamingIt)
{
    const std::string good = "p1 - Phage_integrase PF00589.18 4.8e-57 190.5 0.1 7.3e-57 190.0 0.1 1.3 1 0 0 1 1 1 1 -\n";
    EXPECT_EQ(parseHmmsearchTable(good).size(), 1u);
    EXPECT_EQ(parseHmmsearchTable("  # an indented comment\n\t\n" + good).size(), 1u);
    for (const char* bad : {"p1 - Phage_integrase PF00589.18 4.8e-57\n",
                            "p1 - Phage_integrase PF00589.18 4.8e-57 high 0.1 7.3e-57 190.0 0.1 1.3 1 0 0 1 1 1 1 -\n",
                            "p1 - Phage_integrase PF00589.18 small 190.5 0.1 7.3e-57 190.0 0.1 1.3 1 0 0 1 1 1 1 -\n"}) {
        try {
            parseHmmsearchTable("# a comment\n" + good + bad);
            ADD_FAILURE() << "accepted " << bad;
        } catch (const Failure& failure) {
            EXPECT_NE(std::string(failure.what()).find("hmmsearch table:3"), std::string::npos) << failure.what();
        }
    }
}

TEST(BestHitPerProtein, KeepsEachProteinsHighestScoringFamilyInTheOrderTheyFirstAppear)
{
    const std::vector<FamilyHit> best =
        bestHitPerProtein(parseHmmsearchTable(dataFile("tests/evidence/data/hmmsearch-hits.tbl")));
    ASSERT_EQ(best.size(), 3u);
    EXPECT_EQ(best[0].protein, integrase1);
    EXPECT_EQ(best[0].family, "Phage_integrase");
    EXPECT_EQ(best[1].protein, integrase2);
    EXPECT_EQ(best[1].family, "Phage_integrase");
    EXPECT_EQ(best[2].protein, transposase);
    EXPECT_EQ(best[2].family, "rve");
    // A later, higher hit replaces an earlier one; an equal one does not.
    const std::vector<FamilyHit> later = bestHitPerProtein(
        {{"p", "Phage_int_SAM_1", "-", 1e-5, 30}, {"p", "Phage_integrase", "-", 1e-9, 60}, {"p", "Exc", "-", 1e-9, 60}});
    ASSERT_EQ(later.size(), 1u);
    EXPECT_EQ(later[0].family, "Phage_integrase");
}

TEST(SearchFamilies, FindsThePhageIntegraseFamilyInACutIntegraseWithTheShippedModelsInAnyParts)
{
    TARNEVO_REQUIRE_TOOL("hmmsearch");
    std::vector<std::string> proteins;
    for (const PredictedGene& gene : parseProdigalProteins(dataFile("tests/evidence/data/prodigal-proteins.faa")))
        proteins.push_back(gene.protein);
    const TemporaryFile hmm(".hmm");
    hmm.write(decompressedFile(std::filesystem::path(TARNEVO_SOURCE_DIR) / "data/mobility-genes.hmm.gz", 64u << 20));
    const auto hmmsearch = findProgram("hmmsearch");
    const std::vector<std::optional<FamilyHit>> best = searchFamilies(*hmmsearch, hmm.path(), proteins, 1);
    // Of the eight proteins only the integrase (the last) passes a gathering cut-off.
    ASSERT_EQ(best.size(), 8u);
    for (std::size_t i = 0; i < 7; ++i) EXPECT_FALSE(best[i].has_value()) << i;
    ASSERT_TRUE(best[7].has_value());
    EXPECT_EQ(best[7]->family, "Phage_integrase");
    EXPECT_EQ(best[7]->accession, "PF00589.18");
    EXPECT_GT(best[7]->score, 100);
    // In parts of three proteins on two threads: the same hit, the same E-value.
    const std::vector<std::optional<FamilyHit>> parts = searchFamilies(*hmmsearch, hmm.path(), proteins, 2, {}, 3);
    ASSERT_EQ(parts.size(), 8u);
    for (std::size_t i = 0; i < 7; ++i) EXPECT_FALSE(parts[i].has_value()) << i;
    ASSERT_TRUE(parts[7].has_value());
    EXPECT_EQ(parts[7]->family, best[7]->family);
    EXPECT_EQ(parts[7]->score, best[7]->score);
    EXPECT_EQ(parts[7]->eValue, best[7]->eValue);
}

// The table of every score hmmsearch gives the proteins (no cut-off, no filter), its
// comment lines (which name the files) left out.
std::string allScores(const std::filesystem::path& hmm, const std::filesystem::path& proteins,
                      const testing_support::ScratchDirectory& scratch)
{
    const std::filesystem::path table = scratch / "scores.tbl";
    const auto run = testing_support::runTool({"hmmsearch", "--noali", "--max", "--cpu", "0", "-E", "1000", "--domE", "1000",
                                               "-o", "/dev/null", "--tblout", table.string(), hmm.string(),
                                               proteins.string()},
                                              scratch.path());
    EXPECT_EQ(run.status, 0) << run.err;
    const std::string written = scratch.read("scores.tbl");
    std::string kept;
    for (const std::string_view line : tool_text::linesOf(written))
        if (!line.starts_with('#')) kept += std::string(line) + "\n";
    return kept;
}

// hmmconvert's binary form of the shipped HMMs gives every score and
// E-value that their text gives, on every family and protein.
TEST(BinaryHmmFile, GivesTheScoresOfTheTextForEveryFamily)
{
    TARNEVO_REQUIRE_TOOL("hmmsearch");
    TARNEVO_REQUIRE_TOOL("hmmconvert");
    const testing_support::ScratchDirectory scratch;
    const TemporaryFile text(".hmm");
    text.write(decompressedFile(std::filesystem::path(TARNEVO_SOURCE_DIR) / "data/mobility-genes.hmm.gz", 64u << 20));
    const auto hmmsearch = findProgram("hmmsearch");
    const std::unique_ptr<TemporaryFile> binary = binaryHmmFile(*hmmsearch, text.path(), {});
    ASSERT_TRUE(binary);
    const std::filesystem::path proteins = std::filesystem::path(TARNEVO_SOURCE_DIR) / "tests/evidence/data/prodigal-proteins.faa";
    const std::string fromText = allScores(text.path(), proteins, scratch);
    EXPECT_GT(std::count(fromText.begin(), fromText.end(), '\n'), 20) << fromText;
    EXPECT_EQ(allScores(binary->path(), proteins, scratch), fromText);
    // A file hmmconvert cannot read gives none.
    const TemporaryFile bad(".hmm");
    bad.write("HMMER3/f [3.3.2]\nNAME broken\n");
    EXPECT_FALSE(binaryHmmFile(*hmmsearch, bad.path(), {}));
}

}  // namespace
}  // namespace tarnevo
