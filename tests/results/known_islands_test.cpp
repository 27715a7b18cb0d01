// The known islands of --known: BED lines read with their names, header and
// blank lines skipped, every malformed line refused naming its number, and a
// genome keeping the lines of its own records only.
#include "results/known_islands.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/failure.hpp"

namespace tarnevo {
namespace {

TEST(KnownIslands, ReadsBedLinesWithTheirNamesAndSkipsHeaders)
{
    const std::vector<KnownIsland> known = parseKnownIslands(
        "track name=known\n# a comment\n\nchr1\t100\t200\tPAI I\t0\t+\nchr2 5 9\nbrowser position chr1\n",
        "k.bed");
    ASSERT_EQ(known.size(), 2u);
    EXPECT_EQ(known[0].record, "chr1");
    EXPECT_EQ(known[0].start, 100);
    EXPECT_EQ(known[0].end, 200);
    EXPECT_EQ(known[0].name, "PAI I");  // a tab-separated name may hold blanks
    EXPECT_EQ(known[0].line, 4);
    EXPECT_EQ(known[1].record, "chr2");
    EXPECT_EQ(known[1].name, "");
    EXPECT_EQ(known[1].line, 5);
}

struct BadLine {
    std::string name;
    std::string text;
    // Only a part of the failure text, so a case can give just the beginning that matters to it.
    std::string message;
};

// GoogleTest finds this by argument-dependent lookup and shows the case name in place of the raw
// bytes of the struct.
void PrintTo(const BadLine& c, std::ostream* out)
{
    *out << c.name;
}

class KnownIslandsRefuse : public testing::TestWithParam<BadLine> {};

TEST_P(KnownIslandsRefuse, NamingTheLine)
{
    try {
        parseKnownIslands(GetParam().text, "k.bed");
        // Reached only when the parser accepts the text. FAIL returns from the test and does not
        // throw, so the handler below can't swallow it.
        FAIL() << "no failure";
    } catch (const Failure& failure) {
        EXPECT_NE(std::string(failure.what()).find(GetParam().message), std::string::npos) << failure.what();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Lines, KnownIslandsRefuse,
    testing::Values(BadLine{"twoFields", "chr\t1\t5\nchr\t7\n", "k.bed:2: not a BED line (record, start, end): 2 fields"},
                    BadLine{"startNotANumber", "chr\tone\t5\n", "k.bed:1: start \"one\" and end \"5\""},
                    BadLine{"negativeStart", "# x\nchr\t-1\t5\n", "k.bed:2: start \"-1\""},
                    BadLine{"endBeforeStart", "chr\t9\t5\n", "k.bed:1: start \"9\" and end \"5\""},
                    BadLine{"emptyInterval", "chr\t5\t5\n", "k.bed:1:"},
                    BadLine{"emptyRecord", "\t5\t9\n", "k.bed:1: not a BED line"},
                    BadLine{"windowsLineEnds", "chr\t1\t5\r\n", "k.bed"}),
    [](const testing::TestParamInfo<BadLine>& info) { return info.param.name; });

// Ends are exclusive, so 1000 on a record of 1000 letters and 50 on one of 50 are kept, while 51
// is refused. A record the genome lacks is no failure: its name is reported, once, although
// plasmid has two lines.
TEST(KnownIslands, AGenomeKeepsTheLinesOfItsRecordsAndRefusesOnePastTheEnd)
{
    GenomeResults results;
    results.name = "g";
    results.records = {{"chr1", 1000, 0.5, {}}, {"chr2", 50, 0.5, {}}};
    const std::vector<std::string> titles = {"chr1 first", "chr2"};
    const std::vector<KnownIsland> known =
        parseKnownIslands("chr1\t0\t1000\nplasmid\t0\t10\nchr2\t0\t50\nplasmid\t20\t30\n", "k.bed");
    const GenomeKnownIslands found = knownIslandsOf(known, results, titles, "k.bed");
    ASSERT_EQ(found.kept.size(), 2u);
    EXPECT_EQ(found.kept[0].record, "chr1");
    EXPECT_EQ(found.kept[1].record, "chr2");
    EXPECT_EQ(found.unmatched, std::vector<std::string>{"plasmid"});
    // The first line fits its record, so the failure has to come from the second, and its message
    // carries the line number noted at parsing.
    const std::vector<KnownIsland> past = parseKnownIslands("chr1\t0\t10\nchr2\t10\t51\n", "k.bed");
    try {
        knownIslandsOf(past, results, titles, "k.bed");
        FAIL() << "no failure";
    } catch (const Failure& failure) {
        EXPECT_NE(std::string(failure.what()).find("k.bed:2: the end 51 lies past the end of record chr2"),
                  std::string::npos)
            << failure.what();
    }
}

// The accession stands between bars in the first title, which counts as a whole word. The second
// title contains the same letters within pNC_008253.1, where the leading p makes it a different
// word, so a plain substring search would find two records.
TEST(KnownIslands, AnAccessionThatIsAWordOfATitleMeansItsRecord)
{
    GenomeResults results;
    results.name = "g";
    results.records = {{"gi|110640213|ref|NC_008253.1|", 1000, 0.5, {}}, {"p1", 50, 0.5, {}}};
    const std::vector<std::string> titles = {"gi|110640213|ref|NC_008253.1| Escherichia coli 536",
                                             "p1 plasmid pNC_008253.1"};
    const GenomeKnownIslands found =
        knownIslandsOf(parseKnownIslands("NC_008253.1\t10\t20\tPAI\n", "k.bed"), results, titles, "k.bed");
    ASSERT_EQ(found.kept.size(), 1u);
    EXPECT_EQ(found.kept[0].record, "gi|110640213|ref|NC_008253.1|");  // drawn on the record it means
    EXPECT_TRUE(found.unmatched.empty());
}

}  // namespace
}  // namespace tarnevo
