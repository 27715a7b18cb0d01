// The search for RNA genes across a genome's records. barrnap on a record cut
// into chunks finds the genes that one search of the whole record finds: those
// whose chunk edges cut through them, and those the margins of two chunks both
// hold, once each. A draft's contigs searched in batches give the genes each
// contig gives alone, with a partial gene clipped to its contig, a gap of N
// never joined over, and the contigs a tool cannot take counted. The tools
// never run more threads at once than the search is given.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <algorithm>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include <sys/stat.h>

#include "evidence/island_evidence.hpp"
#include "support/external_tool.hpp"
#include "support/scratch_directory.hpp"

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

// A record "contig" of random letters, written as it is read.
SequenceRecord randomContig(unsigned seed, std::size_t length)
{
    std::mt19937 random(seed);
    SequenceRecord record;
    record.name = "contig";
    record.letters = randomLetters(random, length);
    record.writtenLength = static_cast<std::int64_t>(length);
    return record;
}

using Gene = std::tuple<std::string, std::string, std::int64_t, std::int64_t, char, std::string>;

// The genes found as the results hold them, in written positions as the files give them.
std::vector<RnaGeneResult> writtenGenes(const std::vector<SequenceRecord>& records, const std::vector<RecordGene>& found)
{
    std::vector<RnaGeneResult> genes = resultGenes(records, found);
    for (std::size_t i = 0; i < genes.size(); ++i) {
        const SequenceRecord& record = records[found[i].record];
        genes[i].start = record.writtenPosition(genes[i].start);
        genes[i].end = record.writtenEnd(genes[i].end);
    }
    return genes;
}

std::vector<Gene> genesOf(const std::vector<SequenceRecord>& records, const RnaGenes& found)
{
    std::vector<Gene> genes;
    for (const RnaGeneResult& gene : writtenGenes(records, found.genes))
        genes.emplace_back(gene.record, std::string(rnaKindName(gene.kind)), gene.start, gene.end, gene.strand, gene.product);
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
    EXPECT_EQ(genesOf({record}, many), genesOf({record}, one));
}

std::string fixtureLetters(const std::string& name)
{
    std::ifstream in(std::filesystem::path(TARNEVO_SOURCE_DIR) / "tests/evidence/data" / name);
    std::string letters;
    for (std::string line; std::getline(in, line);) letters += line;
    return letters;
}

// A small draft: leuX's region whole, with one letter an IUPAC code, and with
// a gap of 100 N inside the gene; a contig whose first tRNA gene runs off its
// start; a contig of N but for three letters; one of 18 letters; an rRNA operon with a gap in
// its spacer; all in one FASTA file.
std::vector<SequenceRecord> draftRecords(const testing_support::ScratchDirectory& scratch)
{
    const std::string leuX = fixtureLetters("leuX-region.txt");
    const std::string operon = operonLetters();
    const std::string text = ">leuX\n" + leuX + "\n>iupac\n" + leuX.substr(0, 190) + "R" + leuX.substr(191) +
                             "\n>gapped\n" + leuX.substr(0, 190) + std::string(100, 'N') + leuX.substr(190) +
                             "\n>partial\n" + fixtureLetters("partial-trna-contig.txt") + "\n>gap\n" +
                             std::string(500, 'N') + "ACG" + std::string(500, 'N') + "\n>tiny\nACGTACGTACGTACGTAC\n>operon\n" + operon.substr(0, 2700) +
                             std::string(100, 'N') + operon.substr(2700) + "\n";
    scratch.write("draft.fa", text);
    return readSequenceFile(scratch / "draft.fa").records;
}

