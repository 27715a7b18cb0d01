// What aragorn and barrnap are given: short records gathered into batches and
// long ones cut into chunks, records below a tool's minimum counted out, the
// letters that are not bases written as N in their written places, and the
// genes the tools report taken back to their records' letters (clipped at a
// sequence end, left out with a warning when outside it, kept once where
// chunks overlap).
#include "evidence/rna_batches.hpp"

#include <gtest/gtest.h>

#include <tuple>

#include "support/scratch_directory.hpp"

namespace tarnevo {
namespace {

using testing_support::ScratchDirectory;

SequenceRecord recordOf(std::string letters)
{
    SequenceRecord record;
    record.name = "r";
    record.writtenLength = static_cast<std::int64_t>(letters.size());
    record.letters = std::move(letters);
    return record;
}

std::string mixed(std::size_t length)
{
    std::string letters;
    for (std::size_t i = 0; i < length; ++i) letters += "acgtgcat"[(i * 7 + i / 3) % 8];
    return letters;
}

using Sequence = std::tuple<std::size_t, std::int64_t, std::int64_t, std::int64_t, std::int64_t>;
using Batch = std::pair<std::vector<Sequence>, bool>;

std::vector<Batch> batchesAsTuples(const Batches& batches)
{
    std::vector<Batch> out;
    for (const ToolBatch& batch : batches.batches) {
        out.emplace_back();
        for (const BatchSequence& s : batch.sequences)
            out.back().first.emplace_back(s.record, s.start, s.end, s.keepStart, s.keepEnd);
        out.back().second = batch.chunk;
    }
    return out;
}

TEST(BatchesOf, GathersShortRecordsCutsLongOnesAndCountsThoseBelowTheMinimum)
{
    const std::vector<SequenceRecord> records = {
        recordOf(mixed(1500)),             // 0
        recordOf(""),                      // 1: a contig of N only
        recordOf(mixed(20)),               // 2: below barrnap's minimum
        recordOf(std::string(50, 'a') + std::string(50, 'c')),  // 3: no G or T
        recordOf(mixed(12000)),            // 4: cut into chunks
        recordOf(mixed(2000)),             // 5: the longest of the first batch
        recordOf(mixed(1000)),             // 6: past the batch's letters, a batch of its own
    };
    struct Case {
        ChunkRule rule;
        std::vector<Batch> expected;
        std::size_t skipped;
    };
    const Case cases[] = {
        {{4000, 0, 1000, 1, false},
         {{{{4, 0, 5000, 0, 4000}}, true},
          {{{4, 4000, 9000, 4000, 8000}}, true},
          {{{4, 8000, 12000, 8000, 12000}}, true},
          {{{5, 0, 2000, 0, 2000}, {0, 0, 1500, 0, 1500}, {2, 0, 20, 0, 20}, {3, 0, 100, 0, 100}}, false},
          {{{6, 0, 1000, 0, 1000}}, false}},
         1},
        {{4000, 1000, 1000, 30, true},
         {{{{4, 0, 5000, 0, 4000}}, true},
          {{{4, 3000, 9000, 4000, 8000}}, true},
          {{{4, 7000, 12000, 8000, 12000}}, true},
          {{{5, 0, 2000, 0, 2000}, {0, 0, 1500, 0, 1500}}, false},
          {{{6, 0, 1000, 0, 1000}}, false}},
         3},
    };
    for (const Case& c : cases) {
        const Batches batches = batchesOf(records, c.rule);
        EXPECT_EQ(batchesAsTuples(batches), c.expected) << "minimum " << c.rule.minimumBases;
        EXPECT_EQ(batches.skippedRecords, c.skipped);
    }
}

// Stretches of the records: those that cover a record whole go as batchesOf
// sends the record, the others are cut into pieces with the rule's margins
// around the part kept and gathered with the short records; a record below
// the minimum is counted once, however many stretches it has.
TEST(BatchesOf, StretchesAreCutWithMarginsAndGatheredIntoBatches)
{
    const std::vector<SequenceRecord> records = {
        recordOf(mixed(12000)),  // 0: long
        recordOf(mixed(1500)),   // 1: short
        recordOf(mixed(20)),     // 2: below the minimum of 30
        recordOf(mixed(3000)),   // 3: partly
    };
    const ChunkRule rule{4000, 1000, 500, 30, true};
    struct Case {
        std::vector<SearchStretch> stretches;
        std::vector<Batch> expected;
        std::size_t skipped;
    };
    const Case cases[] = {
        // Stretches inside the long record and at its end, gathered up to a chunk's letters.
        {{{0, 2000, 2500}, {0, 5000, 5500}, {0, 11000, 12000}},
         {{{{0, 1000, 3000, 2000, 2500}, {0, 4000, 6000, 5000, 5500}}, true},
          {{{0, 10000, 12000, 11000, 12000}}, true}},
         0},
        // A stretch longer than a chunk: two pieces.
        {{{0, 100, 6100}, {1, 0, 1500}},
         {{{{0, 0, 4600, 100, 4100}}, true}, {{{0, 3100, 6600, 4100, 6100}}, true}, {{{1, 0, 1500, 0, 1500}}, false}},
         0},
        // The short record whole goes as a record; part of another, and a
        // record below the minimum with two stretches counted once.
        {{{1, 0, 1500}, {2, 0, 5}, {2, 10, 20}, {3, 0, 1000}},
         {{{{1, 0, 1500, 0, 1500}, {3, 0, 1500, 0, 1000}}, true}},
         1},
        // Clipped to the record; nothing left of an empty one.
        {{{3, 2500, 9000}, {1, 700, 700}}, {{{{3, 1500, 3000, 2500, 3000}}, true}}, 0},
    };
    for (const Case& c : cases) {
        const Batches batches = batchesOf(records, rule, c.stretches);
        EXPECT_EQ(batchesAsTuples(batches), c.expected) << c.stretches.size() << " stretches";
        EXPECT_EQ(batches.skippedRecords, c.skipped);
    }
    // Over every record whole, the batches of the records.
    for (const ChunkRule& whole : {rule, ChunkRule{4000, 0, 1000, 1, false}}) {
        std::vector<SearchStretch> all;
        for (std::size_t r = 0; r < records.size(); ++r) all.push_back({r, 0, records[r].writtenLength});
        EXPECT_EQ(batchesAsTuples(batchesOf(records, whole, all)), batchesAsTuples(batchesOf(records, whole)));
    }
}

// A piece kept from inside a record keeps only the genes that begin in its
// kept part, even where its margin reaches the record's start; the kept part
// that meets the record's start keeps a partial gene there.
TEST(GenesOfBatch, APieceKeepsTheGenesThatBeginInItsKeptPart)
{
    const std::vector<SequenceRecord> records = {recordOf(mixed(12000))};
    const ToolBatch inside{{{0, 0, 3500, 2000, 3000}}, true};
    const ToolBatch atStart{{{0, 0, 2500, 0, 2000}}, true};
    ToolReport report;
    report.genes.push_back({0, {RnaKind::tRNA, -3, 80, '-', "tRNA-Tyr", "gta"}});
    report.genes.push_back({0, {RnaKind::tRNA, 1500, 1580, '+', "tRNA-Leu", "caa"}});
    report.genes.push_back({0, {RnaKind::tRNA, 2950, 3030, '+', "tRNA-Glu", "ttc"}});
    std::vector<std::int64_t> starts;
    for (const RecordGene& gene : genesOfBatch(inside, records, report, "aragorn").genes) starts.push_back(gene.gene.start);
    EXPECT_EQ(starts, (std::vector<std::int64_t>{2950}));
    starts.clear();
    for (const RecordGene& gene : genesOfBatch(atStart, records, report, "aragorn").genes) starts.push_back(gene.gene.start);
    EXPECT_EQ(starts, (std::vector<std::int64_t>{0, 1500}));
}

TEST(BatchFasta, WritesEachSequenceAsWrittenWithOtherLettersAsN)
{
    ScratchDirectory scratch;
    scratch.write("genome.fa", ">gapped\nNNACgtRYac\nA-C\n>long\n" + std::string(100, 'G') + "\n");
    const SequenceFile file = readSequenceFile(scratch / "genome.fa");
    ASSERT_EQ(file.records[0].letters, "ACgtacAC");
    const ToolBatch batch{{{1, 0, 100, 0, 100}, {0, 0, 13, 0, 13}, {0, 3, 11, 3, 11}}, false};
    EXPECT_EQ(batchFasta(batch, file.records),
              ">s0\n" + std::string(80, 'G') + "\n" + std::string(20, 'G') + "\n>s1\nNNACgtNNacANC\n>s2\nCgtNNacA\n");
}

TEST(GenesOfBatch, TakesGenesToTheirRecordsLettersClippedOrLeftOut)
{
    ScratchDirectory scratch;
    // Record "gapped": 100 bases, ten N, 100 bases (written 0..209).
    const std::string bases = mixed(100);
    scratch.write("genome.fa", ">short\n" + bases + "\n>gapped\n" + bases + "NNNNNNNNNN" + bases + "\n");
    const std::vector<SequenceRecord> records = readSequenceFile(scratch / "genome.fa").records;
    const ToolBatch batch{{{1, 0, 210, 0, 210}, {0, 0, 100, 0, 100}}, false};
    auto gene = [](std::size_t sequence, std::int64_t start, std::int64_t end) {
        return ReportedGene{sequence, {RnaKind::tRNA, start, end, '+', "tRNA-Leu", "caa"}};
    };
    struct Case {
        ReportedGene reported;
        std::vector<std::tuple<std::size_t, std::int64_t, std::int64_t>> expected;  // record, letters
        std::size_t clipped;
        std::string warning;  // a part of the one warning, or empty for none
    };
    const Case cases[] = {
        {gene(1, 10, 90), {{0, 10, 90}}, 0, ""},
        {gene(0, 90, 130), {{1, 90, 120}}, 0, ""},             // across the N: letters 90..119
        {gene(0, -2, 82), {{1, 0, 82}}, 1, ""},                // off the start: clipped
        {gene(1, 60, 400), {{0, 60, 100}}, 1, ""},             // past the end: clipped
        {gene(1, 295000, 400000), {}, 0, "at 295001..400000 of a sequence of 100 letters"},
        {gene(0, 101, 108), {}, 0, "covers no base"},          // in the N only
        {gene(2, 10, 90), {}, 0, "on a sequence it was not given"},
    };
    for (const Case& c : cases) {
        ToolReport report;
        report.genes.push_back(c.reported);
        report.unexpected.push_back("a line passed over");
        const BatchGenes found = genesOfBatch(batch, records, report, "aragorn");
        std::vector<std::tuple<std::size_t, std::int64_t, std::int64_t>> genes;
        for (const RecordGene& g : found.genes) genes.emplace_back(g.record, g.gene.start, g.gene.end);
        EXPECT_EQ(genes, c.expected) << c.reported.gene.start << ".." << c.reported.gene.end;
        EXPECT_EQ(found.clipped, c.clipped) << c.reported.gene.start;
        ASSERT_EQ(found.warnings.size(), c.warning.empty() ? 1u : 2u) << c.reported.gene.start;
        EXPECT_EQ(found.warnings[0], "a line passed over");
        if (!c.warning.empty()) {
            EXPECT_EQ(found.warnings[1].find("aragorn reported tRNA-Leu"), 0u) << found.warnings[1];
            EXPECT_NE(found.warnings[1].find(c.warning), std::string::npos) << found.warnings[1];
        }
    }
}

// Two overlapping chunks of one record both see a gene in their shared
// letters: only the chunk whose kept part it begins in keeps it.
TEST(GenesOfBatch, AGeneInTheOverlapOfTwoChunksIsKeptOnce)
{
    const std::vector<SequenceRecord> records = {recordOf(mixed(12000))};
    const ToolBatch first{{{0, 0, 5000, 0, 4000}}, true};
    const ToolBatch second{{{0, 4000, 9000, 4000, 8000}}, true};
    ToolReport inFirst, inSecond;
    inFirst.genes.push_back({0, {RnaKind::tmRNA, 4100, 4460, '-', "tmRNA", ""}});
    inSecond.genes.push_back({0, {RnaKind::tmRNA, 100, 460, '-', "tmRNA", ""}});
    EXPECT_TRUE(genesOfBatch(first, records, inFirst, "aragorn").genes.empty());
    const BatchGenes kept = genesOfBatch(second, records, inSecond, "aragorn");
    ASSERT_EQ(kept.genes.size(), 1u);
    EXPECT_EQ(kept.genes[0].gene.start, 4100);
    EXPECT_EQ(kept.genes[0].gene.end, 4460);
}

}  // namespace
}  // namespace tarnevo
