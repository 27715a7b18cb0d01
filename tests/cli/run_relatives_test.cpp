// tarnevo run with relatives, through the real binary: the sample genome's
// planted islands counted in relatives that carry and lack them (--relatives,
// plain and gzip; --relatives-within-run), the islands called as without
// relatives, the relatives in the provenance, the same files for any thread
// count, a relative that cannot be read, and the options' usage errors.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <regex>
#include <string>
#include <vector>

#include "e2e/run_binary.hpp"
#include "support/external_tool.hpp"
#include "support/gzip_text.hpp"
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

// Islands planted in the sample genome (data/planted-islands.txt).
constexpr std::size_t middleStart = 141000;
constexpr std::size_t middleEnd = 171000;

// One letter in a hundred changed, as between strains of one species.
std::string diverged(std::string letters, unsigned seed)
{
    std::mt19937 generator(seed);
    for (char& letter : letters)
        if (generator() % 100 == 0) letter = letter == 'a' ? 'c' : 'a';
    return letters;
}

// The sample genome without its middle island, as a relative that lacks it.
std::string lackingMiddle()
{
    const std::string& letters = sampleLetters();
    return diverged(letters.substr(0, middleStart) + letters.substr(middleEnd), 3);
}

// The attributes of the GFF3 line of the refined island that holds position.
std::string refinedIslandAt(const std::string& gff3, std::size_t position)
{
    const std::regex line(R"(chromosome\ttarnevo\tgenomic_island\t(\d+)\t(\d+)\t[^\t]+\t\.\t\.\t(ID=refined[^\n]*))");
    for (std::sregex_iterator it(gff3.begin(), gff3.end(), line), end; it != end; ++it)
        if (std::stoul((*it)[1]) <= position && position <= std::stoul((*it)[2])) return (*it)[0];
    return {};
}

// The BED text without the relatives' token and header words, and without provenance.
std::string withoutRelatives(const std::string& bed)
{
    std::string text = std::regex_replace(withoutProvenance(bed), std::regex(R"(\|relatives_\d+/\d+/\d+)"), "");
    return std::regex_replace(text, std::regex(R"(\|relatives with/without/given\|comparative)"), "");
}

// The synthetic genomes carry no mobility genes, so the island score would
// call nothing on them: their islands are called by composition alone.
const std::vector<std::string> quick = {"--seed", "7", "-q", "--replicates", "1", "--no-trna", "--no-rrna",
                                        "--composition-only"};

BinaryRun run(const ScratchDirectory& directory, std::vector<std::string> arguments)
{
    arguments.insert(arguments.begin(), quick.begin(), quick.end());
    return runTarnevoRun(directory.path(), arguments);
}

