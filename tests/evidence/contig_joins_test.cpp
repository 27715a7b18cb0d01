// The joins of a draft's contigs found from the letters their ends share,
// and how far an island's flank reaches across them.
#include "evidence/contig_joins.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <random>
#include <string>
#include <tuple>
#include <vector>

namespace tarnevo {
namespace {

std::string randomLetters(std::mt19937& random, std::size_t length)
{
    std::string letters(length, 'A');
    for (char& letter : letters) letter = "ACGT"[random() >> 30];
    return letters;
}

std::string reverseComplement(std::string letters)
{
    std::reverse(letters.begin(), letters.end());
    for (char& letter : letters)
        letter = letter == 'A' ? 'T' : letter == 'C' ? 'G' : letter == 'G' ? 'C' : 'A';
    return letters;
}

SequenceRecord record(std::string name, std::string letters)
{
    const auto length = static_cast<std::int64_t>(letters.size());
    return {name, name, std::move(letters), length, {}};
}

using Join = std::tuple<std::size_t, bool, std::size_t, bool>;

std::vector<Join> joinsOf(const std::vector<SequenceRecord>& records,
                          const std::vector<std::string>& replicons)
{
    std::vector<Join> joins;
    for (const ContigJoin& join : findContigJoins(records, replicons))
        joins.emplace_back(join.from, join.fromRight, join.to, join.toRight);
    return joins;
}

// A genome cut into three contigs that overlap by 33 letters where they meet,
// as an assembler writes them: a, then b reverse complemented, then c.
struct Draft {
    std::vector<SequenceRecord> records;
    std::vector<std::string> replicons{"a", "a", "a"};
    Draft()
    {
        std::mt19937 random{5};
        const std::string genome = randomLetters(random, 3000);
        records = {record("a", genome.substr(0, 1033)),
                   record("b", reverseComplement(genome.substr(1000, 1033))),
                   record("c", genome.substr(2000))};
        // Lower case counts as upper case.
        records[2].letters[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(genome[2000])));
    }
};

TEST(FindContigJoins, JoinsTheEndsThatShareTheAssemblysOverlapInEitherOrientation)
{
    const Draft draft;
    // a leaves at its right end into b's right end (b is reversed); b leaves
    // by its left end into c's left end; each join from both sides.
    const std::vector<Join> expected = {
        {0, true, 1, true}, {1, false, 2, false}, {1, true, 0, true}, {2, false, 1, false}};
    EXPECT_EQ(joinsOf(draft.records, draft.replicons), expected);
}

TEST(FindContigJoins, NoneBetweenRepliconsNorForOneChanceJoinNorWithoutOverlaps)
{
    Draft draft;
    // The plasmid-like third record in a replicon of its own: a and b alone
    // meet at one pair of ends, which is not taken for an assembly's overlaps.
    EXPECT_TRUE(joinsOf(draft.records, {"a", "a", "c"}).empty());
    // Each record alone.
    EXPECT_TRUE(joinsOf(draft.records, {"a", "b", "c"}).empty());
    // Contigs that do not overlap.
    std::mt19937 random{9};
    const std::vector<SequenceRecord> apart = {record("x", randomLetters(random, 2000)),
                                               record("y", randomLetters(random, 2000)),
                                               record("z", randomLetters(random, 2000))};
    EXPECT_TRUE(joinsOf(apart, {"x", "x", "x"}).empty());
}

// Copies of one repeat set apart by the assembler, each beginning and ending
// with the same 33 letters (the draft's overlap), so that every copy's ends
// meet every other copy's: an end met by more ends than mostJoinsOfAnEnd
// joins none of them, while the draft's own joins stand; with few copies the
// repeat's ends still join.
TEST(FindContigJoins, AnEndThatMeetsManyEndsIsARepeatAndJoinsNone)
{
    std::mt19937 random{11};
    const std::string end = randomLetters(random, 33);
    const std::string repeat = end + randomLetters(random, 1134) + end;
    for (const std::size_t copies : {std::size_t{3}, mostJoinsOfAnEnd + 2}) {
        Draft draft;
        for (std::size_t i = 0; i < copies; ++i) {
            draft.records.push_back(record("r" + std::to_string(i), repeat));
            draft.replicons.push_back("a");
        }
        std::size_t repeatJoins = 0;
        bool draftJoins = false;
        for (const auto& [from, fromRight, to, toRight] : joinsOf(draft.records, draft.replicons)) {
            if (from >= 3 && to >= 3) ++repeatJoins;
            draftJoins = draftJoins || (from == 0 && fromRight && to == 1 && toRight);
        }
        EXPECT_TRUE(draftJoins) << copies << " copies";
        if (copies <= mostJoinsOfAnEnd)
            EXPECT_GT(repeatJoins, 0U) << copies << " copies";
        else
            EXPECT_EQ(repeatJoins, 0U) << copies << " copies";
    }
}

TEST(ReachAcrossJoins, TheFlankGoesOnIntoTheJoinedContigsAsFarAsItIsLeft)
{
    // Records: 0 of 50,000 letters; 1 of 3,000 (a repeat the assembler set
    // apart) joined at its left end to 0's right end and at its right end to
    // the left end of 2; 2 of 40,000; 3 joined to 2's right end only.
    const std::vector<ContigJoin> joins = {{0, true, 1, false}, {1, false, 0, true}, {1, true, 2, false},
                                           {2, false, 1, true}, {2, true, 3, true},  {3, true, 2, true}};
    const std::vector<std::int64_t> lengths = {50000, 3000, 40000, 20000};
    struct Case {
        const char* what;
        std::size_t record;
        std::int64_t start, end;
        std::vector<std::tuple<std::size_t, std::int64_t, std::int64_t>> reached;
    };
    const Case cases[] = {
        {"far from both ends", 0, 20000, 30000, {}},
        {"4,000 from the right end: 3,000 letters of 1, then 3,000 of 2",
         0,
         30000,
         46000,
         {{1, 0, 3000}, {2, 0, 3000}}},
        {"8,000 from the end: 2,000 letters into 1 only", 0, 30000, 42000, {{1, 0, 2000}}},
        {"at the right end of 2: into 3 from its right end", 2, 30000, 40000, {{3, 10000, 20000}}},
        {"at the left end of 2: through 1 into 0 at its right end",
         2,
         0,
         5000,
         {{1, 0, 3000}, {0, 43000, 50000}}},
    };
    for (const Case& c : cases) {
        std::vector<std::tuple<std::size_t, std::int64_t, std::int64_t>> got;
        for (const ReachedStretch& stretch :
             reachAcrossJoins(joins, lengths, c.record, c.start, c.end, 10000))
            got.emplace_back(stretch.record, stretch.start, stretch.end);
        EXPECT_EQ(got, c.reached) << c.what;
    }
    EXPECT_TRUE(reachAcrossJoins({}, lengths, 0, 40000, 50000, 10000).empty());
}

}  // namespace
}  // namespace tarnevo
