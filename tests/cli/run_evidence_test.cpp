// The evidence of `tarnevo run` through the real binary: a tRNA gene and its
// attachment site planted at a known island of the sample genome, found by
// aragorn, the island's edges placed on the two copies of the site, the genes
// and the evidence in a GFF3 that gt accepts; missing and turned-off programs
// leave the genes "not searched"; replicate scans give support.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <regex>
#include <sstream>
#include <algorithm>
#include <string>
#include <vector>

#include "e2e/run_binary.hpp"
#include "support/external_tool.hpp"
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

const std::string site = "GTTCGAGTCCGGCCTTCG";
constexpr std::size_t attL = 140900;  // the left copy of the site, 0-based
constexpr std::size_t attR = 171000;  // the right copy

// The sample genome with E. coli's leuX gene planted so that its attachment
// site begins at attL, near the left edge of the island planted at
// 141,000-171,000, and a second copy of the site at attR, its right edge.
std::string genomeWithAttachmentSites()
{
    std::string region = readFile(fs::path(TARNEVO_SOURCE_DIR) / "tests/evidence/data/leuX-region.txt");
    std::erase_if(region, [](char c) { return c == '\n'; });
    std::string letters = sampleLetters();
    const std::size_t siteInRegion = region.find(site);
    letters.replace(attL - siteInRegion, region.size(), region);
    letters.replace(attR, site.size(), site);
    return fastaRecord("chromosome", letters);
}

// The attributes of the GFF3 line of the refined island that holds position.
std::string refinedIslandAt(const std::string& gff3, std::size_t position)
{
    const std::regex line(R"(chromosome\ttarnevo\tgenomic_island\t(\d+)\t(\d+)\t[^\t]+\t\.\t\.\t(ID=refined[^\n]*))");
    for (std::sregex_iterator it(gff3.begin(), gff3.end(), line), end; it != end; ++it)
        if (std::stoul((*it)[1]) <= position && position <= std::stoul((*it)[2])) return (*it)[0];
    return {};
}

TEST(RunEvidence, PlacesTheEdgesOfAnIslandOnItsAttachmentSites)
{
    TARNEVO_REQUIRE_TOOL("aragorn");
    TARNEVO_REQUIRE_TOOL("barrnap");
    TARNEVO_REQUIRE_TOOL("gt");
    ScratchDirectory directory;
    directory.write("genome.fa", genomeWithAttachmentSites());
    const BinaryRun result = runTarnevoRun(directory.path(), {"--seed", "7", "-t", "2", "-q", "-o", "out", "genome.fa"});
    ASSERT_TRUE(result.exited && result.exitStatus == 0) << result.describe() << result.err;
    EXPECT_EQ(result.err, "");
    const std::string gff3 = directory.read("out/genome/islands.gff3");

    // aragorn's leuX, as a feature of its own.
    EXPECT_NE(gff3.find("chromosome\taragorn\ttRNA\t"), std::string::npos) << gff3;
    EXPECT_NE(gff3.find("Name=tRNA-Leu;anticodon=caa"), std::string::npos) << gff3;

    const std::string island = refinedIslandAt(gff3, 150000);
    ASSERT_FALSE(island.empty()) << gff3;
    // GFF3 counts from 1: the island runs from the first letter of the left copy to the last of the right.
    EXPECT_NE(island.find("\t" + std::to_string(attL + 1) + "\t" + std::to_string(attR + site.size()) + "\t"),
              std::string::npos)
        << island;
    EXPECT_NE(island.find(";repeat=" + site + ";"), std::string::npos) << island;
    EXPECT_NE(island.find("left_edge=attachment_site;right_edge=attachment_site"), std::string::npos) << island;
    EXPECT_NE(island.find("left_gene=tRNA-Leu(caa)"), std::string::npos) << island;
    EXPECT_NE(island.find("confidence=high"), std::string::npos) << island;
    EXPECT_NE(island.find("rrna=none"), std::string::npos) << island;
    EXPECT_NE(island.find(";contig_edge=no"), std::string::npos) << island;  // well inside its record

    const std::string bed = directory.read("out/genome/islands.bed");
    EXPECT_NE(bed.find("\t" + std::to_string(attL) + "\t" + std::to_string(attR + site.size()) + "\trefined_"),
              std::string::npos)
        << bed;
    EXPECT_NE(bed.find("|high|tRNA-Leu(caa)|DR18"), std::string::npos) << bed;
    EXPECT_NE(directory.read("out/genome/report.html").find("tRNA-Leu(caa)"), std::string::npos);
    EXPECT_NE(directory.read("out/genome/plot.svg").find("class=\"gene tRNA\""), std::string::npos);

    const auto validated = testing_support::runTool({"gt", "gff3validator", (directory / "out/genome/islands.gff3").string()},
                                                    directory.path());
    EXPECT_EQ(validated.status, 0) << validated.out << validated.err;
}