TEST(RunRelatives, CountsTheRelativesThatCarryAndLackEachIsland)
{
    TARNEVO_REQUIRE_TOOL("gt");
    TARNEVO_REQUIRE_TOOL("xmllint");
    ScratchDirectory directory;
    directory.write("genome.fa", fastaRecord("chromosome", sampleLetters()));
    directory.write("lacking.fa", fastaRecord("other", lackingMiddle()));
    directory.write("carrying.fa.gz", testing_support::gzipped(fastaRecord("same", diverged(sampleLetters(), 4))));
    const BinaryRun plain = run(directory, {"-t", "2", "-o", "plain", "genome.fa"});
    ASSERT_TRUE(plain.exited && plain.exitStatus == 0) << plain.describe() << plain.err;
    const BinaryRun with =
        run(directory, {"-t", "2", "-o", "out", "genome.fa", "--relatives", "lacking.fa", "--relatives", "carrying.fa.gz"});
    ASSERT_TRUE(with.exited && with.exitStatus == 0) << with.describe() << with.err;
    EXPECT_EQ(with.err, "");

    const std::string gff3 = directory.read("out/genome/islands.gff3");
    const std::string middle = refinedIslandAt(gff3, 150000);
    ASSERT_FALSE(middle.empty()) << gff3;
    EXPECT_NE(middle.find(";relatives_carrying=2;relatives_with=1;relatives_without=1;relatives_given=2;relatives_aligned=0.5"),
              std::string::npos)
        << middle;
    // The first planted island is carried by both relatives.
    const std::string first = refinedIslandAt(gff3, 58000);
    ASSERT_FALSE(first.empty()) << gff3;
    EXPECT_NE(first.find(";relatives_carrying=1,2;relatives_with=2;relatives_without=0;relatives_given=2;relatives_aligned=1.00"),
              std::string::npos)
        << first;

    const std::string bed = directory.read("out/genome/islands.bed");
    EXPECT_NE(bed.find("|relatives_1/1/2\t"), std::string::npos) << bed;
    // The islands are those called without relatives.
    EXPECT_EQ(withoutRelatives(bed), withoutProvenance(directory.read("plain/genome/islands.bed")));
    // The relatives are inputs of the results, with their checksums, and the
    // summary rows name them with the same checksums, in their order.
    EXPECT_NE(bed.find("#!input lacking.fa bytes="), std::string::npos) << bed;
    EXPECT_NE(bed.find("#!input carrying.fa.gz bytes="), std::string::npos) << bed;
    std::smatch sums;
    ASSERT_TRUE(std::regex_search(bed, sums, std::regex("#!input lacking.fa bytes=\\d+ sha256=([0-9a-f]{64})\n"
                                                        "#!input carrying.fa.gz bytes=\\d+ sha256=([0-9a-f]{64})\n")))
        << bed;
    // The relatives column, then the five after it (replicates ... evidence).
    const std::string column = "\tlacking.fa=" + sums[1].str() + ",carrying.fa.gz=" + sums[2].str();
    const std::string after = "\t\\d+\t[^\t]+\t[^\t]+\t[a-z]+\t[a-z+]+\n$";
    for (const std::string table : {"out/summary.tsv", "out/genome/summary.tsv"}) {
        const std::string text = directory.read(table);
        EXPECT_TRUE(std::regex_search(text, std::regex(column + after))) << table << "\n" << text;
        EXPECT_TRUE(text.starts_with("genome\t") && text.find("\tnull_model\trelatives\treplicates\t") != std::string::npos)
            << text;
    }
    EXPECT_TRUE(std::regex_search(directory.read("plain/summary.tsv"), std::regex("\t-" + after)));
    EXPECT_NE(directory.read("out/index.html").find(", relatives 2, replicates "), std::string::npos);
    const std::string html = directory.read("out/genome/report.html");
    // The comparison is among each island's details, below its line.
    EXPECT_NE(html.find("<span class=\"label\">relatives without</span> 1 of 2</span>"), std::string::npos);
    EXPECT_NE(html.find("<span class=\"label\">carried by</span> carrying.fa.gz</span>"), std::string::npos);
    EXPECT_NE(html.find("<span class=\"label\">carried by</span> lacking.fa, carrying.fa.gz</span>"), std::string::npos);
    EXPECT_EQ(directory.read("plain/genome/report.html").find("relatives without"), std::string::npos);
    // The files stay valid GFF3 and XML with the relatives in them.
    const auto validated =
        testing_support::runTool({"gt", "gff3validator", (directory / "out/genome/islands.gff3").string()}, directory.path());
    EXPECT_EQ(validated.status, 0) << validated.out << validated.err;
    const auto linted = testing_support::runTool({"xmllint", "--noout", (directory / "out/genome/plot.svg").string()},
                                                 directory.path());
    EXPECT_EQ(linted.status, 0) << linted.err;
    EXPECT_NE(directory.read("out/genome/plot.svg").find(">relative 2</text>"), std::string::npos);
}

TEST(RunRelatives, TheFilesAreTheSameForAnyThreadCount)
{
    ScratchDirectory directory;
    directory.write("genome.fa", fastaRecord("chromosome", sampleLetters()));
    directory.write("lacking.fa", fastaRecord("other", lackingMiddle()));
    directory.write("carrying.fa", fastaRecord("same", diverged(sampleLetters(), 4)));
    std::string files[2];
    for (const int threads : {1, 4}) {
        const std::string out = "out" + std::to_string(threads);
        const BinaryRun result = run(directory, {"-t", std::to_string(threads), "-o", out, "genome.fa", "--relatives",
                                                 "lacking.fa", "--relatives", "carrying.fa"});
        ASSERT_TRUE(result.exited && result.exitStatus == 0) << result.describe() << result.err;
        files[threads == 1 ? 0 : 1] = withoutProvenance(directory.read(out + "/genome/islands.gff3")) +
                                      withoutProvenance(directory.read(out + "/genome/islands.bed"));
    }
    EXPECT_NE(files[0].find("relatives_without=1"), std::string::npos) << files[0];
    EXPECT_EQ(files[1], files[0]);
}

