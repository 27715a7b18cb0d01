// The mobility genes of `tarnevo run` through the real binary: an integrase
// gene of Escherichia coli 536 planted in an island of the sample genome is
// predicted by prodigal, named by hmmsearch and found in every output; a
// missing program is a warning under -q too and leaves the columns "not
// searched", as --no-mobility does without a word; the HMM file may be named,
// gzip or plain.
#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/run_binary.hpp"
#include "evidence/mobility_genes.hpp"
#include "support/external_tool.hpp"
#include "support/provenance_lines.hpp"
#include "support/scratch_directory.hpp"
#include "support/session_fixtures.hpp"

namespace tarnevo {
namespace {

using testing_support::BinaryRun;
using testing_support::runTarnevoRun;
using testing_support::runTool;
using testing_support::ScratchDirectory;
using testing_support::withoutProvenance;
using namespace testing_support::session_fixtures;

namespace fs = std::filesystem;

// The region goes in at 150,000, inside the island planted at 141,000-171,000;
// its integrase is its letters 729..1625 on the reverse strand.
constexpr std::int64_t planted = 150000;
// Offsets from 0 with the end left out: 150,729 up to 151,626, which is 897 letters or 299 codons.
// GFF3 counts from 1 and includes both ends, so only the start needs + 1 there, giving 150,730 to
// 151,626.
constexpr std::int64_t integraseStart = planted + 729;
constexpr std::int64_t integraseEnd = planted + 1626;

// The region overwrites as many letters as it has itself instead of being inserted, so the genome
// keeps its length and everything after the region keeps its position.
std::string genomeWithIntegrase()
{
    std::string region = readFile(fs::path(TARNEVO_SOURCE_DIR) / "tests/evidence/data/integrase-region.txt");
    // The line breaks must go before the size is taken: each one left in front of the gene would
    // push it one letter away from integraseStart.
    std::erase(region, '\n');
    std::string letters = sampleLetters();
    // replace throws std::out_of_range if planted lies beyond the end of the sample, so a shorter
    // sample genome would show up here first.
    letters.replace(static_cast<std::size_t>(planted), region.size(), region);
    return fastaRecord("chromosome", letters);
}

// The GFF3 lines of the islands that hold position, as start, end, attributes.
struct IslandLine {
    std::int64_t start = 0, end = 0;  // 1-based, both included
    std::string attributes;
};

// Islands of both phases come back in the order of the file, so one locus can yield two entries.
// The bounds are compared as GFF3 writes them, so position has to be counted from 1 too.
std::vector<IslandLine> islandsAt(const std::string& gff3, std::int64_t position)
{
    // The score may be anything, but strand and phase must be dots; a line with a strand would not
    // be taken for an island. The last group runs to the end of the line and holds all the
    // attributes.
    const std::regex line(R"(chromosome\ttarnevo\tgenomic_island\t(\d+)\t(\d+)\t[^\t]+\t\.\t\.\t([^\n]*))");
    std::vector<IslandLine> found;
    // A default-constructed iterator marks the end. The iterator refers to both the text and the
    // regex, which is why the regex is a named variable and not a temporary.
    for (std::sregex_iterator it(gff3.begin(), gff3.end(), line), end; it != end; ++it)
        if (std::stoll((*it)[1]) <= position && position <= std::stoll((*it)[2]))
            found.push_back({std::stoll((*it)[1]), std::stoll((*it)[2]), (*it)[3]});
    return found;
}

// Returns the fourth column of each data line, where the tests look for the parts of a name set
// off by bars, such as mob1.
std::vector<std::string> bedNames(const std::string& bed)
{
    std::vector<std::string> names;
    std::istringstream lines(bed);
    for (std::string line; std::getline(lines, line);) {
        // Skips the provenance lines too, as they start with #!.
        if (line.starts_with('#')) continue;
        std::vector<std::string> fields;
        std::istringstream cut(line);
        // getline yields no field after a final tab, so a line whose last column is empty counts
        // one field short and fails the check for six.
        for (std::string field; std::getline(cut, field, '\t');) fields.push_back(field);
        EXPECT_EQ(fields.size(), 6u) << line;  // BED6
        // EXPECT_EQ reports a wrong field count but goes on, so the index still needs its own
        // guard.
        if (fields.size() > 3) names.push_back(fields[3]);
    }
    return names;
}

TEST(RunMobility, FindsThePlantedIntegraseInItsIslandInEveryOutput)
{
    TARNEVO_REQUIRE_TOOL("prodigal");
    TARNEVO_REQUIRE_TOOL("hmmsearch");
    // gt plays no part in the search; it validates the GFF3 file further down.
    TARNEVO_REQUIRE_TOOL("gt");
    ScratchDirectory directory;
    directory.write("genome.fa", genomeWithIntegrase());
    const BinaryRun result = runTarnevoRun(directory.path(), {"--seed", "7", "-t", "2", "-q", "-o", "out", "genome.fa"});
    // Stops here on failure, since everything below reads files that only a finished run has
    // written.
    ASSERT_TRUE(result.exited && result.exitStatus == 0) << result.describe() << result.err;
    EXPECT_EQ(result.err, "");

    const std::string gff3 = directory.read("out/genome/islands.gff3");
    // The prefix ends in a tab, so 151626 cannot match the beginning of a longer number. It stops
    // before the score column, which the test leaves open.
    const std::string cds = "chromosome\tprodigal\tCDS\t" + std::to_string(integraseStart + 1) + "\t" +
                            std::to_string(integraseEnd) + "\t";
    const std::size_t at = gff3.find(cds);
    ASSERT_NE(at, std::string::npos) << gff3;
    const std::string line = gff3.substr(at, gff3.find('\n', at) - at);
    // Checking the end of the line pins strand, phase and the complete attribute list, so an
    // attribute added after integrase=yes fails here.
    EXPECT_TRUE(line.ends_with("\t-\t0\tID=mobility_1;Name=Phage_integrase;family=Phage_integrase;"
                               "Dbxref=Pfam:PF00589.18;integrase=yes"))
        << line;
    // Its island is called on it, in both phases: the integrase lies in it,
    // more than 10 kb from either edge, so it marks no attachment site and
    // the island is of the middle class.
    const std::vector<IslandLine> islands = islandsAt(gff3, integraseStart + 1);
    // The loop below would pass on an empty list, so the count is asserted first.
    ASSERT_EQ(islands.size(), 2u) << gff3;  // a first-phase island and a refined one
    for (const IslandLine& island : islands) {
        EXPECT_NE(island.attributes.find(";mobility_genes=1;mobility_flank_genes=0;mobility_families=Phage_integrase;"
                                         "integrase_at_edge=no;"),
                  std::string::npos)
            << island.attributes;
        // The semicolons on both sides make the values exact: a score of 40 would not match.
        EXPECT_NE(island.attributes.find(";confidence=medium;island_score=4;"), std::string::npos)
            << island.attributes;
    }
    // The planted island without mobility genes is a candidate, not a call.
    EXPECT_TRUE(islandsAt(gff3, 240000).empty()) << gff3;
    const std::string candidates = directory.read("out/genome/candidates.bed");
    // A candidate that was not called carries its reason in the name: low confidence, score 0 and
    // not_called as the last part before the tab.
    const std::regex uncalled(R"(chromosome\t(\d+)\t(\d+)\trefined_\d+\|low\|[^\t]*\|score_0\|not_called\t)");
    bool listed = false;
    // The file may list several uncalled candidates, so listed stays true once one of them spans
    // 240,000.
    for (std::sregex_iterator it(candidates.begin(), candidates.end(), uncalled), end; it != end; ++it)
        listed = listed || (std::stoll((*it)[1]) < 240000 && std::stoll((*it)[2]) > 240000);
    EXPECT_TRUE(listed) << candidates;
    // An independent parser reads the file, which catches format errors that the text searches
    // above would miss.
    const auto validated = runTool({"gt", "gff3validator", (directory / "out/genome/islands.gff3").string()},
                                   directory.path());
    EXPECT_EQ(validated.status, 0) << validated.err << validated.out;

    // The counter runs on through both loops: 1 after islands.bed, then 2 after islands-first.bed,
    // so each file must hold exactly one such name.
    int withIntegrase = 0;
    for (const std::string& name : bedNames(directory.read("out/genome/islands.bed")))
        if (name.find("|mob1|") != std::string::npos) ++withIntegrase;
    EXPECT_EQ(withIntegrase, 1);  // the refined call; the first phase's is in islands-first.bed
    for (const std::string& name : bedNames(directory.read("out/genome/islands-first.bed")))
        if (name.find("|mob1|") != std::string::npos) ++withIntegrase;
    EXPECT_EQ(withIntegrase, 2);

    const std::string html = directory.read("out/genome/report.html");
    EXPECT_NE(html.find("<th data-type=\"number\">mobility genes</th>"), std::string::npos);
    // Starting the match at the closing of the tag keeps 11 inside from passing as 1 inside.
    EXPECT_NE(html.find("\">1 inside, 0 within 10,000 bp: Phage_integrase"), std::string::npos);
    const std::string svg = directory.read("out/genome/plot.svg");
    EXPECT_NE(svg.find("<rect class=\"gene mobility integrase\""), std::string::npos);
    // The plot shows the same range as the GFF3 line, counted from 1 and with thousands
    // separators.
    EXPECT_NE(svg.find("Phage_integrase (PF00589.18): 150,730-151,626 -"), std::string::npos);
}

TEST(RunMobility, TheGenesFoundDoNotDependOnTheThreads)
{
    TARNEVO_REQUIRE_TOOL("prodigal");
    TARNEVO_REQUIRE_TOOL("hmmsearch");
    ScratchDirectory directory;
    directory.write("genome.fa", genomeWithIntegrase());
    // Each thread count writes to a folder of its own, t1 or t4, so that both results are there to
    // compare.
    for (const char* threads : {"1", "4"}) {
        const BinaryRun run = runTarnevoRun(directory.path(), {"--seed", "7", "-t", threads, "-q", "-o",
                                                               std::string("t") + threads, "genome.fa"});
        ASSERT_TRUE(run.exited && run.exitStatus == 0) << run.describe() << run.err;
    }
    // The command line differs in -t and -o, and the date may differ as well; every other line has
    // to agree.
    const std::string one = withoutProvenance(directory.read("t1/genome/islands.gff3"), {"command", "date"});
    // Two files without any genes would be equal too, so this makes sure the comparison is about
    // something.
    EXPECT_NE(one.find("\tprodigal\tCDS\t"), std::string::npos);
    // EXPECT_TRUE on the comparison keeps a failure from printing both files in full.
    EXPECT_TRUE(one == withoutProvenance(directory.read("t4/genome/islands.gff3"), {"command", "date"}));
}

TEST(RunMobility, AMissingProgramIsAWarningUnderQuietAndLeavesTheGenesNotSearched)
{
    ScratchDirectory directory;
    directory.write("genome.fa", genomeWithIntegrase());
    const BinaryRun result = runTarnevoRun(
        directory.path(), {"--seed", "7", "-t", "2", "-q", "--prodigal", "/nonexistent/prodigal", "-o", "out", "genome.fa"});
    ASSERT_TRUE(result.exited && result.exitStatus == 0) << result.describe() << result.err;
    // The whole of standard error is compared, so these two lines must appear in this order with
    // nothing beside them, even under -q.
    EXPECT_EQ(result.err,
              "tarnevo: /nonexistent/prodigal not found (install it, name it with --prodigal, or turn it off with "
              "--no-mobility): mobility genes not searched\n"
              "tarnevo: mobility genes cannot be searched, so islands are called by composition alone, as with "
              "--composition-only\n");
    const std::string gff3 = directory.read("out/genome/islands.gff3");
    EXPECT_EQ(gff3.find("\tprodigal\t"), std::string::npos);
    // A zero would say that a search was made and found nothing, which is a different result from
    // no search.
    EXPECT_EQ(gff3.find("mobility_genes=0"), std::string::npos);
    const std::vector<IslandLine> islands = islandsAt(gff3, integraseStart + 1);
    ASSERT_FALSE(islands.empty());
    // gc_deviation follows directly, so the flank, family and edge attributes seen after a search
    // must be absent.
    EXPECT_NE(islands[0].attributes.find(";mobility_genes=not searched;gc_deviation="), std::string::npos)
        << islands[0].attributes;
    for (const std::string& name : bedNames(directory.read("out/genome/islands.bed")))
        EXPECT_NE(name.find("|mobility_not_searched"), std::string::npos) << name;
    // The cell carries -1 as its value, which no real count can be, so it stays distinct from an
    // island with 0 genes.
    EXPECT_NE(directory.read("out/genome/report.html").find("<td class=\"text\" data-value=\"-1\">not searched</td>"),
              std::string::npos);
    EXPECT_EQ(directory.read("out/genome/plot.svg").find("mobility"), std::string::npos);

    // Turned off: composition alone calls them, without a word, and the files
    // have no mobility columns, as those of --composition-only.
    const BinaryRun off =
        runTarnevoRun(directory.path(), {"--seed", "7", "-t", "2", "-q", "--no-mobility", "-o", "off", "genome.fa"});
    ASSERT_TRUE(off.exited && off.exitStatus == 0) << off.describe() << off.err;
    EXPECT_EQ(off.err, "");
    const BinaryRun alone = runTarnevoRun(
        directory.path(), {"--seed", "7", "-t", "2", "-q", "--composition-only", "-o", "alone", "genome.fa"});
    ASSERT_TRUE(alone.exited && alone.exitStatus == 0) << alone.describe() << alone.err;
    for (const char* file : {"islands.gff3", "islands.bed"}) {
        // The command has to be dropped for two reasons: it differs between the runs, and its
        // --no-mobility would itself match the search for mobility below.
        const std::string text = withoutProvenance(directory.read(std::string("off/genome/") + file), {"command", "date"});
        EXPECT_EQ(text.find("mobility"), std::string::npos) << file;
        EXPECT_TRUE(text == withoutProvenance(directory.read(std::string("alone/genome/") + file), {"command", "date"}))
            << file;
    }
    EXPECT_FALSE(std::filesystem::exists(directory / "off/genome/candidates.bed"));
}

TEST(RunMobility, TheHmmFileMayBeNamedGzipOrPlainAndAMissingOneIsAUsageError)
{
    TARNEVO_REQUIRE_TOOL("prodigal");
    TARNEVO_REQUIRE_TOOL("hmmsearch");
    ScratchDirectory directory;
    directory.write("genome.fa", genomeWithIntegrase());
    // The gzip file of the source tree is unpacked into the scratch folder, so this run reads the
    // same models as plain text.
    directory.write("models.hmm", decompressedFile(fs::path(TARNEVO_SOURCE_DIR) / "data/mobility-genes.hmm.gz", 64u << 20));
    const BinaryRun plain =
        runTarnevoRun(directory.path(), {"--seed", "7", "-t", "2", "-q", "--mobility-hmm", "models.hmm", "-o", "plain",
                                         "genome.fa"});
    ASSERT_TRUE(plain.exited && plain.exitStatus == 0) << plain.describe() << plain.err;
    EXPECT_EQ(plain.err, "");
    // The literal numbers are integraseStart + 1 and integraseEnd, the place where the first test
    // finds the gene.
    EXPECT_NE(directory.read("plain/genome/islands.gff3").find("\tprodigal\tCDS\t150730\t151626\t"), std::string::npos);

    // The genome exists and is readable, so the missing HMM file is the only thing this run can
    // object to.
    const BinaryRun missing = runTarnevoRun(
        directory.path(), {"--seed", "7", "--mobility-hmm", "none.hmm.gz", "-o", "missing", "genome.fa"});
    ASSERT_TRUE(missing.exited) << missing.describe();
    EXPECT_EQ(missing.exitStatus, 2);
    EXPECT_NE(missing.err.find("--mobility-hmm none.hmm.gz: no such file"), std::string::npos) << missing.err;
    // The file name must be checked before any output is made: a usage error leaves no folder
    // behind.
    EXPECT_FALSE(fs::exists(directory / "missing"));
}

}  // namespace
}  // namespace tarnevo
