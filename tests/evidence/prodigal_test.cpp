// prodigal's proteins read back, the chunks a stretch is cut into and the
// genes each keeps, the sample it learns from, and the real program on a
// piece of the Escherichia coli 536 chromosome (NC_008253.1) holding an
// integrase gene: its place on both strands and cut by a record end.
#include "evidence/prodigal.hpp"

#include <gtest/gtest.h>

#include "support/random_letters.hpp"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "core/failure.hpp"
#include "evidence/child_process.hpp"
#include "support/external_tool.hpp"

namespace tarnevo {
namespace {

using testing_support::reverseComplement;

std::string dataFile(const std::string& name)
{
    std::ifstream in(std::filesystem::path(TARNEVO_SOURCE_DIR) / "tests/evidence/data" / name);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string integraseRegion()
{
    std::string letters = dataFile("integrase-region.txt");
    std::erase(letters, '\n');
    return letters;
}

// The integrase of integrase-region.txt: letters 729..1625, reverse strand.
constexpr std::int64_t integraseStart = 729;
constexpr std::int64_t integraseEnd = 1626;

TEST(ParseProdigalProteins, ReadsEachGeneOfRealOutputWithItsPlaceStrandEndsAndProtein)
{
    const std::vector<PredictedGene> genes = parseProdigalProteins(dataFile("prodigal-proteins.faa"));
    ASSERT_EQ(genes.size(), 8u);
    EXPECT_EQ(genes[0].start, 250);  // "# 251 # 1699 # 1"
    EXPECT_EQ(genes[0].end, 1699);
    EXPECT_EQ(genes[0].strand, '+');
    EXPECT_EQ(genes[3].strand, '-');  // "# 2540 # 4057 # -1"
    EXPECT_EQ(genes[3].start, 2539);
    EXPECT_TRUE(genes[0].protein.starts_with("MSAIDSQLPSSSGQD")) << genes[0].protein.substr(0, 20);
    // A codon per amino acid and the stop codon, which is not kept; the
    // integrase cut by the end of the piece lost its start codon, on the
    // right for the reverse strand, and kept its stop.
    for (std::size_t i = 0; i < genes.size(); ++i) {
        EXPECT_EQ(genes[i].openLeft || genes[i].openRight, i == 7) << i;
        EXPECT_EQ(genes[i].end - genes[i].start, 3 * static_cast<std::int64_t>(genes[i].protein.size()) + 3) << i;
        EXPECT_EQ(genes[i].protein.find('*'), std::string::npos) << i;
    }
    EXPECT_TRUE(genes[7].openRight);
    EXPECT_EQ(genes[7].start, 7729);
    EXPECT_EQ(genes[7].strand, '-');
}

TEST(ParseProdigalProteins, AHeaderThatDoesNotReadSoIsAFailureNamingItsLine)
{
    for (const char* bad : {">g # 10 # 99 # 1\nMK\n", ">g # 10 # 99 # 2 # ID=1_1;partial=00\nMK\n",
                            ">g # 10 # x # 1 # ID=1_1;partial=00\nMK\n", ">g # 99 # 10 # 1 # ID=1_1;partial=00\n",
                            ">g # 10 # 99 # 1 # ID=1_1;start_type=ATG\n", ">g # 10 # 99 # 1 # ID=1_1;partial=0\n"}) {
        try {
            parseProdigalProteins(std::string(">a # 1 # 9 # 1 # ID=1_1;partial=00\nMK*\n") + bad);
            ADD_FAILURE() << "accepted " << bad;
        } catch (const Failure& failure) {
            EXPECT_NE(std::string(failure.what()).find("prodigal proteins:3"), std::string::npos) << failure.what();
        }
    }
    EXPECT_THROW(parseProdigalProteins("MK\n>g # 10 # 99 # 1 # ID=1_1;partial=00\n"), Failure);
}

TEST(GeneChunks, CutAStretchIntoOwnedPartsWithMarginsClippedToTheRecord)
{
    const std::vector<GeneChunk> chunks = geneChunks(1000, 26000, 30000, 10000, 3000);
    ASSERT_EQ(chunks.size(), 3u);
    const std::int64_t expected[3][4] = {{0, 14000, 1000, 11000}, {8000, 24000, 11000, 21000}, {18000, 29000, 21000, 26000}};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(chunks[i].start, expected[i][0]) << i;
        EXPECT_EQ(chunks[i].end, expected[i][1]) << i;
        EXPECT_EQ(chunks[i].ownStart, expected[i][2]) << i;
        EXPECT_EQ(chunks[i].ownEnd, expected[i][3]) << i;
    }
    EXPECT_TRUE(geneChunks(5, 5, 30000, 10000, 3000).empty());
}

TEST(KeptGenes, EachGeneOnceByItsOwnerWholeOrOpenOnlyAtARecordEnd)
{
    // The stretch 1000..26000 of a record of 28,000 letters in three chunks,
    // the last reaching the record's end.
    constexpr std::int64_t length = 28000;
    const std::vector<GeneChunk> chunks = geneChunks(1000, 26000, length, 10000, 3000);
    struct Case {
        const char* what;
        PredictedGene gene;  // in the record's positions
        int owner;           // the chunk that keeps it; -1 for none
        bool open;
    };
    const Case cases[] = {
        {"inside the first part", {2000, 3000, '+', false, false, "M"}, 0, false},
        {"across the end of the first part", {10500, 12000, '-', false, false, "M"}, 0, false},
        {"starting in the second part", {11000, 11900, '+', false, false, "M"}, 1, false},
        {"before the stretch, reaching into it", {500, 1200, '+', false, false, "M"}, 0, false},
        {"before the stretch, not reaching it", {100, 900, '+', false, false, "M"}, -1, false},
        {"after the stretch", {26000, 27000, '+', false, false, "M"}, -1, false},
        {"open at the record's start", {0, 1500, '-', true, false, "M"}, 0, true},
        {"open at the record's end", {25500, 28000, '+', false, true, "M"}, 2, true},
    };
    for (const Case& c : cases) {
        int keptBy = -1;
        int times = 0;
        for (std::size_t i = 0; i < chunks.size(); ++i) {
            const GeneChunk& chunk = chunks[i];
            if (c.gene.start < chunk.start || c.gene.end > chunk.end) continue;  // not in this chunk's letters
            PredictedGene inChunk = c.gene;
            inChunk.start -= chunk.start;
            inChunk.end -= chunk.start;
            for (const PredictedGene& kept : keptGenes({inChunk}, chunk, length)) {
                ++times;
                keptBy = static_cast<int>(i);
                EXPECT_EQ(kept.start, c.gene.start) << c.what;
                EXPECT_EQ(kept.end, c.gene.end) << c.what;
                EXPECT_EQ(kept.openLeft || kept.openRight, c.open) << c.what;
            }
        }
        EXPECT_EQ(keptBy, c.owner) << c.what;
        EXPECT_LE(times, 1) << c.what;
    }
    // A gene open at an end of a chunk inside the record is longer than the
    // margin: no chunk has it whole, and none keeps it.
    const GeneChunk& second = chunks[1];  // 8,000..24,000, its own part 11,000..21,000
    EXPECT_TRUE(keptGenes({{12000, 16000, '+', false, true, "M"}}, second, length).empty());
    EXPECT_EQ(keptGenes({{12000, 16000, '+', false, false, "M"}}, second, length).size(), 1u);
    const GeneChunk first = geneChunks(5000, 26000, length, 10000, 3000).front();  // 2,000..14,000
    EXPECT_TRUE(keptGenes({{0, 4000, '-', true, false, "M"}}, first, length).empty());
    EXPECT_EQ(keptGenes({{0, 4000, '-', false, false, "M"}}, first, length).size(), 1u);
}

TEST(TrainingSample, AllLettersUpToTheLimitElseEvenlySpreadPiecesWithinRecords)
{
    const std::string a(600, 'a'), b(300, 'c'), c(100, 'g');
    const std::vector<std::string_view> records{a, b, c};
    EXPECT_EQ(trainingSample(records, 1000, 100).size(), 3u);
    // 1000 letters, a limit of 400 in pieces of 100: pieces at 0, 250, 500 (in a) and 750 (in b).
    const std::vector<std::string_view> sample = trainingSample(records, 400, 100);
    ASSERT_EQ(sample.size(), 4u);
    EXPECT_EQ(sample[0].data(), a.data());
    EXPECT_EQ(sample[1].data(), a.data() + 250);
    EXPECT_EQ(sample[2].data(), a.data() + 500);
    EXPECT_EQ(sample[2].size(), 100u);
    EXPECT_EQ(sample[3].data(), b.data() + 150);
    // A piece that would run past its record's end is cut there.
    const std::vector<std::string_view> cut = trainingSample(records, 500, 250);
    ASSERT_EQ(cut.size(), 2u);
    EXPECT_EQ(cut[1].data(), a.data() + 500);
    EXPECT_EQ(cut[1].size(), 100u);
}

TEST(PredictGenes, FindsTheIntegraseOnEitherStrandAndInAChunkAtItsRecordPlace)
{
    TARNEVO_REQUIRE_TOOL("prodigal");
    const auto prodigal = findProgram("prodigal");
    const std::string region = integraseRegion();
    auto integraseOf = [](const std::vector<PredictedGene>& genes) {
        return std::find_if(genes.begin(), genes.end(),
                            [](const PredictedGene& gene) { return gene.end - gene.start > 800; });
    };
    const std::vector<PredictedGene> forward = predictGenes(*prodigal, std::nullopt, region);
    const auto gene = integraseOf(forward);
    ASSERT_NE(gene, forward.end());
    EXPECT_EQ(gene->start, integraseStart);
    EXPECT_EQ(gene->end, integraseEnd);
    EXPECT_EQ(gene->strand, '-');
    EXPECT_TRUE(gene->protein.starts_with("M")) << gene->protein;

    const std::int64_t length = static_cast<std::int64_t>(region.size());
    const std::vector<PredictedGene> reverse = predictGenes(*prodigal, std::nullopt, reverseComplement(region));
    const auto mirrored = integraseOf(reverse);
    ASSERT_NE(mirrored, reverse.end());
    EXPECT_EQ(mirrored->start, length - integraseEnd);
    EXPECT_EQ(mirrored->end, length - integraseStart);
    EXPECT_EQ(mirrored->strand, '+');
    EXPECT_EQ(mirrored->protein, gene->protein);

    // The same letters as the chunk 500.. of a record of 10,000 letters.
    const GeneChunk chunk{500, 500 + length, 500, 500 + length, 500, 500 + length};
    const std::vector<PredictedGene> kept = keptGenes(predictGenes(*prodigal, std::nullopt, region), chunk, 10000);
    const auto placed = integraseOf(kept);
    ASSERT_NE(placed, kept.end());
    EXPECT_EQ(placed->start, 500 + integraseStart);
    EXPECT_EQ(placed->end, 500 + integraseEnd);
}

TEST(PredictGenes, AGeneCutByTheRecordEndIsKeptOpenThere)
{
    TARNEVO_REQUIRE_TOOL("prodigal");
    const auto prodigal = findProgram("prodigal");
    // A record that ends inside the integrase, before its start codon.
    const std::string record = integraseRegion().substr(0, 1200);
    const GeneChunk whole{0, 1200, 0, 1200, 0, 1200};
    const std::vector<PredictedGene> genes = keptGenes(predictGenes(*prodigal, std::nullopt, record), whole, 1200);
    const auto cut = std::find_if(genes.begin(), genes.end(), [](const PredictedGene& gene) {
        return gene.strand == '-' && gene.start == integraseStart;
    });
    ASSERT_NE(cut, genes.end());
    EXPECT_TRUE(cut->openRight);
    EXPECT_GE(cut->end, 1198);
    // As the inner end of a chunk of a longer record it is passed over.
    const GeneChunk inner{0, 1200, 0, 1200, 0, 1200};
    for (const PredictedGene& gene : keptGenes(predictGenes(*prodigal, std::nullopt, record), inner, 5000))
        EXPECT_FALSE(gene.openRight) << gene.start;
}

TEST(TrainProdigal, LearnsAModelThatPredictsTheIntegrase)
{
    TARNEVO_REQUIRE_TOOL("prodigal");
    const auto prodigal = findProgram("prodigal");
    std::string sample;
    for (int i = 0; i < 10; ++i) sample += integraseRegion();  // 30,000 letters, enough to learn from
    const TemporaryFolder folder("genes.trn");
    const std::filesystem::path& training = folder.file();
    trainProdigal(*prodigal, {sample}, training);
    ASSERT_TRUE(std::filesystem::is_regular_file(training));
    // Learnt from so little, the model may choose another start codon: the
    // gene ends at the integrase's stop codon all the same.
    const std::vector<PredictedGene> genes = predictGenes(*prodigal, training, integraseRegion());
    EXPECT_TRUE(std::any_of(genes.begin(), genes.end(), [](const PredictedGene& gene) {
        return gene.start == integraseStart && gene.strand == '-' && !gene.openLeft && !gene.openRight;
    }));
}

}  // namespace
}  // namespace tarnevo