TEST(RunRelatives, WithinTheRunEachGenomeIsComparedWithTheOthers)
{
    ScratchDirectory directory;
    directory.write("genome.fa", fastaRecord("chromosome", sampleLetters()));
    directory.write("lacking.fa", fastaRecord("chromosome", lackingMiddle()));
    const BinaryRun result = run(directory, {"-t", "2", "-o", "out", "--relatives-within-run", "genome.fa", "lacking.fa"});
    ASSERT_TRUE(result.exited && result.exitStatus == 0) << result.describe() << result.err;
    const std::string middle = refinedIslandAt(directory.read("out/genome/islands.gff3"), 150000);
    // Lacked by the one relative, the island is a comparative one too.
    EXPECT_TRUE(std::regex_search(
        middle, std::regex(R"(;relatives_with=0;relatives_without=1;relatives_given=1;relatives_aligned=0\.\d\d;comparative=yes$)")))
        << middle;
    EXPECT_NE(directory.read("out/genome/islands.bed").find("#!input lacking.fa bytes="), std::string::npos);
    EXPECT_NE(directory.read("out/lacking/islands.bed").find("#!input genome.fa bytes="), std::string::npos);
}

// The sample genome without 12 kb of its background at 100 kb, where no
// composition signal is: lacked by every relative, it is an island all the same.
TEST(RunRelatives, AStretchEveryRelativeLacksIsCalledOnComparisonAlone)
{
    ScratchDirectory directory;
    const std::string& letters = sampleLetters();
    directory.write("genome.fa", fastaRecord("chromosome", letters));
    directory.write("lacking.fa", fastaRecord("other", diverged(letters.substr(0, 100000) + letters.substr(112000), 5)));
    directory.write("carrying.fa", fastaRecord("same", diverged(letters, 6)));
    directory.write("short.fa", fastaRecord("other", diverged(letters.substr(0, 100000) + letters.substr(105000), 7)));
    const std::string comparative = R"(chromosome	tarnevo	genomic_island	(\d+)	(\d+)	[^
]*comparative=alone)";
    struct Case {
        std::vector<std::string> relatives;
        std::vector<std::string> options;
        bool called;
    };
    const std::vector<Case> cases = {
        {{"lacking.fa"}, {}, true},
        {{"short.fa"}, {}, false},  // 5 kb lacked: shorter than a comparative island
        {{"lacking.fa", "carrying.fa"}, {}, false},  // one of two relatives carries it
        {{"lacking.fa", "carrying.fa"}, {"--relatives-absent", "0.5"}, true},
    };
    int folder = 0;
    for (const Case& c : cases) {
        const std::string out = "out" + std::to_string(++folder);
        std::vector<std::string> arguments = {"-t", "2", "-o", out};
        arguments.insert(arguments.end(), c.options.begin(), c.options.end());
        arguments.push_back("genome.fa");
        for (const std::string& relative : c.relatives) {
            arguments.push_back("--relatives");
            arguments.push_back(relative);
        }
        const BinaryRun result = run(directory, arguments);
        ASSERT_TRUE(result.exited && result.exitStatus == 0) << result.describe() << result.err;
        const std::string gff3 = directory.read(out + "/genome/islands.gff3");
        std::smatch found;
        ASSERT_EQ(std::regex_search(gff3, found, std::regex(comparative)), c.called) << out << "\n" << gff3;
        if (!c.called) continue;
        // Its edges lie within a few letters of the lacked stretch's (GFF3 counts from 1).
        EXPECT_NEAR(std::stol(found[1]), 100001, 50) << found[0];
        EXPECT_NEAR(std::stol(found[2]), 112000, 50) << found[0];
        EXPECT_NE(directory.read(out + "/genome/islands.bed").find("|comparative_alone\t"), std::string::npos);
    }
}