TEST(RnaGeneSearch, ADraftSearchedInBatchesGivesTheGenesOfEachContigAlone)
{
    TARNEVO_REQUIRE_TOOL("aragorn");
    TARNEVO_REQUIRE_TOOL("barrnap");
    testing_support::ScratchDirectory scratch;
    const std::vector<SequenceRecord> records = draftRecords(scratch);
    EvidenceOptions options;
    options.threads = 3;
    const RnaGenes together = findRnaGenes(records, options);
    ASSERT_EQ(together.transferRna, GeneSearch::searched);
    ASSERT_EQ(together.ribosomalRna, GeneSearch::searched);
    std::vector<Gene> alone;
    for (const SequenceRecord& record : records)
        for (const Gene& gene : genesOf({record}, findRnaGenes({record}, options))) alone.push_back(gene);
    EXPECT_EQ(genesOf(records, together), alone);

    const std::vector<Gene> expected = {
        {"leuX", "tRNA", 147, 232, '+', "tRNA-Leu"},
        {"iupac", "tRNA", 147, 232, '+', "tRNA-Leu"},
        {"partial", "tRNA", 0, 82, '-', "tRNA-Tyr"},  // c[-1,82], clipped to the contig
        {"partial", "tRNA", 110, 186, '-', "tRNA-Val"},
        {"partial", "tRNA", 192, 266, '-', "tRNA-Glu"},
        {"operon", "rRNA", 933, 2471, '+', "16S_rRNA"},
        {"operon", "tRNA", 2557, 2633, '+', "tRNA-Glu"},
        // The operon's genes after the gap stand at their written places, 100 on.
        {"operon", "rRNA", 5927, 6038, '+', "5S_rRNA"},
        {"operon", "tRNA", 6095, 6172, '+', "tRNA-Asp"},
    };
    EXPECT_EQ(genesOf(records, together), expected);  // none on "gapped": its gene is cut by the gap
    EXPECT_EQ(together.notices,
              (std::vector<std::string>{"barrnap: 2 of 7 records skipped (fewer than 30 bases, or not all of A, C, G and "
                                        "T): their rRNA genes not searched",
                                        "aragorn: 1 gene running past an end of its sequence (a partial gene at a contig "
                                        "end) clipped to it"}));
}

// A chromosome of random letters with E. coli's leuX region at 40,000 and
// 100,000, and its rRNA operon at 73,567 (the 16S gene at 74,500-76,037,
// across the end of the stretch the island below is searched in) and at
// 10,000; and the partial-tRNA contig of a draft.
std::vector<SequenceRecord> recordsWithGenes()
{
    std::mt19937 random(29);
    std::string letters;
    for (const auto& [at, piece] : {std::pair<std::size_t, std::string>{10000, operonLetters()},
                                    {40000, fixtureLetters("leuX-region.txt")},
                                    {73567, operonLetters()},
                                    {100000, fixtureLetters("leuX-region.txt")}}) {
        letters += randomLetters(random, at - letters.size());
        letters += piece;
    }
    letters += randomLetters(random, 120000 - letters.size());
    SequenceRecord chromosome;
    chromosome.name = "chromosome";
    chromosome.letters = letters;
    chromosome.writtenLength = static_cast<std::int64_t>(letters.size());
    SequenceRecord contig;
    contig.name = "contig";
    contig.letters = fixtureLetters("partial-trna-contig.txt");
    contig.writtenLength = static_cast<std::int64_t>(contig.letters.size());
    return {chromosome, contig};
}

IslandResult islandAt(const std::string& record, ScanPhase phase, std::int64_t start, std::int64_t end)
{
    IslandResult island;
    island.record = record;
    island.phase = phase;
    island.start = start;
    island.end = end;
    island.windows = 3;
    island.bestPValue = 1e-6;
    return island;
}

bool startsIn(const RnaGeneResult& gene, const std::vector<SearchStretch>& stretches,
              const std::vector<SequenceRecord>& records)
{
    return std::any_of(stretches.begin(), stretches.end(), [&](const SearchStretch& stretch) {
        return records[stretch.record].name == gene.record && gene.start >= stretch.start && gene.start < stretch.end;
    });
}