// The lines of text that hold none of the words given.
std::string linesWithout(const std::string& text, const std::vector<std::string>& words)
{
    std::istringstream lines(text);
    std::string kept;
    for (std::string line; std::getline(lines, line);)
        if (std::none_of(words.begin(), words.end(), [&](const std::string& w) { return line.find(w) != std::string::npos; }))
            kept += line + "\n";
    return kept;
}

// The RNA genes searched near the candidate islands give the calls, the
// candidates and every island's evidence that the search of the whole genome
// gives; islands.gff3 lists the genes found there and says where it looked.
TEST(RunEvidence, RnaGenesSearchedNearTheIslandsGiveTheCallsOfTheWholeSearch)
{
    TARNEVO_REQUIRE_TOOL("aragorn");
    TARNEVO_REQUIRE_TOOL("barrnap");
    ScratchDirectory directory;
    directory.write("genome.fa", genomeWithAttachmentSites());
    for (const char* out : {"near", "whole"}) {
        std::vector<std::string> arguments{"--seed", "7", "-t", "3", "-q", "-o", out, "genome.fa"};
        if (std::string(out) == "whole") arguments.insert(arguments.begin(), "--whole-genome-rna");
        const BinaryRun result = runTarnevoRun(directory.path(), arguments);
        ASSERT_TRUE(result.exited && result.exitStatus == 0) << result.describe() << result.err;
    }
    for (const char* file : {"islands.bed", "islands-first.bed", "candidates.bed"})
        EXPECT_EQ(withoutProvenance(directory.read(std::string("near/genome/") + file)),
                  withoutProvenance(directory.read(std::string("whole/genome/") + file)))
            << file;
    const std::string near = directory.read("near/genome/islands.gff3");
    const std::string whole = directory.read("whole/genome/islands.gff3");
    const std::vector<std::string> genes{"\taragorn\t", "\tbarrnap\t", "#!"};
    EXPECT_EQ(linesWithout(near, genes), linesWithout(whole, genes));
    EXPECT_NE(near.find("\nchromosome\ttarnevo\tgenomic_island\t"), std::string::npos) << near;
    EXPECT_NE(near.find("left_gene=tRNA-Leu(caa)"), std::string::npos) << near;
    EXPECT_NE(near.find("Name=tRNA-Leu;anticodon=caa"), std::string::npos) << near;
    EXPECT_NE(near.find("\n#!trna-searched near-islands chromosome:"), std::string::npos) << near;
    EXPECT_NE(near.find("\n#!rrna-searched near-islands "), std::string::npos) << near;
    EXPECT_EQ(whole.find("-searched near-islands"), std::string::npos) << whole;
    // Every gene listed near the islands is one the whole search lists.
    std::istringstream lines(near);
    for (std::string line; std::getline(lines, line);)
        if (line.find("\taragorn\t") != std::string::npos || line.find("\tbarrnap\t") != std::string::npos) {
            const std::string placed = line.substr(0, line.find("\tID="));
            EXPECT_NE(whole.find(placed), std::string::npos) << line;
        }
}

