// The records a scan reads its windows from, and where sample windows may start.
#include "scan/scan_sequence.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace tarnevo {
namespace {

// The largest start randomBelow(m) draws with one draw, found by trying every draw.
int largestSingleDraw(int m)
{
    int largest = 0;
    for (int draw = 0; draw <= 32767; ++draw) largest = std::max(largest, draw * 124 % m);
    return largest;
}

TEST(ScanSequence, KnowsItsRecords)
{
    const std::string letters(220, 'a');
    const std::vector<int> lengths{100, 20, 100};
    const ScanSequence sequence(letters, lengths);
    EXPECT_EQ(sequence.length(), 220);
    ASSERT_EQ(sequence.recordCount(), 3);
    EXPECT_EQ(sequence.recordStart(1), 100);
    EXPECT_EQ(sequence.recordLength(1), 20);
    EXPECT_EQ(sequence.recordStart(2), 120);
    EXPECT_EQ(sequence.longestRecord(), 100);

    const ScanSequence single(letters);
    EXPECT_EQ(single.recordCount(), 1);
    EXPECT_EQ(single.recordLength(0), 220);
}

TEST(ScanSequence, HoldsAWindowOnlyInsideOneRecord)
{
    const std::string letters(220, 'a');
    const std::vector<int> lengths{100, 20, 100};
    const ScanSequence sequence(letters, lengths);
    struct Case {
        int start, size;
        bool held;
    };
    const Case cases[] = {
        {0, 100, true},   {70, 30, true},                      // ends at the record's end
        {71, 30, false},  {95, 10, false},                     // crosses into the second record
        {100, 20, true},  {100, 21, false},                    // the short record, and one letter more
        {100, 30, false},                                      // crosses the short record into the third
        {120, 100, true}, {121, 100, false}, {-1, 10, false},  // past the end, before the start
    };
    for (const Case& c : cases)
        EXPECT_EQ(sequence.holdsWindow(c.start, c.size), c.held)
            << "start " << c.start << ", size " << c.size;
    EXPECT_TRUE(ScanSequence(letters).holdsWindow(95, 10));
    EXPECT_FALSE(ScanSequence(letters).holdsWindow(211, 10));
}

// One record of genomeLength letters and windows of 100: the candidates are
// randomBelow(genomeLength - 101), so the largest candidate is chosen through
// the genome's length.
struct AroundCase {
    int position;
    int genomeLength;
    int largestCandidate;  // -1: no candidate at all
    bool canSample;
};

TEST(SamplePlacement, SamplesAroundAWindowWhenSomeCandidateClearsIt)
{
    const AroundCase cases[] = {
        {0, 200, 98, false},                          // the first window needs a start of at least 100
        {0, 202, 100, true},                          // and 100 is drawn
        {50, 250, 148, false},                        // neither 0 <= -50 nor a start of 150
        {50, 252, 150, true},   {100, 102, 0, true},  // start 0 ends right before the window
        {99, 300, 198, false},  {99, 302, 200, true},
        {5000, 102, 0, true},   {0, 101, -1, false},  // no start can be drawn at all
        {5000, 101, -1, false},
    };
    for (const AroundCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "position " << c.position << ", genome " << c.genomeLength);
        const std::string letters(static_cast<std::size_t>(c.genomeLength), 'a');
        const ScanSequence sequence(letters);
        const SamplePlacement placement(sequence, 100);
        EXPECT_EQ(placement.range(), c.genomeLength - 101);
        ASSERT_EQ(placement.range() >= 1 ? largestSingleDraw(placement.range()) : -1, c.largestCandidate)
            << "the case does not test what it says";
        EXPECT_EQ(placement.anyStart(), c.largestCandidate >= 0);
        EXPECT_EQ(placement.canSampleAround(c.position), c.canSample);
    }
}

TEST(SamplePlacement, TakesOnlyCandidatesWhoseWindowStaysInOneRecord)
{
    // Records of 50 and 300 letters, windows of 100: range 249 and every
    // candidate 0..248 is drawn, but only 50..248 lie inside the second record.
    const std::string letters(350, 'a');
    const std::vector<int> lengths{50, 300};
    const ScanSequence sequence(letters, lengths);
    const SamplePlacement placement(sequence, 100);
    ASSERT_EQ(placement.range(), 249);
    EXPECT_TRUE(placement.anyStart());
    EXPECT_FALSE(placement.takes(0));
    EXPECT_FALSE(placement.takes(49));
    EXPECT_TRUE(placement.takes(50));
    EXPECT_TRUE(placement.takes(248));
    // 50 is the smallest start taken, 248 the largest: a window at 149 has
    // neither 50 <= 49 nor 248 >= 249, though the windows on either side do.
    EXPECT_TRUE(placement.canSampleAround(148));
    EXPECT_FALSE(placement.canSampleAround(149));
    EXPECT_TRUE(placement.canSampleAround(150));
}

TEST(SamplePlacement, RecordsTooShortForTheWindowGiveNoStart)
{
    const std::string letters(300, 'a');
    const std::vector<int> lengths{99, 99, 102};
    const ScanSequence sequence(letters, lengths);
    EXPECT_FALSE(SamplePlacement(sequence, 103).anyStart());  // no record holds 103 letters
    EXPECT_FALSE(SamplePlacement(sequence, 102).anyStart())
        << "only 198 could be taken, and 198 is not below the range 197";
    EXPECT_TRUE(SamplePlacement(sequence, 99).anyStart());
}

}  // namespace
}  // namespace tarnevo
