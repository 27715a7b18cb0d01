// The search for rRNA genes by barrnap on a record cut into chunks finds the
// genes that one search of the whole record finds: those whose chunk edges cut
// through them, and those the margins of two chunks both hold, once each.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "evidence/island_evidence.hpp"
#include "support/external_tool.hpp"

namespace tarnevo {
namespace {

std::string operonLetters()
{
    std::ifstream in(std::filesystem::path(TARNEVO_SOURCE_DIR) / "tests/evidence/data/rrn-operon.txt");
    std::string letters;
    for (std::string line; std::getline(in, line);) letters += line;
    return letters;
}

std::string randomLetters(std::mt19937& random, std::size_t length)
{
    std::string letters(length, 'a');
    for (char& c : letters) c = "acgt"[random() % 4];
    return letters;
}

using Gene = std::tuple<std::string, std::string, std::int64_t, std::int64_t, char, std::string>;

std::vector<Gene> genesOf(const RnaGenes& found)
{
    std::vector<Gene> genes;
    for (const RnaGeneResult& gene : found.genes)
        genes.emplace_back(gene.record, gene.kind, gene.start, gene.end, gene.strand, gene.product);
    return genes;
}

TEST(RnaGeneSearch, BarrnapOnChunksFindsTheGenesOfTheWholeRecord)
{
    TARNEVO_REQUIRE_TOOL("barrnap");
    const std::string operon = operonLetters();
    ASSERT_EQ(operon.size(), 6500u);
    // Operons at 0, 19,000 (its 16S gene across the first chunk's end at
    // 20,000), 37,000, and inside the margins of the chunks at 60,000 and
    // 80,000, in random letters; the last reversed and complemented.
    std::mt19937 random(17);
    std::string letters;
    for (const std::size_t at : {0u, 19000u, 37000u, 55000u, 78000u}) {
        letters += randomLetters(random, at - letters.size());
        letters += operon;
    }
    std::string reversed(operon.rbegin(), operon.rend());
    for (char& c : reversed) c = c == 'A' ? 'T' : c == 'T' ? 'A' : c == 'C' ? 'G' : c == 'G' ? 'C' : c;
    letters += randomLetters(random, 3000) + reversed + randomLetters(random, 4000);
    SequenceRecord record;
    record.name = "chromosome";
    record.letters = letters;
    record.writtenLength = static_cast<std::int64_t>(letters.size());

    EvidenceOptions whole;
    whole.searchTransferRna = false;
    whole.threads = 4;
    whole.barrnapChunk = 1'000'000;  // one search
    EvidenceOptions chunked = whole;
    chunked.barrnapChunk = 20000;    // five chunks with margins of 10,000 letters
    const RnaGenes one = findRnaGenes({record}, whole);
    const RnaGenes many = findRnaGenes({record}, chunked);
    ASSERT_EQ(one.ribosomalRna, GeneSearch::searched);
    ASSERT_EQ(many.ribosomalRna, GeneSearch::searched);
    ASSERT_EQ(one.genes.size(), 12u) << "the operons' 16S and 5S genes";
    EXPECT_EQ(genesOf(many), genesOf(one));
}

}  // namespace
}  // namespace tarnevo
