// The islands given to `tarnevo run --islands`: BED lines and start TAB end
// lines, in base indices of their records.
#include "formats/given_islands.hpp"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "core/failure.hpp"

namespace tarnevo {
namespace {

// chr1 is written as 40 characters: 20 bases, 5 Ns, 8 bases, 7 Ns; the
// plasmid as 30 bases.
SequenceFile givenIslandsGenome(bool withPlasmid = true)
{
    SequenceRecord chromosome;
    chromosome.name = "chr1";
    // The letters leave out the Ns, so base indices run from 0 to 28 while written positions run
    // to 40.
    chromosome.letters = std::string(28, 'a');
    chromosome.writtenLength = 40;
    // The pair puts 5 skipped letters before base 20. The 7 Ns at the end have no entry and show
    // only in the written length: 28 + 5 + 7 = 40.
    chromosome.skippedRunEnds = {{20, 5}};
    SequenceFile file;
    file.records.push_back(chromosome);
    if (withPlasmid) {
        SequenceRecord plasmid;
        plasmid.name = "plasmid";
        plasmid.letters = std::string(30, 'g');
        plasmid.writtenLength = 30;
        file.records.push_back(plasmid);
    }
    return file;
}

std::vector<std::pair<int, int>> pairsOf(const IslandList& islands)
{
    std::vector<std::pair<int, int>> pairs;
    for (const Island& island : islands) pairs.emplace_back(island.start, island.end);
    return pairs;
}

TEST(ParseGivenIslands, OrdersAndMergesBedLinesPerRecordInBaseIndices)
{
    // The lists come back in the genome's record order, not the text's: plasmid is named first but
    // lands at index 1. Fields after the third, such as "late", have no effect on the islands.
    const std::vector<IslandList> islands =
        parseGivenIslands("track name=x\n# note\nplasmid\t20\t30\tp\nchr1\t22\t30\tlate\t0\t.\n"
                          "chr1\t0\t4\nplasmid\t0\t5\nchr1\t3\t10\nplasmid\t5\t8\n\nchr1\t30\t40\n",
                          "i.bed", givenIslandsGenome(), "g");
    ASSERT_EQ(islands.size(), 2u);
    // chr1: 0-4 and 3-10 merge to 0-10; written 22-30 is bases 20-25 (5 Ns before
    // base 20), touching 25-28 (written 30-40): one island 20-28.
    EXPECT_EQ(pairsOf(islands[0]), (std::vector<std::pair<int, int>>{{0, 10}, {20, 28}}));
    EXPECT_EQ(pairsOf(islands[1]), (std::vector<std::pair<int, int>>{{0, 8}, {20, 30}}));
}

TEST(ParseGivenIslands, ReadsStartEndLinesForAGenomeOfOneRecord)
{
    // One line is split at its tab and the other at its blank. Written 25 is the first letter
    // after the 5 Ns, so it becomes base 20, and 40 lies past the closing Ns, so it becomes 28.
    const std::vector<IslandList> islands = parseGivenIslands("2\t10\n25 40\n", "i.txt", givenIslandsGenome(false), "g");
    ASSERT_EQ(islands.size(), 1u);
    EXPECT_EQ(pairsOf(islands[0]), (std::vector<std::pair<int, int>>{{2, 10}, {20, 28}}));
}

TEST(ParseGivenIslands, TakesALineOfARecordNamedByANumberAsBed)
{
    SequenceFile genome = givenIslandsGenome(false);
    // With this name the first field is both a number and a record, and the line must give 2 to
    // 10. The same kind of line is refused for its 3 fields when the record is called chr1.
    genome.records[0].name = "1";
    const std::vector<IslandList> islands = parseGivenIslands("1\t2\t10\n", "i.bed", genome, "g");
    ASSERT_EQ(islands.size(), 1u);
    EXPECT_EQ(pairsOf(islands[0]), (std::vector<std::pair<int, int>>{{2, 10}}));
}

TEST(ParseGivenIslands, TakesAnAccessionThatIsAWordOfARecordsTitle)
{
    SequenceFile genome = givenIslandsGenome();
    // The accession is not the whole name, and in the title it stands between bars rather than
    // blanks, so the lookup has to reach inside the barred text.
    genome.records[0].name = "gi|110640213|ref|NC_008253.1|";
    genome.records[0].title = "gi|110640213|ref|NC_008253.1| Escherichia coli 536";
    const std::vector<IslandList> islands = parseGivenIslands("NC_008253.1\t2\t10\n", "i.bed", genome, "g");
    ASSERT_EQ(islands.size(), 2u);
    EXPECT_EQ(pairsOf(islands[0]), (std::vector<std::pair<int, int>>{{2, 10}}));
    // A record that no line names still gets its entry, an empty one, so indices keep matching the
    // genome's records.
    EXPECT_TRUE(islands[1].empty());
}

TEST(OrderedAndMerged, JoinsOverlappingAndTouchingPairsAndKeepsGaps)
{
    // The flat list holds pairs. Sorted, 10-20 and 15-30 overlap, and 30-35 touches them, giving
    // 10-35; 36-40 stays apart because one base lies between 35 and 36.
    EXPECT_EQ(orderedAndMerged({50, 60, 10, 20, 15, 30, 30, 35, 36, 40}),
              (std::vector<int>{10, 35, 36, 40, 50, 60}));
    EXPECT_TRUE(orderedAndMerged({}).empty());
}

TEST(ParseGivenIslands, RefusesBadLinesNamingTheFileAndTheLine)
{
    struct Case {
        std::string text;
        bool withPlasmid;
        std::string message;
    };
    // Bounds are checked against the written length, so chr1 allows ends up to 40 and refuses 41,
    // though it has 28 bases. Start and end lines are not sorted as BED lines are: 10 to 20
    // followed by 1 to 5 is refused. That message and the one for mixed kinds name the file
    // without a line.
    const Case cases[] = {
        {"2147483647\t2147483647\n", false,
         "i.txt:1: not a start TAB end line of record chr1: start 2147483647 and end 2147483647 must be whole "
         "numbers from 0 to 40, the start not after the end"},
        {"1\t2\n-2147483648\t5\n", false, "i.txt:2: not a start TAB end line of record chr1: start -2147483648"},
        {"10\t5\n", false, "i.txt:1: not a start TAB end line of record chr1"},
        {"1\t2\t3\n", false, "i.txt:1: not a start TAB end line (3 fields)"},
        {"10\t20\n1\t5\n", false, "i.txt: record chr1: island 2 (1 to 5) is out of order"},
        {"1\t2\n", true, "i.txt: islands without record names need a genome of one record, and g has 2"},
        {"chr1\t1\t2\n5\t6\n", false, "i.txt: mixes BED lines with start TAB end lines"},
        {"5\t6\nchr1\t1\t2\n", false, "i.txt: mixes BED lines with start TAB end lines"},
        {"chr2\t1\t2\n", true,
         "i.txt:1: chr2 names no record of g (its records: chr1, plasmid), neither by the record's name nor by a "
         "word of its title"},
        {"chr1\t1\n", true, "i.txt:1: not a BED line (record, start, end)"},
        {"chr1\t1\t41\n", true, "i.txt:1: not a BED line (record, start, end) of record chr1: start 1 and end 41"},
        {"plasmid\tx\t5\n", true, "i.txt:1: not a BED line (record, start, end) of record plasmid: start x"},
        {"chr1\t1\t2\r\n", true, "i.txt:1: the line ends in CR LF"},
    };
    for (const Case& c : cases) {
        try {
            parseGivenIslands(c.text, "i.txt", givenIslandsGenome(c.withPlasmid), "g");
            ADD_FAILURE() << "accepted: " << c.text;
        } catch (const Failure& failure) {
            // Searching for a part of the message lets a case give only its beginning, or only the
            // stretch that matters.
            EXPECT_NE(std::string(failure.what()).find(c.message), std::string::npos) << failure.what();
        }
    }
}

}  // namespace
}  // namespace tarnevo
