/*
 * Checks how relatives of a genome are compared with it and what their covers say about an island.
 * The genome and its relatives are made of seeded random letters, so the right answer is known
 * beforehand. Their records go through coverOf, or coversOf for several, which gives the stretches
 * of the genome a relative covers and the identity of what is aligned; presenceOf, alignedColumns
 * and comparativeStretches then read those covers. The remaining tests feed these steps with
 * covers, stretches and CIGARs written by hand, so that limits can be hit to the letter. All
 * positions are half open, start included and end not.
 */
#include "evidence/relatives.hpp"

#include "core/failure.hpp"

#include <gtest/gtest.h>

#include "support/random_letters.hpp"

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace tarnevo {
namespace {

using testing_support::randomLetters;
using testing_support::reverseComplement;

// One letter in a hundred changed (or perHundred), as between strains of one species.
std::string diverged(std::string letters, unsigned seed, unsigned perHundred = 1)
{
    // The seed fixes which letters change, so a test meets the same relative in every run; parts
    // that should differ independently need seeds of their own.
    std::mt19937 generator(seed);
    for (std::size_t i = 0; i < letters.size(); ++i)
        if (generator() % 100 < perHundred) {
            // The new letter is one to three places further on in ACGT, so it is always another
            // one: C at place 1 with a step of 3 gives (1 + 3) % 4 = 0, an A. A changed letter is
            // thus a true mismatch and the rate is not diluted. The letters must be A, C, G or T.
            const auto code = std::string_view("ACGT").find(letters[i]);
            letters[i] = "ACGT"[(code + 1 + generator() % 3) % 4];
        }
    return letters;
}

// The written length equals the number of letters, which is right only while the record has no
// skipped runs; the test with N letters corrects it by hand.
SequenceRecord recordOf(const std::string& name, const std::string& letters)
{
    SequenceRecord record;
    record.name = name;
    record.title = name;
    record.letters = letters;
    record.writtenLength = static_cast<std::int64_t>(letters.size());
    return record;
}

// A genome of 70 kb: a backbone of 58 kb with an island of 12 kb inserted at
// 30 kb; its relatives are made from the backbone and the island.
const std::string backbone = randomLetters(58000, 11);
// Another seed than the backbone's, so the island shares no long stretch with it and a relative
// made of the backbone alone truly lacks it.
const std::string insertion = randomLetters(12000, 12);
// These two must agree with genome(), which inserts the island at 30,000, and with its length:
// 30,000 + 12,000 = 42,000.
constexpr std::int64_t islandStart = 30000;
constexpr std::int64_t islandEnd = 42000;

std::vector<SequenceRecord> genome()
{
    return {recordOf("chromosome", backbone.substr(0, 30000) + insertion + backbone.substr(30000))};
}

// Chunks of 10,000 letters cut the genome of 70,000 into several, so that joining the chunks'
// alignments is tested as well.
RelativeSettings smallChunks(int threads)
{
    RelativeSettings settings;
    settings.chunkLetters = 10000;
    settings.threads = threads;
    return settings;
}

// Compares one relative with the genome and asks about the island, in record 0.
RelativePresence presenceIn(const std::string& relative, std::int64_t chunkLetters)
{
    const std::vector<SequenceRecord> records = genome();
    RelativeSettings settings = smallChunks(2);
    settings.chunkLetters = chunkLetters;
    const RelativeCover cover = coverOf("relative", {recordOf("r", relative)}, records, settings);
    return presenceOf({cover}, 0, records[0].writtenLength, islandStart, islandEnd);
}

// The counts expected of a single relative, so each is 0 or 1. Both are 0 when the relative
// decides nothing.
struct PresenceCase {
    const char* what;
    std::string relative;
    int with;
    int without;
};

// Lacking is more than not covering the island: the relative must also carry the backbone on both
// sides of it. Otherwise the gap may only mean that this region is missing or not comparable.
TEST(RelativePresence, AnIslandIsCarriedLackedOrUndecidedByEachKindOfRelative)
{
    // The two cases with a flank missing leave out 6,000 letters of backbone next to the island,
    // 24,000..30,000 on its left or 30,000..36,000 on its right, so neither count goes up. The
    // reverse complemented relative must give the same answer as the forward one.
    const std::vector<PresenceCase> cases = {
        {"carries the island", diverged(backbone.substr(0, 30000) + insertion + backbone.substr(30000), 1), 1, 0},
        {"lacks it", diverged(backbone, 2), 0, 1},
        {"lacks it, reverse complemented", reverseComplement(diverged(backbone, 3)), 0, 1},
        {"lacks it with its left flank", diverged(backbone.substr(0, 24000) + backbone.substr(30000), 4), 0, 0},
        {"lacks it with its right flank", diverged(backbone.substr(0, 30000) + backbone.substr(36000), 5), 0, 0},
        {"unrelated", randomLetters(60000, 99), 0, 0},
    };
    // In chunks of 10 kb, and the genome whole in one chunk, where one
    // alignment runs across the island and is cut at its gap.
    for (const std::int64_t chunk : {10000, 1000000})
        for (const PresenceCase& c : cases) {
            const RelativePresence presence = presenceIn(c.relative, chunk);
            // An unrelated relative is counted as given all the same, which shows it apart from
            // one that was not compared.
            EXPECT_EQ(presence.given, 1) << c.what << ", chunks of " << chunk;
            EXPECT_EQ(presence.with, c.with) << c.what << ", chunks of " << chunk;
            EXPECT_EQ(presence.without, c.without) << c.what << ", chunks of " << chunk;
        }
}

TEST(RelativePresence, CountsEveryRelativeAndTheAlignedShare)
{
    const std::vector<SequenceRecord> records = genome();
    const RelativeSettings settings = smallChunks(1);
    std::vector<RelativeCover> covers;
    covers.push_back(coverOf("lacking", {recordOf("a", diverged(backbone, 6))}, records, settings));
    covers.push_back(coverOf("carrying", {recordOf("b", records[0].letters)}, records, settings));
    covers.push_back(coverOf("lacking too", {recordOf("c", reverseComplement(backbone))}, records, settings));
    const RelativePresence presence = presenceOf(covers, 0, records[0].writtenLength, islandStart, islandEnd);
    EXPECT_EQ(presence.given, 3);
    EXPECT_EQ(presence.with, 1);
    // Carrying relatives are named by their place in the list counted from 1, so the second of the
    // three is 2.
    EXPECT_EQ(presence.carrying, std::vector<int>{2});
    EXPECT_EQ(presence.without, 2);
    // The identical relative covers the whole island, the others about none of it.
    EXPECT_NEAR(presence.alignedShare, 1.0 / 3.0, 0.01);
    // The backbone around the island is carried by all three.
    const RelativePresence left = presenceOf(covers, 0, records[0].writtenLength, 10000, 20000);
    EXPECT_EQ(left.with, 3);
    EXPECT_EQ(left.carrying, (std::vector<int>{1, 2, 3}));
}

struct IdentityCase {
    const char* what;
    unsigned islandPerHundred;  // letters of the island changed in the relative, per hundred
    int withAtBackbone;
};

// A relative that carries the island at the identity of the backbone they
// share carries it as native DNA; one that aligns it at markedly less holds
// another element at the same site: carried, but not at the backbone's identity.
TEST(RelativePresence, CountsTheRelativesCarryingAnIslandAtTheBackbonesIdentity)
{
    // The limit works one way only: an island closer to the relative than the backbone is still at
    // the backbone's identity, but one aligned at about 0.94 against about 0.99 is not.
    const std::vector<IdentityCase> cases = {
        {"the island as diverged as the backbone", 1, 1},
        {"the island alone less diverged", 0, 1},
        {"the island six times as diverged", 6, 0},
    };
    const std::vector<SequenceRecord> records = genome();
    for (const IdentityCase& c : cases) {
        // The three parts are changed separately and joined again, so the island alone gets
        // another rate while the backbone keeps one letter in a hundred.
        const std::string relative = diverged(backbone.substr(0, 30000), 21) +
                                     diverged(insertion, 22, c.islandPerHundred) + diverged(backbone.substr(30000), 23);
        const RelativeCover cover = coverOf("relative", {recordOf("r", relative)}, records, smallChunks(2));
        // One letter in a hundred of the backbone changed: about 0.99.
        const double backboneIdentity = identityOf(cover.backbone);
        EXPECT_GT(backboneIdentity, 0.97) << c.what;
        EXPECT_LT(backboneIdentity, 1.0) << c.what;
        const RelativePresence presence = presenceOf({cover}, 0, records[0].writtenLength, islandStart, islandEnd);
        EXPECT_EQ(presence.with, 1) << c.what;
        EXPECT_EQ(presence.withAtBackbone, c.withAtBackbone) << c.what;
        // The island's ends, 30,000 and 42,000, fall on the borders of the bins of 1,000 letters,
        // so no backbone is mixed into this identity.
        const double island = identityOf(alignedColumns(cover, 0, islandStart, islandEnd));
        EXPECT_NEAR(island, 1.0 - c.islandPerHundred / 100.0, 0.01) << c.what;
    }
}

TEST(AlignedColumns, SumTheBinsAnIslandTouchesAndIdentityOfNoneIsZero)
{
    // One record with three bins of 1,000 letters, the last only half filled, each holding aligned
    // columns and matches. The last pair is the sum over all of them: 990 + 900 + 500 = 2,390
    // matches in 2,500 columns.
    RelativeCover cover{"r", {{}}, {{{1000, 990}, {1000, 900}, {500, 500}}}, {2500, 2390}};
    EXPECT_EQ(alignedColumns(cover, 0, 0, 1000), (AlignedColumns{1000, 990}));
    // Bins are taken whole: two letters across the border at 1,000 bring in both bins, 990 + 900 =
    // 1,890 matches.
    EXPECT_EQ(alignedColumns(cover, 0, 999, 1001), (AlignedColumns{2000, 1890}));
    EXPECT_EQ(alignedColumns(cover, 0, 1500, 10000), (AlignedColumns{1500, 1400}));
    EXPECT_EQ(alignedColumns(cover, 0, 5000, 6000), AlignedColumns{});
    // Asking for a record the cover does not have gives no columns, as does a stretch past the
    // last bin.
    EXPECT_EQ(alignedColumns(cover, 1, 0, 1000), AlignedColumns{});
    EXPECT_DOUBLE_EQ(identityOf({2000, 1890}), 0.945);
    // No columns aligned gives 0 and not a division by zero.
    EXPECT_EQ(identityOf({}), 0.0);
}

TEST(RelativeCover, TheCoverIsTheSameForAnyThreadCountAndMatchesOneWholeChunk)
{
    const std::vector<SequenceRecord> records = genome();
    // The relative is in two records that meet at 20,000 of the backbone, so its cover has to be
    // put together from alignments to both.
    const std::vector<SequenceRecord> relative = {recordOf("r1", diverged(backbone.substr(0, 20000), 7)),
                                                  recordOf("r2", diverged(backbone.substr(20000), 8))};
    const RelativeCover one = coverOf("r", relative, records, smallChunks(1));
    // Compared for exact equality: the order in which threads finish must leave no trace in the
    // stretches, the bins or the backbone's sums.
    for (const int threads : {2, 3, 8}) {
        const RelativeCover again = coverOf("r", relative, records, smallChunks(threads));
        EXPECT_EQ(again.records, one.records) << threads;
        EXPECT_EQ(again.identity, one.identity) << threads;
        EXPECT_EQ(again.backbone, one.backbone) << threads;
    }
    // The island and the seam between the relative's two records split the cover.
    ASSERT_EQ(one.records.size(), 1U);
    EXPECT_GE(one.records[0].size(), 2U);
    RelativeSettings whole;
    whole.chunkLetters = 1000000;
    const RelativeCover unchunked = coverOf("r", relative, records, whole);
    // Cutting the genome into chunks must not lose letters at the cuts: left of the island the
    // covered letters are as many as with the genome in one piece.
    EXPECT_EQ(coveredLetters(one.records[0], 0, islandStart), coveredLetters(unchunked.records[0], 0, islandStart));
    EXPECT_EQ(coveredLetters(one.records[0], islandStart, islandEnd), 0);
}

TEST(CoversOf, GivesEachRelativesCoverInOrderAsCoverOfDoes)
{
    const std::vector<SequenceRecord> records = genome();
    const std::vector<std::string> relatives = {diverged(backbone, 9), records[0].letters, randomLetters(30000, 98)};
    std::vector<std::size_t> asked;
    const auto read = [&](std::size_t i) {
        // The list of calls is written without a lock, so this test relies on the relatives being
        // read one at a time. The expected list also says that each is read once and in order.
        asked.push_back(i);
        return NamedRelative{"r" + std::to_string(i), {recordOf("r", relatives[i])}};
    };
    const std::vector<RelativeCover> covers = coversOf(relatives.size(), read, records, smallChunks(2));
    EXPECT_EQ(asked, (std::vector<std::size_t>{0, 1, 2}));
    ASSERT_EQ(covers.size(), 3U);
    for (std::size_t i = 0; i < relatives.size(); ++i) {
        EXPECT_EQ(covers[i].name, "r" + std::to_string(i));
        EXPECT_EQ(covers[i].records, coverOf("r", {recordOf("r", relatives[i])}, records, smallChunks(2)).records) << i;
    }
    // The unrelated relative still has its entry for the record, only without stretches.
    EXPECT_TRUE(covers[2].records[0].empty());
    // A relative that cannot be read ends the comparison with its failure.
    const auto failing = [&](std::size_t i) -> NamedRelative {
        // The first relative reads well and the second fails: the call throws and does not return
        // the covers it already has.
        if (i == 1) throw Failure("r1: not a FASTA or FASTQ file");
        return read(i);
    };
    EXPECT_THROW(coversOf(3, failing, records, smallChunks(2)), Failure);
}

TEST(RelativeCover, StretchesAreInWrittenPositions)
{
    // Fifty N letters before the island: the reader skips them, and the cover
    // counts them in the positions of the record as written.
    std::vector<SequenceRecord> records = genome();
    // Only the written length and the skipped run change; the letters stay as they were, since the
    // N letters are not among them.
    records[0].writtenLength += 50;
    // From letter 30,000 on, a written position is 50 higher than the place in the letters, so the
    // island is written at 30,050..42,050.
    records[0].skippedRunEnds = {{islandStart, 50}};
    const RelativeCover cover = coverOf("r", {recordOf("r", backbone)}, records, smallChunks(2));
    EXPECT_EQ(coveredLetters(cover.records[0], islandStart + 50, islandEnd + 50), 0);
    // A few letters next to the island may stay unaligned, so slightly less than the full 5,000 is
    // accepted.
    EXPECT_GT(coveredLetters(cover.records[0], islandEnd + 50, islandEnd + 5050), 4900);
}

// A stretch is called when enough relatives lack it, it is at least 8 kb long and the relatives
// that count carry what lies on both sides. The covers are written by hand, without any alignment.
TEST(ComparativeStretches, CallsWhatEnoughRelativesLackBetweenFlanksTheyCarry)
{
    using Stretches = std::vector<CoveredStretch>;
    const auto cover = [](Stretches stretches) { return RelativeCover{"r", {std::move(stretches)}, {}, {}}; };
    const RelativeCover lacking = cover({{0, 40000}, {52000, 100000}});
    const RelativeCover carrying = cover({{0, 100000}});
    struct Case {
        const char* what;
        std::vector<RelativeCover> covers;
        double share;
        Stretches called;
    };
    // When one relative lacks 40,000..52,000 and the other 30,000..60,000, only the first carries
    // flanks at the narrower stretch, so asking for both calls nothing; asking for half lets the
    // wider one count. A carried piece of 1,000 letters inside is joined over, while one of 4,000
    // leaves two gaps of 4,000, both too short.
    const std::vector<Case> cases = {
        {"lacked by the one relative", {lacking}, 1.0, {{40000, 52000}}},
        {"carried by one of two", {lacking, carrying}, 1.0, {}},
        {"lacked by half, half asked", {lacking, carrying}, 0.5, {{40000, 52000}}},
        {"lacked by two of three, two thirds asked", {lacking, lacking, carrying}, 2.0 / 3.0, {{40000, 52000}}},
        {"shorter than 8 kb", {cover({{0, 40000}, {47000, 100000}})}, 1.0, {}},
        {"no right flank: the relative ends", {cover({{0, 40000}})}, 1.0, {}},
        {"the stretch lacked with its flanks by one of two", {lacking, cover({{0, 30000}, {60000, 100000}})}, 1.0, {}},
        {"the stretch lacked with its flanks by one of two, half asked",
         {lacking, cover({{0, 30000}, {60000, 100000}})}, 0.5, {{30000, 60000}}},
        {"a short piece carried inside is joined over", {cover({{0, 40000}, {45000, 46000}, {52000, 100000}})}, 1.0,
         {{40000, 52000}}},
        {"a longer piece carried inside splits it", {cover({{0, 40000}, {44000, 48000}, {52000, 100000}})}, 1.0, {}},
    };
    for (const Case& c : cases) {
        ComparativeSettings settings;
        settings.absentShare = c.share;
        const auto found = comparativeStretches(c.covers, {100000}, settings);
        // There is one list per record even when nothing is called, so the next line may read the
        // first.
        ASSERT_EQ(found.size(), 1U) << c.what;
        EXPECT_EQ(found[0], c.called) << c.what;
    }
}

// The share is rounded up: half of three is 1.5 and needs 2. Two thirds of three must stay 2
// although 2.0 / 3.0 is not exact in floating point, and a tiny share still needs one relative, or
// a stretch nobody lacks would pass.
TEST(RelativesNeeded, IsTheShareOfTheRelativesRoundedUpAndAtLeastOne)
{
    EXPECT_EQ(relativesNeeded(8, 1.0), 8);
    EXPECT_EQ(relativesNeeded(8, 0.5), 4);
    EXPECT_EQ(relativesNeeded(3, 2.0 / 3.0), 2);
    EXPECT_EQ(relativesNeeded(3, 0.5), 2);
    EXPECT_EQ(relativesNeeded(5, 0.01), 1);
}

TEST(AlignedPieces, AreCutAtLongGapsOnEitherStrand)
{
    // minimap2's packing: length << 4 | operation (0 M, 1 I, 2 D, 7 =, 8 X).
    const auto op = [](std::uint32_t length, std::uint32_t operation) { return length << 4 | operation; };
    // The insertion of 20 stays inside its piece, while the insertion of 500 and the deletion of
    // 400 cut. The inserted 500 letters belong to no piece, and the deletion uses no query
    // letters, so the pieces on its two sides touch at 7,520.
    const std::vector<std::uint32_t> cigar = {op(3000, 0), op(20, 1), op(2000, 7), op(500, 1), op(1000, 8),
                                              op(400, 2), op(1500, 0)};
    // The letters of the pieces that hold any, sorted.
    const auto letters = [](const std::vector<AlignedPiece>& pieces) {
        std::vector<CoveredStretch> spans;
        for (const AlignedPiece& piece : pieces)
            if (piece.letters.end > piece.letters.start) spans.push_back(piece.letters);
        // On the reverse strand the walk goes down from the query's end, so the pieces need
        // sorting before they can be compared.
        std::ranges::sort(spans, {}, &CoveredStretch::start);
        return spans;
    };
    // 3000 + 20 + 2000 + 500 + 1000 + 1500 query letters from 1000 on.
    const std::vector<CoveredStretch> forward = {{1000, 6020}, {6520, 7520}, {7520, 9020}};
    EXPECT_EQ(letters(alignedPieces(1000, 9020, false, cigar)), forward);
    // The same CIGAR on the reverse strand walks the query down from its end.
    const std::vector<CoveredStretch> reverse = {{1000, 2500}, {2500, 3500}, {4000, 9020}};
    // From 9,020 down: 5,020 letters reach 4,000, the insertion skips to 3,500, 1,000 more reach
    // 2,500 and the last 1,500 end at 1,000.
    EXPECT_EQ(letters(alignedPieces(1000, 9020, true, cigar)), reverse);
    EXPECT_TRUE(letters(alignedPieces(0, 0, false, {})).empty());
    // The columns of a piece are those of its operations: the = run matches
    // throughout, the X run not at all.
    const std::vector<AlignedPiece> pieces = alignedPieces(1000, 9020, false, cigar);
    ASSERT_EQ(pieces.size(), 3u);
    ASSERT_EQ(pieces[1].columns.size(), 1u);
    EXPECT_EQ(pieces[1].columns[0].columns, 1000);
    EXPECT_EQ(pieces[1].columns[0].matches, 0);
    // The first piece keeps an entry for each of its operations, the short insertion included,
    // which puts the = run at index 2.
    ASSERT_EQ(pieces[0].columns.size(), 3u);
    EXPECT_EQ(pieces[0].columns[2].matches, 2000);
}

TEST(CoveredLetters, CountsTheOverlapWithSortedStretches)
{
    const std::vector<CoveredStretch> stretches = {{10, 20}, {30, 40}, {50, 60}};
    struct Case {
        std::int64_t start, end, covered;
    };
    // Touching is not overlapping: 0..10 and 60..70 count nothing. A query over a gap adds up both
    // sides, so 39..51 has one letter of 30..40 and one of 50..60.
    for (const Case c : {Case{0, 10, 0}, Case{0, 15, 5}, Case{15, 35, 10}, Case{20, 30, 0}, Case{0, 100, 30},
                         Case{39, 51, 2}, Case{60, 70, 0}})
        EXPECT_EQ(coveredLetters(stretches, c.start, c.end), c.covered) << c.start << "-" << c.end;
}

TEST(RelativeCover, AnUnknownPresetIsAFailureNamingIt)
{
    RelativeSettings settings;
    // A name in the style of minimap2's asm5, asm10 and asm20 that is not one of them. It must be
    // refused by name and not replaced by some default.
    settings.preset = "asm7";
    try {
        coverOf("r", {recordOf("r", backbone)}, genome(), settings);
        FAIL() << "no failure";
    } catch (const Failure& failure) {
        EXPECT_NE(std::string(failure.what()).find("asm7"), std::string::npos) << failure.what();
    }
}

}  // namespace
}  // namespace tarnevo