// Searched near the islands, aragorn and barrnap find there what they find
// searching every record whole: each gene that begins in a stretch, whole,
// though it runs past the stretch's end; a partial gene at a contig end
// clipped as before. Genes elsewhere are not listed.
TEST(RnaGeneSearch, NearTheIslandsTheGenesAreThoseTheWholeSearchFindsThere)
{
    TARNEVO_REQUIRE_TOOL("aragorn");
    TARNEVO_REQUIRE_TOOL("barrnap");
    const std::vector<SequenceRecord> records = recordsWithGenes();
    const std::vector<IslandResult> islands = {islandAt("chromosome", ScanPhase::first, 50000, 60000),
                                               islandAt("contig", ScanPhase::first, 100, 300)};
    const std::vector<IslandResult> refined = {islandAt("chromosome", ScanPhase::refinement, 52000, 58000)};
    EvidenceOptions options;
    options.threads = 3;
    const RnaStretches stretches = rnaSearchStretches(records, {&islands, &refined}, options);
    // aragorn: 10 kb of flank and 2 kb of reach beside each edge; barrnap:
    // the island with 10 kb and 5 kb beside it; the contig whole.
    ASSERT_EQ(stretches.transferRna.size(), 2u);
    ASSERT_EQ(stretches.ribosomalRna.size(), 2u);
    const auto bounds = [](const SearchStretch& s) { return std::tuple(s.record, s.start, s.end); };
    EXPECT_EQ(bounds(stretches.transferRna[0]), std::tuple(std::size_t{0}, std::int64_t{38000}, std::int64_t{72000}));
    EXPECT_EQ(bounds(stretches.ribosomalRna[0]), std::tuple(std::size_t{0}, std::int64_t{35000}, std::int64_t{75000}));
    EXPECT_EQ(bounds(stretches.ribosomalRna[1]), std::tuple(std::size_t{1}, std::int64_t{0}, std::int64_t{320}));
    const RnaGenes whole = findRnaGenes(records, options);
    const RnaGenes near = findRnaGenes(records, options, stretches);
    ASSERT_EQ(near.transferRna, GeneSearch::searched);
    ASSERT_EQ(near.ribosomalRna, GeneSearch::searched);
    EXPECT_TRUE(near.nearIslands);
    EXPECT_FALSE(whole.nearIslands);

    std::vector<Gene> expected;
    for (const RnaGeneResult& gene : writtenGenes(records, whole.genes))
        if (startsIn(gene, gene.kind == RnaKind::rRNA ? stretches.ribosomalRna : stretches.transferRna, records))
            expected.emplace_back(gene.record, std::string(rnaKindName(gene.kind)), gene.start, gene.end, gene.strand, gene.product);
    EXPECT_EQ(genesOf(records, near), expected);
    // Something on either side of the line: leuX at 40,000 and the 16S gene
    // across the stretch's end are in, the operon at 10,000 and leuX at
    // 100,000 out.
    EXPECT_LT(expected.size(), whole.genes.size());
    EXPECT_NE(std::find(expected.begin(), expected.end(), Gene{"chromosome", "rRNA", 74500, 76038, '+', "16S_rRNA"}),
              expected.end());
    EXPECT_NE(std::find(expected.begin(), expected.end(), Gene{"chromosome", "tRNA", 40147, 40232, '+', "tRNA-Leu"}),
              expected.end());
    EXPECT_NE(std::find(expected.begin(), expected.end(), Gene{"contig", "tRNA", 0, 82, '-', "tRNA-Tyr"}),
              expected.end());
}

// The genes stay in their records' letters among the results; an island's
// letters in rRNA genes are counted in the record as written, so an R the
// reader skipped inside the shared part counts too, as the files have
// always counted it.
TEST(AnnotateIslands, KeepsTheGenesInLettersAndCountsTheRrnaSharedAsWritten)
{
    std::mt19937 random{11};
    std::string letters(20000, 'a');
    for (char& letter : letters) letter = "acgt"[random() >> 30];
    // An R was written before letter 5000: letters 5000.. stand one further on.
    const std::vector<SequenceRecord> records{{"chr", "chr", letters, 20001, {{5000, 1}}}};
    GenomeResults results;
    results.records.push_back({"chr", 20001, 0.5, {}});
    results.islands = {islandAt("chr", ScanPhase::first, 4900, 9001)};  // letters 4900..8999, as written
    RnaGenes genes;
    genes.ribosomalRna = GeneSearch::searched;
    genes.genes = {{0, {RnaKind::rRNA, 4800, 5400, '+', "16S_rRNA", ""}}};
    annotateIslands(results, records, genes, EvidenceOptions{}, {});
    ASSERT_EQ(results.genes.size(), 1u);
    EXPECT_EQ(results.genes[0].start, 4800);
    EXPECT_EQ(results.genes[0].end, 5400);
    ASSERT_EQ(results.islands.size(), 1u);
    const IslandResult& island = results.islands[0];
    ASSERT_LE(island.start, 5000) << "the island no longer holds the R inside the gene";
    EXPECT_EQ(island.evidence.rrna, "16S_rRNA");
    EXPECT_EQ(island.evidence.rrnaLetters, std::min<std::int64_t>(5401, island.end) - std::max<std::int64_t>(4800, island.start));
}