TEST(RunEvidence, AMissingProgramIsOneLineAndItsGenesAreNotSearched)
{
    ScratchDirectory directory;
    directory.write("genome.fa", genomeWithAttachmentSites());
    const BinaryRun result = runTarnevoRun(directory.path(), {"--seed", "7", "-t", "2", "--aragorn", "/nonexistent/aragorn",
                                                    "--no-rrna", "-o", "out", "genome.fa"});
    ASSERT_TRUE(result.exited && result.exitStatus == 0) << result.describe() << result.err;
    const std::string line =
        "tarnevo: genome: /nonexistent/aragorn not found (install it, name it with --aragorn, or turn it off "
        "with --no-trna): tRNA and tmRNA genes not searched\n";
    const std::size_t at = result.err.find(line);
    EXPECT_NE(at, std::string::npos) << result.err;
    EXPECT_EQ(result.err.find("not found", at + line.size()), std::string::npos) << result.err;  // once
    const std::string gff3 = directory.read("out/genome/islands.gff3");
    EXPECT_EQ(gff3.find("\taragorn\t"), std::string::npos);
    EXPECT_EQ(gff3.find("left_gene=none"), std::string::npos) << gff3;
    EXPECT_NE(gff3.find("left_gene=not searched;right_gene=not searched"), std::string::npos) << gff3;
    EXPECT_NE(gff3.find("rrna=not searched"), std::string::npos) << gff3;
    EXPECT_NE(directory.read("out/genome/islands.bed").find("|tRNA_not_searched"), std::string::npos);
    // Without the gene the island keeps its compositional edges.
    const std::string island = refinedIslandAt(gff3, 150000);
    EXPECT_NE(island.find("left_edge=composition"), std::string::npos) << island;

    // Turned off: the same, without a word.
    const BinaryRun off = runTarnevoRun(directory.path(), {"--seed", "7", "-t", "2", "-q", "--no-trna", "--no-rrna", "-o", "off",
                                                 "genome.fa"});
    ASSERT_TRUE(off.exited && off.exitStatus == 0) << off.describe() << off.err;
    EXPECT_EQ(off.err, "");
    // Their provenance differs in the command line and perhaps the second.
    EXPECT_EQ(withoutProvenance(directory.read("off/genome/islands.gff3"), {"command", "date"}),
              withoutProvenance(gff3, {"command", "date"}));
}

TEST(RunEvidence, AProgramThatFailsLeavesItsGenesNotSearchedAndTheRunGoesOn)
{
    ScratchDirectory directory;
    directory.write("genome.fa", genomeWithAttachmentSites());
    directory.write("broken-barrnap", "#!/bin/sh\necho 'cannot read the models' >&2\nexit 3\n");
    fs::permissions(directory / "broken-barrnap", fs::perms::owner_all);
    const BinaryRun result = runTarnevoRun(directory.path(), {"--seed", "7", "-t", "2", "--replicates", "1", "--barrnap",
                                                    (directory / "broken-barrnap").string(), "-o", "out", "genome.fa"});
    ASSERT_TRUE(result.exited && result.exitStatus == 0) << result.describe() << result.err;
    EXPECT_NE(result.err.find("broken-barrnap failed with exit status 3: cannot read the models: rRNA genes not "
                              "searched\n"),
              std::string::npos)
        << result.err;
    const std::string gff3 = directory.read("out/genome/islands.gff3");
    EXPECT_NE(gff3.find("rrna=not searched"), std::string::npos);
    EXPECT_NE(gff3.find("left_gene=tRNA-Leu(caa)"), std::string::npos);  // aragorn still ran
}

