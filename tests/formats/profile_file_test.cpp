/*
 * Checks how profile files are created, appended to, read back and filled with k-mer profiles. The
 * tests work in a ScratchDirectory, and reading tests fill the result array with a sentinel first,
 * so an element the reader left alone can be told from one it set. The later tests carry a
 * KmerDictionary and a ProfileScratch from one window to the next; counts pile up in the
 * dictionary until resetCounts is called, so the order of resets and writes decides what is
 * expected. Expected results come from independent routes: stream extraction, a literal
 * word-by-word walk, or values worked out by hand.
 */
#include "formats/profile_file.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "composition/kmer_codes.hpp"
#include "support/literal_profile.hpp"
#include "support/scratch_directory.hpp"
#include "support/test_names.hpp"

namespace tarnevo {
namespace {

using testing_support::literalWindowProfile;
using testing_support::ScratchDirectory;
using testing_support::writeWindowProfile;

// Each handle lives in its own block, so the creating one is gone before the same path is opened
// for appending.
TEST(ProfileFile, CreatesOnlyNewFilesAndAppendsOnlyToRegularOnes)
{
    ScratchDirectory directory;
    {
        ProfileFile file(directory / "freqOther", ProfileFileMode::createNew);
        ASSERT_TRUE(file.isOpen());
        file.write("0.500000\n");
        file.close();
        EXPECT_FALSE(file.isOpen());
    }
    {
        ProfileFile file(directory / "freqOther", ProfileFileMode::appendExisting);
        ASSERT_TRUE(file.isOpen());
        file.write("1.000000\n");
        file.close();
    }
    // Appending must keep the first line and put the second after it; a truncating open would
    // leave only 1.000000.
    EXPECT_EQ(directory.read("freqOther"), "0.500000\n1.000000\n");
    // Nothing that is already there is opened to be created again.
    EXPECT_FALSE(ProfileFile(directory / "freqOther", ProfileFileMode::createNew).isOpen());
    // The refused createNew must also leave the content alone, which an open that truncates before
    // failing would not.
    EXPECT_EQ(directory.read("freqOther"), "0.500000\n1.000000\n");
    // Appending does not fall back to creating: an absent file is a failed open.
    EXPECT_FALSE(ProfileFile(directory / "absent", ProfileFileMode::appendExisting).isOpen());
    // Missing parent directories are not made on the way.
    EXPECT_FALSE(ProfileFile(directory / "no-such-directory" / "freqOutgp", ProfileFileMode::createNew).isOpen());
}

TEST(ProfileFile, NeverWritesThroughASymbolicLink)
{
    // The link points to an existing regular file, so an open that followed it would succeed in
    // append mode and change the victim.
    ScratchDirectory directory;
    directory.write("victim", "kept\n");
    std::filesystem::create_symlink(directory / "victim", directory / "freqOther");
    for (const ProfileFileMode mode : {ProfileFileMode::createNew, ProfileFileMode::appendExisting}) {
        ProfileFile file(directory / "freqOther", mode);
        EXPECT_FALSE(file.isOpen());
        file.write("0.500000\n");  // a file that is not open takes nothing
    }
    // Compared after both modes have tried, so neither truncation nor an added line can go
    // unnoticed.
    EXPECT_EQ(directory.read("victim"), "kept\n");
}

TEST(ProfileFile, ReadingRefusesWhatIsNotARegularFileWithoutBlocking)
{
    ScratchDirectory directory;
    // Opening a FIFO for reading normally waits for a writer, and none exists here, so a plain
    // blocking open would hang the test instead of failing it.
    ASSERT_EQ(mkfifo((directory / "freqOutgp").c_str(), 0644), 0);
    // This link leads to a device that never reaches end of file; reading until the end would not
    // finish.
    std::filesystem::create_symlink("/dev/zero", directory / "freqOther");
    std::filesystem::create_directory(directory / "folder");
    std::vector<double> values(16, -7.0);
    std::string buffer;
    for (const char* name : {"freqOutgp", "freqOther", "folder"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(readProfileValues(directory / name, values, buffer).has_value());
    }
    // A refusal must leave the caller's array as it was, not partly filled or zeroed.
    EXPECT_EQ(values, std::vector<double>(16, -7.0));
}

// The limit on reading comes from the array size, not the file size, so a huge or damaged file
// costs no more memory than the values asked for.
TEST(ProfileFile, ReadsNoMoreThanTheValuesItMustHold)
{
    ScratchDirectory directory;
    // Two values, then far more text than two lines can hold: none of it is read.
    directory.write("freqOther", "0.250000\n0.500000\n" + std::string(100000, '1'));
    std::vector<double> values(2, -7.0);
    std::string buffer;
    EXPECT_EQ(readProfileValues(directory / "freqOther", values, buffer), std::optional<std::size_t>(2));
    EXPECT_EQ(values, (std::vector<double>{0.25, 0.5}));
    // The buffer size shows how much was taken in: at most two longest lines for two values,
    // although the file holds over 100,000 bytes.
    EXPECT_LE(buffer.size(), 2 * longestProfileLine);
}

// Must not occur as a real value in an expected array, because the first occurrence marks where
// reading is supposed to have stopped.
constexpr double untouched = -7.0;

// One input file and the array it should produce. The expected vector needs exactly capacity
// elements, since whole vectors are compared, sizes included.
struct ReadCase {
    std::string name;
    std::string content;
    std::size_t capacity;
    std::vector<double> expected;  // the whole array after reading; untouched where nothing was read
};

// Found by GoogleTest through argument-dependent lookup, so it has to stay in the namespace of
// ReadCase.
void PrintTo(const ReadCase& c, std::ostream* os)
{
    *os << testing_support::quoted(c.content, 32) << " into " << c.capacity << " value(s)";
}

// The parameterised tests run under the suite name Files/ReadProfileValues, so they do not clash
// with the plain tests that use ReadProfileValues as their suite name.
class ReadProfileValues : public testing::TestWithParam<ReadCase> {};

TEST_P(ReadProfileValues, ReadsInOrderAndStopsAtTheFirstUnreadableValue)
{
    const ReadCase& c = GetParam();
    ScratchDirectory directory;
    directory.write("freqOther", c.content);
    std::vector<double> values(c.capacity, untouched);
    std::string buffer;

    const std::optional<std::size_t> read = readProfileValues(directory / "freqOther", values, buffer);

    // Stopping early is not a failure: even the empty file gives a count, 0, while no value at all
    // is kept for a file that cannot be opened.
    ASSERT_TRUE(read.has_value());
    // The count is derived from the expected array: {0.1, untouched, untouched} gives 1, and a
    // full array gives its own size.
    std::size_t expectedRead = 0;
    while (expectedRead < c.expected.size() && c.expected[expectedRead] != untouched) ++expectedRead;
    EXPECT_EQ(*read, expectedRead);
    EXPECT_EQ(values, c.expected);
}

// Reading stops for good at the first bad token, so the 0.3 after "abc" is not picked up. A number
// directly followed by text still counts: "0.25x" gives 0.25, and the "x" then stops the reading.
// The case names become part of the test names, so they must be unique and made of letters, digits
// or underscores.
INSTANTIATE_TEST_SUITE_P(
    Files, ReadProfileValues,
    testing::Values(ReadCase{"profileLines", "0.666667\n0.000000\n2.000000\n", 3, {0.666667, 0.0, 2.0}},
                    ReadCase{"anyWhitespace",
                             "  0.5\t\t1.25\r\n\n\v\f3e-2 +4 -1 .5\n",
                             6,
                             {0.5, 1.25, 0.03, 4.0, -1.0, 0.5}},
                    ReadCase{"shorterThanTheArray", "0.1\n0.2\n", 4, {0.1, 0.2, untouched, untouched}},
                    ReadCase{"stopsAtText", "0.1\nabc\n0.3\n", 3, {0.1, untouched, untouched}},
                    ReadCase{"stopsAtNotANumber", "0.1\nnan\n0.3\n", 3, {0.1, untouched, untouched}},
                    ReadCase{"stopsAtALonePoint", "0.1 . 0.3\n", 3, {0.1, untouched, untouched}},
                    ReadCase{"stopsAtADoubleSign", "0.1 +-2 0.3\n", 3, {0.1, untouched, untouched}},
                    ReadCase{"stopsAtAnOutOfRangeValue", "0.1 1e999 0.3\n", 3, {0.1, untouched, untouched}},
                    ReadCase{"textRightAfterANumber", "0.25x 0.3\n", 3, {0.25, untouched, untouched}},
                    ReadCase{"stopsWhenTheArrayIsFull", "0.1 0.2 0.3 0.4\n", 2, {0.1, 0.2}},
                    ReadCase{"emptyFile", "", 2, {untouched, untouched}}),
    [](const testing::TestParamInfo<ReadCase>& info) { return info.param.name; });

// An absent file gives an empty optional, which callers can tell from a count of 0 for a file
// without readable values.
TEST(ReadProfileValues, GivesNothingForAFileThatCannotBeOpened)
{
    ScratchDirectory directory;
    std::vector<double> values(2, untouched);
    std::string buffer;
    EXPECT_FALSE(readProfileValues(directory / "freqOutgp", values, buffer).has_value());
    EXPECT_EQ(values, std::vector<double>(2, untouched));
}

TEST(ReadProfileValues, ReadsFormattedLinesToTheSameDoublesAsStreamExtraction)
{
    ScratchDirectory directory;
    // A fixed seed keeps the 20,000 values the same on every run with the same standard library.
    std::mt19937 random{7};
    std::string content;
    char line[400];
    for (int i = 0; i < 20000; ++i) {
        const double value = std::uniform_real_distribution<double>(0.0, 2.0)(random);
        // The arguments are evaluated before append runs, so line already holds the new text when
        // it is copied.
        content.append(line, formatProfileValue(value, line));
    }
    directory.write("freqOther", content);

    std::vector<double> values(20000, untouched);
    std::string buffer;
    ASSERT_EQ(readProfileValues(directory / "freqOther", values, buffer), std::optional<std::size_t>(20000));

    std::ifstream stream(directory / "freqOther");
    for (std::size_t i = 0; i < values.size(); ++i) {
        double extracted = 0;
        ASSERT_TRUE(stream >> extracted);
        // Comparing bits demands the identical double; == would let 0.0 pass for -0.0.
        ASSERT_EQ(std::bit_cast<std::uint64_t>(values[i]), std::bit_cast<std::uint64_t>(extracted)) << i;
    }
}

// ---- The value a profile file gives back, without the file

TEST(ProfileValueAsRead, IsWhatTheFileReaderGivesForTheFormattedText)
{
    // Collects awkward values, sends them all through one real file, and then demands that
    // profileValueAsRead predicts each double the reader returned. The value and the text it
    // passes through differ: 2/3 is written as 0.666667 and must come back as the double nearest
    // to that text.
    std::vector<double> values;
    // Profile values: 2c / w, and (c / s + c / p) / w with the Markov model.
    for (int w = 1; w <= 700; ++w)
        for (int c = 0; c <= w; ++c) values.push_back((static_cast<double>(c) + c) / w);
    std::mt19937 random{20240612};
    for (int round = 0; round < 200'000; ++round) {
        const int w = std::uniform_int_distribution<int>(1, 20000)(random);
        // A word cannot occur more often than there are positions, hence the cap at w. The ranges
        // for p and s start at 1 + c, so both quotients stay below 1 and no divisor is zero.
        const int c = std::uniform_int_distribution<int>(0, std::min(w, 60))(random);
        const int p = std::uniform_int_distribution<int>(1 + c, 1 + c + 240)(random);
        const int s = std::uniform_int_distribution<int>(1 + c, 1 + c + 240)(random);
        // Converted first, because c / s on integers would give 0 throughout.
        const double cd = c;
        values.push_back((cd / s + cd / p) / w);
    }
    // Near-ties: exact ties at the seventh decimal and halves of a micro-unit,
    // each with its neighbours one unit in the last place away, where the quick
    // rounding cannot decide and the text must.
    for (int j = 1; j < 1280; j += 2) {
        // An odd number over 128 has exactly seven decimals, the last a 5: 1/128 is 0.0078125,
        // halfway between 0.007812 and 0.007813. Such ties are exact in binary too.
        const double tie = j / 128.0;
        values.insert(values.end(), {tie, std::nextafter(tie, 0.0), std::nextafter(tie, 20.0)});
    }
    for (int units = 0; units < 100'000; ++units) {
        // Most of these halves have no exact double, so the stored value lies slightly to one side
        // of the tie and the rounding has to follow that side.
        const double half = (units + 0.5) / 1e6;
        values.insert(values.end(), {half, std::nextafter(half, 0.0), std::nextafter(half, 10.0)});
    }
    // Runs from 9.9990005 to 10.0009995, across the point where the text gains a digit before the
    // decimal point.
    for (int units = 9'999'000; units < 10'001'000; ++units)
        values.push_back((units + 0.5) / 1e6);  // around 10
    // Arbitrary bit patterns up to 2, larger values, and the ones profiles never hold.
    std::uniform_int_distribution<std::uint64_t> bits(0, std::bit_cast<std::uint64_t>(2.0));
    // The bit patterns of non-negative doubles sort like their values, so this range covers 0 to
    // 2. Drawing bits evenly spreads the values over the exponents, which makes most of them tiny.
    for (int round = 0; round < 200'000; ++round) values.push_back(std::bit_cast<double>(bits(random)));
    // The same trick for 2 up to 2e9, where the integer part grows to ten digits.
    std::uniform_int_distribution<std::uint64_t> larger(std::bit_cast<std::uint64_t>(2.0),
                                                        std::bit_cast<std::uint64_t>(2e9));
    for (int round = 0; round < 50'000; ++round) values.push_back(std::bit_cast<double>(larger(random)));
    // Because bits are compared below, the sign of a value that rounds to zero, such as -1e-9, has
    // to agree between the two routes as well.
    values.insert(values.end(),
                  {-0.0, -1e-9, -0.5, -2.5e-7, 1e-300, 5e-7, 4.9999999999999998e-7, 0x1p-20,
                   std::nextafter(0x1p-20, 0.0), 123456789.25, 4294967294.0, 1e300, -1.7976931348623157e308});

    ScratchDirectory directory;
    std::string content;
    // The longest value here, about -1.8e308, needs 318 characters in fixed form: sign, 309
    // digits, point, six decimals and line end.
    char line[400];
    for (const double value : values) content.append(line, formatProfileValue(value, line));
    directory.write("freqOther", content);
    std::vector<double> read(values.size(), untouched);
    std::string buffer;
    ASSERT_EQ(readProfileValues(directory / "freqOther", read, buffer),
              std::optional<std::size_t>(values.size()));

    // Each mismatch is counted, but only the first ten are printed, so a broad failure does not
    // flood the log.
    std::size_t mismatches = 0;
    for (std::size_t i = 0; i < values.size(); ++i)
        if (std::bit_cast<std::uint64_t>(profileValueAsRead(values[i])) !=
                std::bit_cast<std::uint64_t>(read[i]) &&
            ++mismatches <= 10)
            ADD_FAILURE() << "value " << std::hexfloat << values[i] << ": as read "
                          << profileValueAsRead(values[i]) << ", the file gives " << read[i];
    EXPECT_EQ(mismatches, 0u);
}

// ---- Profiles written to a file, against the word-by-word walk

void walkInOrder(const KmerNode* node, std::vector<const KmerNode*>& nodes)
{
    // Left subtree, node, right subtree: the sequence depends on the order of the nodes, not on
    // the shape of the tree.
    if (node == nullptr) return;
    walkInOrder(node->left.get(), nodes);
    nodes.push_back(node);
    walkInOrder(node->right.get(), nodes);
}

// Compares two dictionaries node by node, pairing nodes by their place in the in-order walk. A
// failed ASSERT leaves only this helper; the calling test goes on.
void expectSameCounters(const KmerDictionary& fast, const KmerDictionary& literal)
{
    std::vector<const KmerNode*> fastNodes, literalNodes;
    walkInOrder(fast.root(), fastNodes);
    walkInOrder(literal.root(), literalNodes);
    ASSERT_EQ(fastNodes.size(), literalNodes.size());
    for (std::size_t i = 0; i < fastNodes.size(); ++i) {
        const KmerNode& a = *fastNodes[i];
        const KmerNode& b = *literalNodes[i];
        // The words are compared first, so that the three counters below are known to belong to
        // the same word.
        ASSERT_EQ(a.word, b.word);
        ASSERT_EQ(a.count, b.count) << a.word;
        ASSERT_EQ(a.prefixCount, b.prefixCount) << a.word;
        ASSERT_EQ(a.suffixCount, b.suffixCount) << a.word;
    }
}

std::string randomLetters(std::mt19937& random, std::size_t length)
{
    static constexpr char letters[] = "acgtACGT";
    // Both ends are included, so 0 to 7 reaches the eight letters and not the terminating null.
    // Mixed case makes the windows exercise case folding.
    std::uniform_int_distribution<int> pick(0, 7);
    std::string window(length, 'a');
    for (char& letter : window) letter = letters[pick(random)];
    return window;
}

// Splits at line ends and drops them: "a\nb\n" gives two lines, and empty text gives none.
std::vector<std::string> linesOf(const std::string& text)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(text.substr(start, end - start));
    // After the loop, start is just past the last line end, so it equals the size only if nothing
    // follows. EXPECT is used because ASSERT cannot appear in a function that returns a value.
    EXPECT_EQ(start, text.size()) << "the last line has no line end";
    return lines;
}

// The lines of a profile: 0.000000 for every word but the ones given.
std::vector<std::string> expectedLines(int k, const std::map<std::string, std::string>& values)
{
    std::vector<std::string> lines(wordCount(k), "0.000000");
    // A dictionary of its own supplies the line number of each word, as line i belongs to code i.
    // For k = 2, "ac" has code 1 and so sets the second line.
    KmerDictionary dictionary;
    buildDictionary(dictionary, k);
    // Words must be spelled as the dictionary stores them, in lower case, even when the window has
    // capitals.
    for (const auto& [word, value] : values)
        for (std::size_t code = 0; code < dictionary.size(); ++code)
            if (dictionary.nodeOfCode(code).word == word) lines[code] = value;
    return lines;
}

// Writes one profile of window into a new file and returns the file's bytes.
std::string profileText(ScratchDirectory& directory, int k, const std::string& window,
                        DistanceMeasure measure, KmerDictionary& dictionary, ProfileScratch& scratch)
{
    {
        std::filesystem::remove(directory / "freqOutgp");  // a profile file is always created new
        // The block destroys the file object before the bytes are read back. Counters are not
        // reset here, so the caller decides whether this window starts from zero.
        ProfileFile file(directory / "freqOutgp", ProfileFileMode::createNew);
        writeWindowProfile(k, window, static_cast<int>(window.size()), file, dictionary, measure, scratch);
    }
    return directory.read("freqOutgp");
}

TEST(WriteWindowProfile, LeavesTheSameCountersAndBytesAsTheWordByWordWalk)
{
    ScratchDirectory directory;
    std::mt19937 random{20240611};  // fixed seed: a failure replays exactly
    for (int k = 1; k <= longestKmerLength; ++k) {
        // Measure 1 stands for the plain values and 4 for those with the Markov model; the two use
        // different formulas.
        for (const DistanceMeasure measure : {1, 4}) {
            KmerDictionary fast, literal;
            buildDictionary(fast, k);
            buildDictionary(literal, k);
            // One scratch serves all six rounds, so leftovers from a longer window would show up
            // in the counters of a shorter one.
            ProfileScratch scratch(k);
            for (int round = 0; round < 6; ++round) {
                // Lengths from the shortest window (k letters) up to a few hundred;
                // the view is longer than windowLength, as a window cut from a genome is.
                const int windowLength =
                    round == 0 ? k : k + std::uniform_int_distribution<int>(1, 300)(random);
                // The three extra letters must not be counted; a writer that used the length of
                // the view instead of windowLength would produce different counters.
                const std::string window = randomLetters(random, static_cast<std::size_t>(windowLength + 3));
                // The drivers reset before every profile; every third round does not,
                // and the counts must pile up exactly as the walk piles them up.
                const bool reset = round % 3 != 2;
                SCOPED_TRACE(testing::Message() << "k=" << k << " measure=" << measure << " reset=" << reset
                                                << " windowLength=" << windowLength << " window=" << window);
                // Both dictionaries are reset together or not at all, otherwise their counters
                // could no longer be compared.
                if (reset) {
                    resetCounts(fast);
                    resetCounts(literal);
                }
                {
                    ProfileFile fastFile(directory / "fast", ProfileFileMode::createNew);
                    ProfileFile literalFile(directory / "literal", ProfileFileMode::createNew);
                    writeWindowProfile(k, window, windowLength, fastFile, fast, measure, scratch);
                    literalWindowProfile(k, window, windowLength, literalFile, literal, measure);
                }
                expectSameCounters(fast, literal);
                const std::string fastBytes = directory.read("fast");
                ASSERT_EQ(fastBytes.size() % 9, 0u);
                ASSERT_EQ(fastBytes, directory.read("literal"));
            }
        }
    }
}

// One window with the profile worked out by hand; words left out of values are expected as
// 0.000000, so a stray count fails the test too.
struct ExampleCase {
    std::string name;
    int k;
    std::string window;
    DistanceMeasure measure;
    std::map<std::string, std::string> values;  // the lines that are not 0.000000
};

void PrintTo(const ExampleCase& c, std::ostream* os)
{
    *os << "k " << c.k << ", measure " << c.measure.number() << ", window " << testing_support::quoted(c.window, 24);
}

class ProfileExample : public testing::TestWithParam<ExampleCase> {};

TEST_P(ProfileExample, WritesTheExpectedLines)
{
    const ExampleCase& c = GetParam();
    ScratchDirectory directory;
    KmerDictionary dictionary;
    buildDictionary(dictionary, c.k);
    ProfileScratch scratch(c.k);
    resetCounts(dictionary);
    EXPECT_EQ(linesOf(profileText(directory, c.k, c.window, c.measure, dictionary, scratch)),
              expectedLines(c.k, c.values));
}

// "acgt" has w = 3 words of two letters, each with c = 1. Plain: 2 * 1 / 3 = 0.666667. Markov: p =
// s = 2, so (1/2 + 1/2) / 3 = 0.333333. For "aac" with k = 1, p = s = 4: a gives (2/4 + 2/4) / 3 =
// 0.333333 and c gives (1/4 + 1/4) / 3 = 0.166667. Windows shorter than k still produce a full
// profile, all zeros.
INSTANTIATE_TEST_SUITE_P(
    Windows, ProfileExample,
    testing::Values(
        ExampleCase{"acgtPlain", 2, "acgt", 1, {{"ac", "0.666667"}, {"cg", "0.666667"}, {"gt", "0.666667"}}},
        ExampleCase{"acgtMarkov", 2, "acgt", 4, {{"ac", "0.333333"}, {"cg", "0.333333"}, {"gt", "0.333333"}}},
        ExampleCase{"acgtUpperCaseMarkov",
                    2,
                    "AcGT",
                    5,
                    {{"ac", "0.333333"}, {"cg", "0.333333"}, {"gt", "0.333333"}}},
        ExampleCase{"exactlyKLettersPlain", 3, "gat", 2, {{"gat", "2.000000"}}},
        ExampleCase{"exactlyKLettersMarkov", 3, "GAT", 6, {{"gat", "1.000000"}}},
        // k = 1: the empty prefix and suffix are shared by every word, p = s = 1 + w.
        ExampleCase{"singleLettersMarkov", 1, "aac", 4, {{"a", "0.333333"}, {"c", "0.166667"}}},
        ExampleCase{"shorterThanKPlain", 3, "ac", 3, {}}, ExampleCase{"shorterThanKMarkov", 3, "ac", 6, {}},
        ExampleCase{"emptyWindow", 2, "", 4, {}}),
    [](const testing::TestParamInfo<ExampleCase>& info) { return info.param.name; });

// Profiles in one file have no header or separator, so a reader finds the second one purely by
// counting lines: 16 for each when k = 2.
TEST(WriteWindowProfile, TwoProfilesFollowEachOtherDirectly)
{
    ScratchDirectory directory;
    KmerDictionary dictionary;
    buildDictionary(dictionary, 2);
    ProfileScratch scratch(2);
    {
        ProfileFile file(directory / "freqOther", ProfileFileMode::createNew);
        resetCounts(dictionary);
        writeWindowProfile(2, "acgt", 4, file, dictionary, 1, scratch);
        resetCounts(dictionary);
        writeWindowProfile(2, "ttt", 3, file, dictionary, 1, scratch);
    }
    const std::vector<std::string> lines = linesOf(directory.read("freqOther"));
    std::vector<std::string> expected =
        expectedLines(2, {{"ac", "0.666667"}, {"cg", "0.666667"}, {"gt", "0.666667"}});
    // "ttt" holds tt twice in two positions, so 2 * 2 / 2 = 2.000000. Nothing of "acgt" may
    // remain, because the counters were reset in between.
    const std::vector<std::string> second = expectedLines(2, {{"tt", "2.000000"}});
    expected.insert(expected.end(), second.begin(), second.end());
    EXPECT_EQ(lines, expected);
}

TEST(WriteWindowProfile, WithoutAResetTheSecondWindowAddsToTheFirst)
{
    ScratchDirectory directory;
    KmerDictionary dictionary;
    buildDictionary(dictionary, 2);
    ProfileScratch scratch(2);
    resetCounts(dictionary);
    // Called for its effect on the counters; the returned text is not needed.
    profileText(directory, 2, "acgt", 1, dictionary, scratch);
    // The count has doubled to 2 while the divisor still comes from the current window alone: 2 *
    // 2 / 3 = 1.333333.
    EXPECT_EQ(linesOf(profileText(directory, 2, "acgt", 1, dictionary, scratch)),
              expectedLines(2, {{"ac", "1.333333"}, {"cg", "1.333333"}, {"gt", "1.333333"}}));
    // Two bits per letter, a = 00 and c = 01, first letter in the higher bits.
    EXPECT_EQ(dictionary.nodeOfCode(0b0001).count, 2);  // ac
}

TEST(WriteWindowProfile, ReusesItsScratchForEveryWindow)
{
    ScratchDirectory directory;
    KmerDictionary dictionary;
    buildDictionary(dictionary, 4);
    ProfileScratch scratch(4);
    std::mt19937 random{3};
    ProfileFile file(directory / "freqOther", ProfileFileMode::createNew);
    // The first profile written sizes the text; the scratch belongs to the
    // profiles, which need no text in memory, so it is not sized before.
    resetCounts(dictionary);
    writeWindowProfile(4, randomLetters(random, 500), 500, file, dictionary, 1, scratch);
    // Taken after the first write, when the text has reached its working size. A later
    // reallocation would show as a changed address or capacity.
    const char* const text = scratch.text.data();
    const std::size_t capacity = scratch.text.capacity();
    // Alternates plain and Markov profiles, so switching the measure must not make the text grow
    // either.
    for (int round = 0; round < 20; ++round) {
        resetCounts(dictionary);
        writeWindowProfile(4, randomLetters(random, 500), 500, file, dictionary, round % 2 == 0 ? 1 : 4,
                           scratch);
    }
    EXPECT_EQ(scratch.text.data(), text);
    EXPECT_EQ(scratch.text.capacity(), capacity);
}

TEST(WriteProfileValues, WritesLinesLongerThanAProfileValuesWhole)
{
    // Counters far past any window's (as counters that were never reset could
    // grow): every line is longer than the nine bytes of a value below 10,
    // more than the room kept for one profile holds, and some values need the
    // slow exact form.
    ScratchDirectory directory;
    KmerDictionary dictionary;
    buildDictionary(dictionary, 4);
    std::string expected;
    char line[longestProfileLine];
    for (std::size_t code = 0; code < dictionary.size(); ++code) {
        KmerNode& node = dictionary.nodeOfCode(code);
        // 2000000000 still fits a 32-bit int, whose limit is 2147483647; the largest of the other
        // counts is 1000000 + 255 * 7919 = 3019345, for code 255.
        node.count = code % 16 == 0 ? 2000000000 : 1000000 + static_cast<int>(code) * 7919;
        // Cycles through 1, 2 and 3: never zero, as it is a divisor, and the threes give quotients
        // that do not end after six decimals.
        node.prefixCount = 1 + static_cast<int>(code % 3);
        node.suffixCount = 1;
        expected.append(line, formatProfileValue(profileValue(node.count, node.suffixCount, node.prefixCount, 1), line));
    }
    // Guards the test itself: if the expected text fitted into nine bytes per word plus one
    // longest line, running out of room would not be exercised.
    ASSERT_GT(expected.size(), dictionary.size() * 9 + longestProfileLine);
    // Starts empty, so the writer has to provide the room for its text itself.
    std::string text;
    {
        ProfileFile file(directory / "freqOutgp", ProfileFileMode::createNew);
        writeProfileValues(dictionary, 1, file, text);
    }
    EXPECT_EQ(directory.read("freqOutgp"), expected);
}

}  // namespace
}  // namespace tarnevo