// The evidence of each island, and the islands themselves, are the same
// whether the genes were searched near the islands or in the whole genome.
TEST(RnaGeneSearch, TheIslandsEvidenceIsTheSameSearchedNearThemOrWhole)
{
    TARNEVO_REQUIRE_TOOL("aragorn");
    TARNEVO_REQUIRE_TOOL("barrnap");
    const std::vector<SequenceRecord> records = recordsWithGenes();
    GenomeResults results;
    for (const SequenceRecord& record : records) results.records.push_back({record.name, record.writtenLength, 0.5, {}});
    // An island whose left edge lies 800 letters from leuX's 3' end, one that
    // overlaps the 16S gene, and one on the contig.
    results.islands = {islandAt("chromosome", ScanPhase::first, 41000, 60000),
                       islandAt("chromosome", ScanPhase::refinement, 42000, 58000),
                       islandAt("chromosome", ScanPhase::first, 66000, 74800),
                       islandAt("contig", ScanPhase::first, 100, 300)};
    EvidenceOptions options;
    options.threads = 3;
    GenomeResults near = results, whole = results;
    annotateIslands(whole, records, findRnaGenes(records, options), options, {});
    annotateIslands(near, records, findRnaGenes(records, options, rnaSearchStretches(records, {&results.islands}, options)),
                    options, {});
    auto facts = [](const GenomeResults& annotated) {
        std::vector<std::string> lines;
        for (const IslandResult& island : annotated.islands) {
            const IslandEvidence& e = island.evidence;
            lines.push_back(island.record + " " + std::to_string(island.start) + "-" + std::to_string(island.end) +
                            " " + std::string(phaseName(island.phase)) + " left=" + e.leftGene + " right=" + e.rightGene +
                            " rrna=" + e.rrna + "/" + std::to_string(e.rrnaLetters) + " repeat=" + e.repeat +
                            " placed=" + std::to_string(e.leftPlaced) + std::to_string(e.rightPlaced) + " " + e.confidence);
        }
        return lines;
    };
    const std::vector<std::string> expected = facts(whole);
    EXPECT_EQ(facts(near), expected);
    const auto holds = [&](const std::string& part) {
        return std::any_of(expected.begin(), expected.end(),
                           [&](const std::string& line) { return line.find(part) != std::string::npos; });
    };
    EXPECT_TRUE(holds("left=tRNA-Leu(caa)")) << testing::PrintToString(expected);
    EXPECT_TRUE(holds("rrna=16S_rRNA")) << testing::PrintToString(expected);
    EXPECT_LT(near.genes.size(), whole.genes.size());
    EXPECT_TRUE(near.rnaSearchedNearIslands);
    EXPECT_FALSE(near.transferRnaSearched.empty());
    EXPECT_FALSE(near.ribosomalRnaSearched.empty());
}

// A tool that writes many lines no aragorn writes: the first few are quoted,
// the rest counted in one line, and its good genes are used.
TEST(RnaGeneSearch, ManyUnexpectedLinesAreAFewQuotedAndTheRestCounted)
{
    testing_support::ScratchDirectory scratch;
    scratch.write("aragorn", "#!/bin/sh\ncase \"$1\" in -h) echo 'aragorn 0'; exit 0;; esac\n"
                             "printf '>s0\\n1   tRNA-Glu   [10,85]\\t35\\t(ttc)\\n'\n"
                             "for i in 1 2 3 4 5; do echo \"$i   tRNA-Leu   [x,$i]\\t35\\t(caa)\"; done\n");
    ASSERT_EQ(::chmod((scratch / "aragorn").c_str(), 0755), 0);
    const SequenceRecord record = randomContig(3, 1000);
    EvidenceOptions options;
    options.aragorn = (scratch / "aragorn").string();
    options.searchRibosomalRna = false;
    const RnaGenes found = findRnaGenes({record}, options);
    EXPECT_EQ(found.transferRna, GeneSearch::searched);
    ASSERT_EQ(found.genes.size(), 1u);
    EXPECT_EQ(found.genes[0].gene.start, 9);
    ASSERT_EQ(found.notices.size(), 4u);
    for (int line = 0; line < 3; ++line)
        EXPECT_EQ(found.notices[static_cast<std::size_t>(line)].find("aragorn output line " + std::to_string(line + 3) +
                                                                     ": \"" + std::to_string(line + 1) + "   tRNA-Leu   [x,"),
                  0u)
            << found.notices[static_cast<std::size_t>(line)];
    EXPECT_EQ(found.notices[3], "aragorn: 2 more lines of its output passed over");
}