// What -q still prints: each notice that evidence was not searched is one
// line naming the genome and the program.
TEST(RunEvidence, UnderQuietEachProgramNotRunIsOneLine)
{
    ScratchDirectory directory;
    directory.write("genome.fa", genomeWithAttachmentSites());
    directory.write("broken-aragorn", "#!/bin/sh\ncase \"$1\" in -h) echo 'broken 1'; exit 0;; esac\n"
                                      "echo 'no tables' >&2\nexit 3\n");
    fs::permissions(directory / "broken-aragorn", fs::perms::owner_all);
    struct Case {
        std::vector<std::string> options;
        std::string line;
    };
    const Case cases[] = {
        {{"--aragorn", "/nonexistent/aragorn"},
         "tarnevo: genome: /nonexistent/aragorn not found (install it, name it with --aragorn, or turn it off with "
         "--no-trna): tRNA and tmRNA genes not searched\n"},
        {{"--aragorn", (directory / "broken-aragorn").string()},
         "tarnevo: genome: " + (directory / "broken-aragorn").string() +
             " failed with exit status 3: no tables: tRNA and tmRNA genes not searched\n"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> arguments{"--seed", "7", "-t", "2", "-q", "--no-rrna", "-o", "out"};
        arguments.insert(arguments.end(), c.options.begin(), c.options.end());
        arguments.push_back("genome.fa");
        const BinaryRun result = runTarnevoRun(directory.path(), arguments);
        ASSERT_TRUE(result.exited && result.exitStatus == 0) << result.describe() << result.err;
        EXPECT_EQ(result.err, c.line);
    }
}

// Tools whose output holds what no aragorn or barrnap writes: a product and
// an anticodon with GFF3's reserved characters and a tab, a gene past the
// record's end, a position that is not a number, an rRNA name with '&', ','
// and '='. The run goes on, the files stay valid GFF3 and BED6, and each
// oddity is a warning printed under -q.
TEST(RunEvidence, HostileToolTextLeavesValidFilesAndAWarningEach)
{
    TARNEVO_REQUIRE_TOOL("gt");
    ScratchDirectory directory;
    directory.write("genome.fa", genomeWithAttachmentSites());
    // leuX's gene as the planted region places it (letters 140,841-140,925), renamed.
    directory.write("aragorn", "#!/bin/sh\ncase \"$1\" in -h) echo 'hostile aragorn 1.0'; exit 0;; esac\n"
                               "printf '>s0\\n3 genes found\\n"
                               "1   tRNA-L;e=u&x,y%%   [140841,140925]\\t35  \\t(g\\tt c)\\n"
                               "2   tRNA-Glu   [295000,400000]\\t35\\t(ttc)\\n"
                               "3   tRNA-Gly   [nan,5]\\t35\\t(gcc)\\n>end\\n'\n");
    directory.write("barrnap", "#!/bin/sh\ncase \"$1\" in --version) echo 'barrnap 0.0' >&2; exit 0;; esac\n"
                               "printf '##gff-version 3\\ns0\\tbarrnap:0.9\\trRNA\\t150001\\t151500\\t0\\t+\\t.\\t"
                               "Name=16S &amp, x|y=z;product=16S\\n'\n");
    for (const char* tool : {"aragorn", "barrnap"}) fs::permissions(directory / tool, fs::perms::owner_all);
    // The stand-ins write genes in the whole record's positions, as they are
    // when the RNA genes are searched over the whole genome.
    const BinaryRun result =
        runTarnevoRun(directory.path(), {"--seed", "7", "-t", "2", "-q", "--whole-genome-rna", "--aragorn",
                                         (directory / "aragorn").string(), "--barrnap",
                                         (directory / "barrnap").string(), "-o", "out", "genome.fa"});
    ASSERT_TRUE(result.exited && result.exitStatus == 0) << result.describe() << result.err;
    EXPECT_EQ(result.err,
              "tarnevo: genome: aragorn output line 5: \"3   tRNA-Gly   [nan,5]\\x0935\\x09(gcc)\" is not a gene with "
              "whole-number positions [start,end]; passed over\n"
              "tarnevo: genome: aragorn: 1 gene running past an end of its sequence (a partial gene at a contig end) "
              "clipped to it\n");

    const std::string gff3 = directory.read("out/genome/islands.gff3");
    EXPECT_NE(gff3.find("\taragorn\ttRNA\t140841\t140925\t.\t+\t.\tID=tRNA_1;Name=tRNA-L%3Be%3Du%26x%2Cy%25;"
                        "anticodon=g%09t c\n"),
              std::string::npos)
        << gff3;
    EXPECT_NE(gff3.find("\taragorn\ttRNA\t295000\t300000\t"), std::string::npos) << gff3;  // clipped to the record
    EXPECT_NE(gff3.find("Name=16S %26amp%2C x|y%3Dz"), std::string::npos) << gff3;
    EXPECT_NE(gff3.find(";rrna=16S %26amp, x|y%3Dz;"), std::string::npos) << gff3;
    EXPECT_NE(gff3.find("#!tool aragorn path=" + (directory / "aragorn").string() + " version='hostile aragorn 1.0'\n"),
              std::string::npos)
        << gff3;
    EXPECT_NE(gff3.find("#!tool barrnap path=" + (directory / "barrnap").string() + " version='barrnap 0.0'\n"),
              std::string::npos)
        << gff3;
    const auto validated = testing_support::runTool({"gt", "gff3validator", (directory / "out/genome/islands.gff3").string()},
                                                    directory.path());
    EXPECT_EQ(validated.status, 0) << validated.out << validated.err;

    const std::string bed = directory.read("out/genome/islands.bed");
    EXPECT_NE(bed.find("|tRNA-L;e=u&x,y%(g_t_c)"), std::string::npos) << bed;
    std::istringstream lines(bed);
    for (std::string line; std::getline(lines, line);)
        if (!line.starts_with('#')) {
            EXPECT_EQ(std::count(line.begin(), line.end(), '\t'), 5) << line;
        }
}

TEST(RunEvidence, ReplicateScansGiveConsensusIslandsWithTheirSupport)
{
    ScratchDirectory directory;
    directory.write("genome.fa", fastaRecord("chromosome", sampleLetters()));
    const BinaryRun result = runTarnevoRun(directory.path(), {"--composition-only", "--seed", "7", "-t", "2", "-q",
                                                    "--no-trna", "--no-rrna", "--replicates", "3", "-o", "out",
                                                    "genome.fa"});
    ASSERT_TRUE(result.exited && result.exitStatus == 0) << result.describe() << result.err;
    const std::string gff3 = directory.read("out/genome/islands.gff3");
    const std::regex support(R"(support=(\d\.\d\d);scans=3)");
    int islands = 0;
    for (std::sregex_iterator it(gff3.begin(), gff3.end(), support), end; it != end; ++it) {
        ++islands;
        const double share = std::stod((*it)[1]);
        EXPECT_GE(share, 0.66) << (*it)[0];  // at least two of three scans call each consensus island
    }
    EXPECT_GE(islands, 6) << gff3;  // three planted islands, both phases
    for (const std::size_t planted : {58000u, 156000u, 237000u}) EXPECT_FALSE(refinedIslandAt(gff3, planted).empty()) << planted;

    // The replicates are drawn from the seed: the same seed gives the same consensus.
    const BinaryRun again = runTarnevoRun(directory.path(), {"--composition-only", "--seed", "7", "-t", "3", "-q",
                                                             "--no-trna", "--no-rrna", "--replicates", "3", "-o",
                                                             "again", "genome.fa"});
    ASSERT_TRUE(again.exited && again.exitStatus == 0) << again.describe() << again.err;
    EXPECT_EQ(withoutProvenance(directory.read("again/genome/islands.bed"), {"command", "date"}),
              withoutProvenance(directory.read("out/genome/islands.bed"), {"command", "date"}));
}

TEST(RunEvidence, NoEvidenceCannotGoWithReplicates)
{
    ScratchDirectory directory;
    const BinaryRun result = runTarnevoRun(directory.path(), {"--no-evidence", "--replicates", "2", "genome.fa"});
    ASSERT_TRUE(result.exited) << result.describe();
    EXPECT_EQ(result.exitStatus, 2);
    EXPECT_NE(result.err.find("--no-evidence and --replicates 2"), std::string::npos) << result.err;
}

}  // namespace
}  // namespace tarnevo