// Each --relatives names one file, so genomes may come after it: the word
// after the relative is a genome of the run, never another relative.
TEST(RunRelatives, EachUseNamesOneFileAndGenomesMayFollow)
{
    ScratchDirectory directory;
    directory.write("genome.fa", fastaRecord("chromosome", sampleLetters()));
    directory.write("second.fa", fastaRecord("chromosome", sampleLetters()));
    directory.write("lacking.fa", fastaRecord("other", lackingMiddle()));
    directory.write("carrying.fa", fastaRecord("same", diverged(sampleLetters(), 4)));
    const BinaryRun result = run(directory, {"-t", "2", "-o", "out", "genome.fa", "--relatives", "lacking.fa",
                                             "--relatives", "carrying.fa", "second.fa"});
    ASSERT_TRUE(result.exited && result.exitStatus == 0) << result.describe() << result.err;
    for (const std::string genome : {"genome", "second"}) {
        const std::string bed = directory.read("out/" + genome + "/islands.bed");
        EXPECT_NE(bed.find("#!input lacking.fa bytes="), std::string::npos) << genome << "\n" << bed;
        EXPECT_NE(bed.find("#!input carrying.fa bytes="), std::string::npos) << genome << "\n" << bed;
        const std::regex input("#!input ");
        EXPECT_EQ(std::distance(std::sregex_iterator(bed.begin(), bed.end(), input), std::sregex_iterator()), 3)
            << genome << ": its input and the two relatives\n" << bed;
    }
    EXPECT_FALSE(std::filesystem::exists(directory / "out/lacking"));
    EXPECT_FALSE(std::filesystem::exists(directory / "out/carrying"));
}

TEST(RunRelatives, ARelativeThatCannotBeReadIsOneMessageAndNoOutput)
{
    ScratchDirectory directory;
    directory.write("genome.fa", fastaRecord("chromosome", sampleLetters()));
    std::string cut = testing_support::gzipped(fastaRecord("other", lackingMiddle()));
    cut.resize(cut.size() / 2);
    directory.write("cut.fa.gz", cut);
    directory.write("words.txt", "not a genome\n");
    for (const std::string file : {"cut.fa.gz", "words.txt", "missing.fa"}) {
        const BinaryRun result = run(directory, {"-o", "out", "genome.fa", "--relatives", file});
        EXPECT_TRUE(result.exited && result.exitStatus == 2) << file << result.describe();
        EXPECT_TRUE(result.err.starts_with("tarnevo run: --relatives " + file + ":")) << result.err;
        EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
        EXPECT_FALSE(std::filesystem::exists(directory / "out")) << file;
    }
}

TEST(RunRelatives, UsageErrorsOfTheOptions)
{
    ScratchDirectory directory;
    directory.write("genome.fa", fastaRecord("chromosome", sampleLetters()));
    directory.write("other.fa", fastaRecord("chromosome", lackingMiddle()));
    struct Case {
        std::vector<std::string> arguments;
        std::string message;
    };
    const std::vector<Case> cases = {
        {{"--relatives-within-run", "genome.fa"}, "--relatives-within-run needs at least two genomes, not 1"},
        {{"--relatives-within-run", "genome.fa", "-"}, "--relatives-within-run and the genome - cannot be used together"},
        {{"--no-evidence", "genome.fa", "--relatives", "other.fa"}, "--no-evidence and --relatives cannot be used together"},
        {{"genome.fa", "--relatives", "-"}, "--relatives \"-\": must name a file"},
        {{"genome.fa", "--relatives", ""}, "--relatives \"\": must name a file"},
        {{"--relatives-absent", "0", "genome.fa", "--relatives", "other.fa"},
         "--relatives-absent 0: must be above 0 and at most 1"},
        {{"--relatives-absent", "1.5", "genome.fa", "--relatives", "other.fa"},
         "--relatives-absent 1.5: must be above 0 and at most 1"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> arguments = {"-o", "out"};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        const BinaryRun result = runTarnevoRun(directory.path(), arguments);
        EXPECT_TRUE(result.exited && result.exitStatus == 2) << c.message << result.describe();
        EXPECT_NE(result.err.find("tarnevo run: " + c.message), std::string::npos) << result.err;
        EXPECT_FALSE(std::filesystem::exists(directory / "out")) << c.message;
    }
}

}  // namespace
}  // namespace tarnevo