// A stand-in for aragorn and barrnap: while it works, each copy holds one
// folder per thread it was given (barrnap's --threads) in running/, and notes
// how many it saw there, its own among them.
constexpr const char* countingTool = R"sh(#!/bin/sh
case "$1" in -h|--version) echo "counting tool 1.0"; exit 0;; esac
here=$(dirname "$0")
threads=1
previous=
for argument in "$@"; do
    if [ "$previous" = "--threads" ]; then threads=$argument; fi
    previous=$argument
done
echo "$(basename "$0") $threads" >> "$here/given"
i=0
while [ $i -lt $threads ]; do mkdir "$here/running/$$.$i"; i=$((i+1)); done
sleep 0.3
ls "$here/running" | wc -l >> "$here/seen"
rm -r "$here/running/$$".*
if [ "$(basename "$0")" = barrnap ]; then echo "##gff-version 3"; fi
exit 0
)sh";

// The counting tool as both aragorn and barrnap, with the folder where each
// copy marks itself running.
void installCountingTools(const testing_support::ScratchDirectory& scratch)
{
    for (const char* name : {"aragorn", "barrnap"}) {
        scratch.write(name, countingTool);
        ASSERT_EQ(::chmod((scratch / name).c_str(), 0755), 0);
    }
    std::filesystem::create_directory(scratch / "running");
}

TEST(RnaGeneSearch, TheToolsNeverRunMoreThreadsAtOnceThanTheSearchIsGiven)
{
    testing_support::ScratchDirectory scratch;
    ASSERT_NO_FATAL_FAILURE(installCountingTools(scratch));
    std::mt19937 random(5);
    std::vector<SequenceRecord> records(4);
    for (std::size_t r = 0; r < records.size(); ++r) {
        records[r].name = "contig" + std::to_string(r);
        records[r].letters = randomLetters(random, 5000);
        records[r].writtenLength = 5000;
    }
    EvidenceOptions options;
    options.aragorn = (scratch / "aragorn").string();
    options.barrnap = (scratch / "barrnap").string();
    options.aragornChunk = 2000;  // three chunks a record: twelve aragorn runs
    options.barrnapChunk = 1000;  // a batch a record: four barrnap runs
    options.threads = 4;
    const RnaGenes found = findRnaGenes(records, options);
    EXPECT_EQ(found.transferRna, GeneSearch::searched) << found.notices.front();
    EXPECT_EQ(found.ribosomalRna, GeneSearch::searched);
    ASSERT_EQ(found.tools.size(), 2u);
    EXPECT_EQ(found.tools[0].name, "aragorn");
    EXPECT_EQ(found.tools[0].path, options.aragorn);
    EXPECT_EQ(found.tools[1].version, "counting tool 1.0");

    std::ifstream seen(scratch / "seen");
    int runs = 0, most = 0;
    for (int count = 0; seen >> count; ++runs) most = std::max(most, count);
    EXPECT_EQ(runs, 16);
    EXPECT_GE(most, 1);
    EXPECT_LE(most, options.threads);
}

