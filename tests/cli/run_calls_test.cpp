// The calls of `tarnevo run` through the real binary: the options that give
// the calls of earlier versions write their files byte for byte, a genome
// without islands gets none at the defaults, and a plasmid is scanned as a
// replicon of its own, so adding it changes nothing of the chromosome's calls.
#include <algorithm>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/run_binary.hpp"
#include "support/provenance_lines.hpp"
#include "support/scratch_directory.hpp"
#include "support/session_fixtures.hpp"

namespace tarnevo {
namespace {

using testing_support::BinaryRun;
using testing_support::runTarnevoRun;
using testing_support::ScratchDirectory;
using testing_support::withoutProvenance;
using namespace testing_support::session_fixtures;

namespace fs = std::filesystem;

const fs::path source = TARNEVO_SOURCE_DIR;

// Record, start, end and name of every island line of a BED file.
std::string islandLines(const std::string& bed, const std::string& record = "")
{
    std::istringstream lines(bed);
    std::string kept;
    for (std::string line; std::getline(lines, line);) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        std::string name, start, end, id;
        fields >> name >> start >> end >> id;
        if (record.empty() || name == record) kept += name + ' ' + start + ' ' + end + ' ' + id + '\n';
    }
    return kept;
}

std::string sortedLines(const std::string& text)
{
    std::istringstream lines(text);
    std::vector<std::string> sorted;
    for (std::string line; std::getline(lines, line);) sorted.push_back(line);
    std::ranges::sort(sorted);
    std::string joined;
    for (const std::string& line : sorted) joined += line + '\n';
    return joined;
}

struct EarlierCalls {
    std::string name;                    // the folder of its files under tests/cli/earlier-calls
    std::vector<std::string> arguments;  // the options that give them
};

class EarlierVersion : public testing::TestWithParam<EarlierCalls> {};

// The files of the bundled two-record sample genome as the version before
// the empirical null wrote them at its defaults (classic) and with
// --calibrate --fdr 0.05 (genomic-control), seed 20241222.
TEST_P(EarlierVersion, OptionsGiveItsFilesByteForByte)
{
    ScratchDirectory directory;
    std::vector<std::string> arguments = GetParam().arguments;
    for (const std::string word : {"--seed", "20241222", "-q", "-o", "out"}) arguments.push_back(word);
    arguments.push_back((source / "data/sample-genome.fa.gz").string());
    const BinaryRun result = runTarnevoRun(directory.path(), arguments);
    ASSERT_TRUE(result.exited && result.exitStatus == 0) << result.describe() << result.err;

    const fs::path expected = source / "tests/cli/earlier-calls" / GetParam().name;
    const fs::path written = directory / "out/sample-genome";
    for (const char* file : {"windows.tsv", "windows.bedgraph", "chromosome/Absolute-first.txt",
                             "chromosome/Ab-first-Islands.txt", "chromosome/Absolute-refinement.txt",
                             "chromosome/Ab-refinement-Islands.txt"})
        EXPECT_EQ(withoutProvenance(readFile(written / file)), readFile(expected / file)) << file;
    // What was taken out is the provenance alone, the same in each file that carries it.
    const std::string provenance = testing_support::provenanceOf(readFile(written / "windows.tsv"));
    EXPECT_THAT(provenance, testing::MatchesRegex("#!tarnevo-version [0-9.]+\n#!command tarnevo run .*\n"
                                                  "#!input .*sample-genome.fa.gz bytes=104441 sha256=[0-9a-f]{64}\n"
                                                  "#!seed 20241222\n#!date [0-9T:-]+Z\n"));
    for (const char* file : {"windows.bedgraph", "islands.bed", "islands.gff3"})
        EXPECT_EQ(testing_support::provenanceOf(readFile(written / file)), provenance) << file;
    // The earlier islands.bed held both phases; now the first phase's are in islands-first.bed.
    const std::string islands = sortedLines(islandLines(readFile(expected / "islands.bed")));
    EXPECT_NE(islands, "");
    const std::string final = islandLines(readFile(written / "islands.bed"));
    EXPECT_EQ(final.find(" first_"), std::string::npos) << final;
    EXPECT_EQ(sortedLines(final + islandLines(readFile(written / "islands-first.bed"))), islands);
}

INSTANTIATE_TEST_SUITE_P(
    Calls, EarlierVersion,
    testing::Values(EarlierCalls{"classic",
                                 {"--no-calibrate", "-p", "0.0001", "--refine-cutoff", "0.01", "--replicons", "pool",
                                  "--refine-min-windows", "1", "--no-evidence"}},
                    EarlierCalls{"genomic-control",
                                 {"--null-model", "median", "--fdr", "0.05", "--no-extend", "--replicons", "pool",
                                  "--refine-min-windows", "1", "--no-evidence"}}),
    [](const testing::TestParamInfo<EarlierCalls>& info) {
        return info.param.name == "classic" ? std::string("classic") : std::string("genomicControl");
    });

// Independent letters, G+C 0.5: no stretch differs from the rest but by chance.
std::string uniformLetters(std::size_t length, std::uint32_t seed)
{
    std::mt19937 random(seed);
    std::string letters(length, 'A');
    for (char& letter : letters) letter = "ACGT"[random() >> 30];
    return letters;
}

TEST(IslandFreeGenome, GetsNoIslandAtTheDefaults)
{
    ScratchDirectory directory;
    directory.write("uniform.fa", fastaRecord("uniform", uniformLetters(1'200'000, 17)));
    const BinaryRun defaults = runTarnevoRun(directory.path(), {"--seed", "5", "-q", "-o", "out", "uniform.fa"});
    ASSERT_TRUE(defaults.exited && defaults.exitStatus == 0) << defaults.describe() << defaults.err;
    EXPECT_EQ(islandLines(readFile(directory / "out/uniform/islands.bed")), "");
    // Nor does composition alone at its calibrated defaults.
    const BinaryRun alone =
        runTarnevoRun(directory.path(), {"--composition-only", "--seed", "5", "-q", "-o", "alone", "uniform.fa"});
    ASSERT_TRUE(alone.exited && alone.exitStatus == 0) << alone.describe() << alone.err;
    EXPECT_EQ(islandLines(readFile(directory / "alone/uniform/islands.bed")), "");
    // The test's own P-values, as earlier versions judged them, call islands here.
    const BinaryRun plain = runTarnevoRun(directory.path(), {"--composition-only", "--no-calibrate", "-p", "0.0001",
                                                             "--refine-cutoff", "0.01",
                                                   "--seed", "5", "-q", "-o", "plain", "uniform.fa"});
    ASSERT_TRUE(plain.exited && plain.exitStatus == 0) << plain.describe() << plain.err;
    EXPECT_NE(islandLines(readFile(directory / "plain/uniform/islands.bed")), "");
}

// A plasmid rich in G and C beside the sample chromosome with its planted islands.
std::string plasmidLetters()
{
    std::mt19937 random(23);
    std::string letters(80'000, 'A');
    for (char& letter : letters) letter = "GCGCGCAT"[random() >> 29];
    return letters;
}

TEST(Replicons, APlasmidIsNoIslandAndChangesNothingOfTheChromosome)
{
    ScratchDirectory directory;
    const std::string chromosome = fastaRecord("chromosome sample", sampleLetters());
    directory.write("alone.fa", chromosome);
    directory.write("both.fa", chromosome + fastaRecord("pGC plasmid of the sample", plasmidLetters()));
    for (const char* genome : {"alone.fa", "both.fa"}) {
        const BinaryRun result = runTarnevoRun(directory.path(), {"--composition-only", "--seed", "9", "-q", "-o", "out", genome});
        ASSERT_TRUE(result.exited && result.exitStatus == 0) << result.describe() << result.err;
    }
    const std::string alone = islandLines(readFile(directory / "out/alone/islands.bed"), "chromosome");
    EXPECT_NE(alone, "");
    EXPECT_EQ(islandLines(readFile(directory / "out/both/islands.bed"), "chromosome"), alone);
    EXPECT_EQ(islandLines(readFile(directory / "out/both/islands.bed"), "pGC"), "");

    // Pooled and judged by the test's own P-values, as earlier versions did, the
    // plasmid is called an island.
    const BinaryRun pooled = runTarnevoRun(directory.path(), {"--composition-only", "--replicons", "pool", "--no-calibrate", "-p", "0.0001",
                                                    "--refine-cutoff", "0.01", "--seed", "9", "-q", "-o", "pool",
                                                    "both.fa"});
    ASSERT_TRUE(pooled.exited && pooled.exitStatus == 0) << pooled.describe() << pooled.err;
    EXPECT_NE(islandLines(readFile(directory / "pool/both/islands.bed"), "pGC"), "");
}

}  // namespace
}  // namespace tarnevo
