// The results as the files give them: the positions the engine fills in
// letters become written positions of their records, which count the bytes
// the reader skipped.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/failure.hpp"
#include "reports/written_positions.hpp"

namespace tarnevo {
namespace {

// A record whose file had 3 N's before its first letter, a run of 10 after
// letter 100 and one of 5 after letter 200, and 4 after its last letter.
SequenceRecord recordWithGaps(std::int64_t letters)
{
    return {"chr", "chr gapped", std::string(static_cast<std::size_t>(letters), 'c'), letters + 22,
            {{0, 3}, {100, 13}, {200, 18}}};
}

GenomeResults resultsWithWindows(const std::string& record, const std::vector<WindowResult>& windows)
{
    GenomeResults results;
    results.records.push_back({record, 0, 0.5, gcTrack(std::string(300, 'g'), 100), {}});
    results.windows = windows;
    return results;
}

struct WindowCase {
    std::string name;
    std::int64_t start, end;  // letters
    double centre;
    std::int64_t writtenStart, writtenEnd;
    double writtenCentre;
};

void PrintTo(const WindowCase& c, std::ostream* out) { *out << c.name; }

class WrittenWindows : public testing::TestWithParam<WindowCase> {};

TEST_P(WrittenWindows, MoveByTheLettersSkippedBeforeThem)
{
    const WindowCase& c = GetParam();
    const GenomeResults written = writtenResults(
        resultsWithWindows("chr", {{"chr", ScanPhase::first, 40, c.start, c.end, c.centre, 0.001}}), {recordWithGaps(300)});
    ASSERT_EQ(written.windows.size(), 1u);
    EXPECT_EQ(written.windows[0].start, c.writtenStart);
    EXPECT_EQ(written.windows[0].end, c.writtenEnd);
    EXPECT_DOUBLE_EQ(written.windows[0].centre, c.writtenCentre);
    EXPECT_EQ(written.windows[0].pValue, 0.001);
}

INSTANTIATE_TEST_SUITE_P(
    Windows, WrittenWindows,
    testing::Values(WindowCase{"atTheStart", 0, 40, 20.0, 3, 43, 23.0},
                    // The end is exclusive: letter 99 is written at 102, so the window ends at 103.
                    WindowCase{"endingAtAGap", 60, 100, 80.5, 63, 103, 83.5},
                    WindowCase{"afterTheFirstGap", 100, 140, 120.5, 113, 153, 133.5},
                    WindowCase{"acrossBothGaps", 180, 220, 200.5, 193, 238, 218.5},
                    // Up to the last letter; the N's after it stay outside.
                    WindowCase{"toTheEnd", 260, 300, 280.0, 278, 318, 298.0}),
    [](const testing::TestParamInfo<WindowCase>& info) { return info.param.name; });

TEST(WrittenResults, GcBinsStartAtTheWrittenPositionsOfTheirFirstLetters)
{
    const GenomeResults written = writtenResults(resultsWithWindows("chr", {}), {recordWithGaps(300)});
    EXPECT_EQ(written.records[0].gc.starts, (std::vector<std::int64_t>{3, 113, 218}));
}

// An RNA gene ends just past its last letter: a gene up to letter 100
// ends before the N's that follow, one from letter 100 starts after them.
TEST(WrittenResults, RnaGenesMoveByTheLettersSkippedBeforeThem)
{
    GenomeResults results = resultsWithWindows("chr", {});
    results.genes = {{"chr", RnaKind::rRNA, 20, 100, '+', "16S_rRNA", ""},
                     {"chr", RnaKind::tRNA, 100, 180, '-', "tRNA-Leu", "caa"},
                     {"chr", RnaKind::tmRNA, 190, 300, '+', "tmRNA", ""}};
    const GenomeResults written = writtenResults(std::move(results), {recordWithGaps(300)});
    ASSERT_EQ(written.genes.size(), 3u);
    EXPECT_EQ(written.genes[0].start, 23);
    EXPECT_EQ(written.genes[0].end, 103);
    EXPECT_EQ(written.genes[1].start, 113);
    EXPECT_EQ(written.genes[1].end, 193);
    EXPECT_EQ(written.genes[2].start, 203);
    EXPECT_EQ(written.genes[2].end, 318);
    EXPECT_EQ(written.genes[1].anticodon, "caa");
}

TEST(WrittenResults, LeaveARecordWithoutSkippedBytesAsItIs)
{
    const SequenceRecord plain{"p", "p", std::string(300, 'a'), 300, {}};
    const GenomeResults written = writtenResults(
        resultsWithWindows("p", {{"p", ScanPhase::refinement, 40, 100, 140, 120.5, 0.01}}), {plain});
    EXPECT_EQ(written.windows[0].start, 100);
    EXPECT_EQ(written.windows[0].end, 140);
    EXPECT_EQ(written.windows[0].centre, 120.5);
    EXPECT_EQ(written.records[0].gc.starts, (std::vector<std::int64_t>{0, 100, 200}));
}

TEST(WrittenResults, RefuseResultsOfARecordNotRead)
{
    EXPECT_THROW((void)writtenResults(resultsWithWindows("other", {}), {recordWithGaps(300)}), Failure);
}

// Without skipped bytes the written position of a centre is the centre itself.
TEST(WrittenCentre, IsTheCentreWhenNothingWasSkipped)
{
    const SequenceRecord plain{"p", "p", std::string(100, 'c'), 100, {}};
    const SequenceRecord gapped = recordWithGaps(300);
    for (const double centre : {0.0, 12.5, 99.0, 100.0})
        EXPECT_EQ(writtenCentre(plain, centre), centre) << centre;
    EXPECT_EQ(writtenCentre(gapped, 12.5), 15.5);
    EXPECT_EQ(writtenCentre(gapped, 150.5), 163.5);
}

}  // namespace
}  // namespace tarnevo