// Fewer tasks than threads: they all run at once, each aragorn on one
// thread and barrnap on those left, within the budget.
TEST(RnaGeneSearch, BarrnapTakesTheThreadsTheAragornTasksLeave)
{
    testing_support::ScratchDirectory scratch;
    ASSERT_NO_FATAL_FAILURE(installCountingTools(scratch));
    const SequenceRecord record = randomContig(5, 5000);
    EvidenceOptions options;
    options.aragorn = (scratch / "aragorn").string();
    options.barrnap = (scratch / "barrnap").string();
    options.aragornChunk = 2000;  // three aragorn runs
    struct Case {
        int threads;
        std::int64_t barrnapChunk;
        std::vector<std::string> given;  // sorted
    };
    const Case cases[] = {
        {8, 1'000'000, {"aragorn 1", "aragorn 1", "aragorn 1", "barrnap 5"}},
        {15, 1'000'000, {"aragorn 1", "aragorn 1", "aragorn 1", "barrnap 12"}},
        {4, 1'000'000, {"aragorn 1", "aragorn 1", "aragorn 1", "barrnap 1"}},
        {3, 1'000'000, {"aragorn 1", "aragorn 1", "aragorn 1", "barrnap 1"}},  // more tasks than threads
    };
    for (const Case& c : cases) {
        std::filesystem::remove(scratch / "given");
        options.threads = c.threads;
        options.barrnapChunk = c.barrnapChunk;
        const RnaGenes found = findRnaGenes({record}, options);
        EXPECT_EQ(found.ribosomalRna, GeneSearch::searched);
        std::ifstream in(scratch / "given");
        std::vector<std::string> given;
        for (std::string line; std::getline(in, line);) given.push_back(line);
        std::sort(given.begin(), given.end());
        EXPECT_EQ(given, c.given) << c.threads << " threads";
    }
}

// A stand-in for aragorn and barrnap that notes each time its version is
// asked, and finds no gene.
constexpr const char* versionNotingTool = R"sh(#!/bin/sh
case "$1" in -h|--version) echo "$(basename "$0")" >> "$(dirname "$0")/asked"; echo "noting tool 2.0"; exit 0;; esac
if [ "$(basename "$0")" = barrnap ]; then echo "##gff-version 3"; fi
exit 0
)sh";

// The versions a run asks while it scans are those of the provenance, and
// are not asked again; asked of another program, they are.
TEST(RnaGeneSearch, VersionsAskedBeforehandAreUsedAndNotAskedAgain)
{
    testing_support::ScratchDirectory scratch;
    for (const char* name : {"aragorn", "barrnap"}) {
        scratch.write(name, versionNotingTool);
        ASSERT_EQ(::chmod((scratch / name).c_str(), 0755), 0);
    }
    const SequenceRecord record = randomContig(7, 5000);
    EvidenceOptions options;
    options.aragorn = (scratch / "aragorn").string();
    options.barrnap = (scratch / "barrnap").string();
    const auto askedLines = [&] {
        std::ifstream in(scratch / "asked");
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    };
    const RnaStretches whole{{{0, 0, 5000}}, {{0, 0, 5000}}};

    RnaToolVersions asked = askRnaToolVersions(options);
    ASSERT_TRUE(asked.aragorn && asked.barrnap);
    EXPECT_EQ(asked.aragorn->version, "noting tool 2.0");
    EXPECT_EQ(asked.barrnap->path, options.barrnap);
    EXPECT_EQ(askedLines(), (std::vector<std::string>{"aragorn", "barrnap"}));
    asked.aragorn->version = "aragorn as asked";
    asked.barrnap->version = "barrnap as asked";
    const RnaGenes found = findRnaGenes({record}, options, whole, asked);
    ASSERT_EQ(found.tools.size(), 2u);
    EXPECT_EQ(found.tools[0].version, "aragorn as asked");
    EXPECT_EQ(found.tools[1].version, "barrnap as asked");
    EXPECT_EQ(askedLines().size(), 2u);

    // Versions of other programs than those searched with are asked afresh.
    asked.barrnap->path = (scratch / "elsewhere").string();
    const RnaGenes again = findRnaGenes({record}, options, whole, asked);
    ASSERT_EQ(again.tools.size(), 2u);
    EXPECT_EQ(again.tools[0].version, "aragorn as asked");
    EXPECT_EQ(again.tools[1].version, "noting tool 2.0");
    EXPECT_EQ(askedLines(), (std::vector<std::string>{"aragorn", "barrnap", "barrnap"}));

    // A search not wanted asks no version.
    options.searchTransferRna = false;
    const RnaToolVersions onlyBarrnap = askRnaToolVersions(options);
    EXPECT_FALSE(onlyBarrnap.aragorn);
    EXPECT_TRUE(onlyBarrnap.barrnap);
}

}  // namespace
}  // namespace tarnevo
