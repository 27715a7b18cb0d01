// barrnap's arguments and the reading of its GFF3: real output for one file of
// two sequences (tests/evidence/data/barrnap-batch.gff3), and lines no barrnap
// writes, each of which costs its own line only.
#include "evidence/barrnap.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <tuple>

namespace tarnevo {
namespace {

// Reads the whole sample file as bytes. A file that cannot be opened gives an empty string, which
// then shows up as a missing list of genes in the comparison, not as an error here.
std::string batchOutput()
{
    std::ifstream in(std::filesystem::path(TARNEVO_SOURCE_DIR) / "tests/evidence/data/barrnap-batch.gff3");
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

using Gene = std::tuple<std::size_t, std::int64_t, std::int64_t, char, std::string>;

// Flattens a report into tuples, which compare in one step and in the order reported. The kind is
// checked here and left out of the tuple, so every test that goes through this function also
// checks it.
std::vector<Gene> genesOf(const ToolReport& report)
{
    std::vector<Gene> genes;
    for (const ReportedGene& g : report.genes) {
        EXPECT_EQ(g.gene.kind, RnaKind::rRNA);
        genes.emplace_back(g.sequence, g.gene.start, g.gene.end, g.gene.strand, g.gene.product);
    }
    return genes;
}

TEST(ParseBarrnap, ReadsTheRrnaFeaturesOfEachSequence)
{
    const ToolReport report = parseBarrnap(batchOutput());
    EXPECT_TRUE(report.unexpected.empty());
    // GFF3 counts from 1 and includes the end; the genes read count from 0 and exclude it. Only
    // the start moves, so columns 10 and 120 become 9 and 120.
    const std::vector<Gene> expected = {
        {0, 933, 2471, '+', "16S_rRNA"}, {0, 5827, 5938, '+', "5S_rRNA"}, {1, 0, 971, '+', "16S_rRNA"}};
    EXPECT_EQ(genesOf(report), expected);
    EXPECT_TRUE(parseBarrnap("##gff-version 3\n").genes.empty());
}

TEST(ParseBarrnap, TheNameIsReadWithItsEscapesUndone)
{
    // The attributes must be split at semicolons before the escapes are undone; otherwise %3B
    // would end the name at "5S". The pair %zz is no hexadecimal number and stays as written.
    const ToolReport report =
        parseBarrnap("s2\tbarrnap:0.9\trRNA\t1\t90\t0\t-\t.\tName=5S%3Brrna%2C x%7Cy%3Dz %zz;product=5S\n");
    ASSERT_EQ(report.genes.size(), 1u);
    EXPECT_EQ(genesOf(report)[0], Gene(2, 0, 90, '-', "5S;rrna, x|y=z %zz"));
}

TEST(ParseBarrnap, AnUnexpectedLineIsOneWarningAndTheRestIsRead)
{
    // In turn: the last two columns missing, an end before its start, a strand that is neither +
    // nor -, a start and then an end that are no numbers, and a sequence name not of the form s0.
    for (const char* line : {"s0\tbarrnap:0.9\trRNA\t934\t2471\t0\t+",
                             "s0\tbarrnap:0.9\trRNA\t2471\t934\t0\t+\t.\tName=16S_rRNA",
                             "s0\tbarrnap:0.9\trRNA\t934\t2471\t0\t?\t.\tName=16S_rRNA",
                             "s0\tbarrnap:0.9\trRNA\tnan\t2471\t0\t+\t.\tName=16S_rRNA",
                             "s0\tbarrnap:0.9\trRNA\t-5\tNaN\t0\t+\t.\tName=16S_rRNA",
                             "chromosome\tbarrnap:0.9\trRNA\t934\t2471\t0\t+\t.\tName=16S_rRNA"}) {
        const std::string output = "##gff-version 3\ns0\tbarrnap:0.9\trRNA\t10\t120\t0\t+\t.\tName=5S_rRNA\n" +
                                   std::string(line) + "\ns1\tbarrnap:0.9\trRNA\t5\t1500\t0\t-\t.\tName=16S_rRNA\n";
        const ToolReport report = parseBarrnap(output);
        ASSERT_EQ(report.unexpected.size(), 1u) << line;
        EXPECT_EQ(report.unexpected[0].find("barrnap output line 3: \""), 0u) << report.unexpected[0];
        EXPECT_EQ(genesOf(report), (std::vector<Gene>{{0, 9, 120, '+', "5S_rRNA"}, {1, 4, 1500, '-', "16S_rRNA"}}))
            << line;
    }
}

SequenceRecord recordOf(std::int64_t length)
{
    SequenceRecord record;
    record.letters = std::string(static_cast<std::size_t>(length), 'a');
    record.writtenLength = length;
    return record;
}

// The E-value cut-off a run is given: barrnap's own for one whole record, a
// chunk's share of its record's, and for several records the cut-off of the
// longest of them.
TEST(BarrnapArguments, TheCutOffFollowsTheLettersSearched)
{
    // Worked from the lengths: a chunk of 1,000,000 letters from a record of 4,000,000 gets 1e-6 /
    // 4, and records of 3,000 and 1,000 searched together get 1e-6 * 4000 / 3000.
    const std::vector<SequenceRecord> records = {recordOf(4'000'000), recordOf(1000), recordOf(3000)};
    struct Case {
        ToolBatch batch;
        double cutOff;  // 0: barrnap's own
    };
    const Case cases[] = {
        {{{{1, 0, 1000, 0, 1000}}, false}, 0},
        {{{{0, 0, 1'000'000, 0, 990'000}}, true}, 1e-6 / 4},
        {{{{2, 0, 3000, 0, 3000}, {1, 0, 1000, 0, 1000}}, false}, 1e-6 * 4 / 3},
    };
    for (const Case& c : cases) {
        const auto arguments = barrnapArguments(c.batch, records, 3, "in.fa");
        const std::vector<std::string> common{"barrnap", "--quiet", "--kingdom", "bac", "--threads", "3"};
        // Three more arguments are the option, its value and the file; one more is the file alone.
        ASSERT_EQ(arguments.size(), common.size() + (c.cutOff > 0 ? 3 : 1));
        EXPECT_TRUE(std::equal(common.begin(), common.end(), arguments.begin()));
        EXPECT_EQ(arguments.back(), "in.fa");
        if (c.cutOff > 0) {
            EXPECT_EQ(arguments[common.size()], "--evalue");
            // The cut-off travels as text, so it is compared within a relative tolerance, which
            // also fails if too few digits are written.
            EXPECT_NEAR(std::stod(arguments[common.size() + 1]), c.cutOff, c.cutOff * 1e-12);
        }
    }
}

}  // namespace
}  // namespace tarnevo
