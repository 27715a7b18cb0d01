/*
 * Checks the reading of FASTA and FASTQ text into records, from files, pipes and standard input,
 * plain or compressed. A record keeps only its A, C, G and T letters, plus a compact table that
 * maps each base back to its place in the written sequence. Large generated texts are compared
 * with a plain letter-by-letter walk, which serves as an independent reference for that table. The
 * same content is then sent through several encodings and through descriptors that cannot seek.
 * The last part feeds in damaged or malformed input and expects one exact message for each case.
 */
#include "formats/sequence_file.hpp"

#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <htslib/bgzf.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "core/failure.hpp"
#include "support/gzip_text.hpp"
#include "support/scratch_directory.hpp"
#include "support/test_names.hpp"

namespace tarnevo {
namespace {

using testing_support::gzipped;
using testing_support::ScratchDirectory;
using namespace std::string_literals;

// ---------------------------------------------------------------------------
// Fixture helpers

// content written by htslib's BGZF writer: 64 KiB blocks, each its own gzip
// member, and the empty end-of-file block.
std::string bgzipped(const ScratchDirectory& scratch, const std::string& content)
{
    // A fixed name inside the caller's scratch directory; the file is removed again below, so the
    // directory holds only what the test itself puts there.
    const std::string path = (scratch / "bgzf.tmp").string();
    BGZF* file = bgzf_open(path.c_str(), "w");
    if (file == nullptr) throw std::runtime_error("bgzf_open failed");
    // bgzf_write returns the number of bytes taken or a negative value, so anything but the full
    // size is a failure. The result is kept instead of thrown at once, so that the file is closed
    // on this path too.
    const bool written =
        bgzf_write(file, content.data(), content.size()) == static_cast<ssize_t>(content.size());
    if (bgzf_close(file) != 0 || !written) throw std::runtime_error("bgzf writing failed");
    // Only after bgzf_close is the file complete: closing flushes the last block and adds the
    // end-of-file block.
    std::string bytes = scratch.read("bgzf.tmp");
    std::filesystem::remove(path);
    return bytes;
}

// The same content in each of the ways a genome file comes.
struct Encoding {
    // Becomes the suffix of the test's name, so it may hold only letters, digits and underscores.
    const char* name;
    // Returns the bytes to store for the given content; the directory is there for encoders that
    // need a temporary file.
    std::function<std::string(const ScratchDirectory&, const std::string&)> encode;
};

// GoogleTest finds this by argument-dependent lookup and prints the name in place of the raw bytes
// of the struct, so it must stay in the namespace of Encoding.
void PrintTo(const Encoding& encoding, std::ostream* os)
{
    *os << encoding.name;
}

// Each row must decode to exactly the same content, since one set of expectations serves them all.
const Encoding encodings[] = {
    {"plain", [](const ScratchDirectory&, const std::string& content) { return content; }},
    {"gzip", [](const ScratchDirectory&, const std::string& content) { return gzipped(content); }},
    {"gzipInThreeMembers",
     [](const ScratchDirectory&, const std::string& content) {
         // Integer division may leave a remainder, which the last piece takes: 10 characters split
         // into 3, 3 and 4. Gzip members placed end to end form one valid stream, so a reader that
         // stops after the first member loses two thirds of the text.
         const std::size_t third = content.size() / 3;
         return gzipped(content.substr(0, third)) + gzipped(content.substr(third, third)) +
                gzipped(content.substr(2 * third));
     }},
    {"bgzip",
     [](const ScratchDirectory& scratch, const std::string& content) { return bgzipped(scratch, content); }},
};

// A small deterministic generator, so that large fixtures need no files.
class Lcg {
public:
    // The same seed gives the same sequence of numbers in each run, so a failure can be
    // reproduced.
    explicit Lcg(std::uint64_t seed) : state_(seed) {}
    std::uint32_t next()
    {
        // Unsigned arithmetic wraps modulo 2^64, which is the modulus this generator relies on.
        state_ = state_ * 6364136223846793005ULL + 1442695040888963407ULL;
        // Keeps the upper 31 bits, because the low bits of a generator with a power-of-two modulus
        // repeat after short periods.
        return static_cast<std::uint32_t>(state_ >> 33);
    }
    // A number from 0 to bound - 1; bound must not be 0.
    std::uint32_t below(std::uint32_t bound) { return next() % bound; }

private:
    std::uint64_t state_;
};

// Sequence text of about `length` characters: bases in both cases, runs of N,
// single IUPAC codes and gaps, lines of 60 to 80 characters, now and then a
// blank inside a line and a Windows line end.
std::string generatedSequence(std::uint64_t seed, int length)
{
    Lcg random(seed);
    std::string text;
    int column = 0;
    // 60 plus 0 to 20, drawn once, so all lines of one text have the same width except the last.
    const int lineWidth = 60 + static_cast<int>(random.below(21));
    // Ends once enough letters are written. A run of N may overshoot: a run of 40 begun at length
    // - 1 ends 39 letters past it.
    for (int written = 0; written < length;) {
        // Out of 100 picks, 80 give a base in either case, 5 a run of 1 to 40 N, 7 a single code
        // or gap, 2 a blank and 6 an upper-case base.
        const std::uint32_t pick = random.below(100);
        std::string piece;
        if (pick < 80)
            piece = std::string(1, "ACGTacgt"[random.below(8)]);
        else if (pick < 85)
            piece = std::string(1 + random.below(40), random.below(2) ? 'N' : 'n');
        else if (pick < 92)
            piece = std::string(1, "RYKMSWBDHVX-*."[random.below(14)]);
        else if (pick < 94)
            piece = " ";
        else
            piece = std::string(1, "ACGT"[random.below(4)]);
        // Pieces are laid out letter by letter so that a run of N can cross a line end, the case
        // where the reader has to carry a skipped run over to the next line.
        for (const char c : piece) {
            text += c;
            // A blank takes up a column but is not a written letter, matching how naiveRecord
            // counts.
            if (c != ' ') ++written;
            if (++column == lineWidth) {
                text += random.below(10) == 0 ? "\r\n" : "\n";
                column = 0;
            }
        }
    }
    // If the last letter filled its line, this adds a blank line, which readers have to skip
    // anyway.
    return text + "\n";
}

// The plain reading of a record's sequence text: every base with its written
// position, one by one, without any compaction.
struct NaiveRecord {
    // The bases only, in the case they were written in.
    std::string letters;
    // For each entry of letters, its 0-based position among the written letters.
    std::vector<std::int64_t> positions;
    // Counts bases and skipped letters alike, but not blanks, tabs or line ends.
    std::int64_t writtenLength = 0;
};

NaiveRecord naiveRecord(const std::string& sequenceText)
{
    NaiveRecord record;
    for (const char c : sequenceText) {
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n') continue;
        if (std::string_view("ACGTacgt").find(c) != std::string_view::npos) {
            record.letters += c;
            // Recorded before the count below goes up, which makes positions 0-based: "NNAC" gives
            // positions 2 and 3 and a written length of 4.
            record.positions.push_back(record.writtenLength);
        }
        ++record.writtenLength;
    }
    return record;
}

void expectMatchesNaive(const SequenceRecord& record, const NaiveRecord& naive)
{
    // An assertion here leaves only this helper, not the calling test. It has to come first,
    // because the loops below index naive.positions by base number.
    ASSERT_EQ(record.letters, naive.letters) << record.name;
    EXPECT_EQ(record.writtenLength, naive.writtenLength) << record.name;
    // The end of an empty stretch is 0 even when the record starts with skipped letters.
    EXPECT_EQ(record.writtenEnd(0), 0);
    for (std::int64_t i = 0; i < record.baseCount(); ++i) {
        ASSERT_EQ(record.writtenPosition(i), naive.positions[i]) << record.name << " base " << i;
        // The end after i + 1 bases lies directly behind base i, so letters skipped after that
        // base stay outside.
        ASSERT_EQ(record.writtenEnd(i + 1), naive.positions[i] + 1) << record.name << " end " << i + 1;
    }
    // Back from written positions to bases: the bases written before each position.
    std::int64_t before = 0;
    // Runs through writtenLength itself, one past the last letter, where the answer must be the
    // number of all bases.
    for (std::int64_t written = 0; written <= naive.writtenLength; ++written) {
        // Checked before the count moves on, since a base does not count as lying before its own
        // position. For "NAC" the expected values at written positions 0 to 3 are 0, 0, 1 and 2.
        ASSERT_EQ(record.letterIndex(written), before) << record.name << " written " << written;
        if (before < static_cast<std::int64_t>(naive.positions.size()) && naive.positions[static_cast<std::size_t>(before)] == written)
            ++before;
    }
}

std::vector<std::string> namesOf(const SequenceFile& file)
{
    std::vector<std::string> names;
    for (const SequenceRecord& record : file.records) names.push_back(record.name);
    return names;
}

SequenceFile readText(const ScratchDirectory& scratch, const std::string& content,
                      const std::string& fileName = "genome.fa")
{
    // The file goes through the disk, so these tests cover opening and reading as well as parsing.
    // A file of the same name in the directory is replaced.
    scratch.write(fileName, content);
    return readSequenceFile(scratch / fileName);
}

// ---------------------------------------------------------------------------
// Titles, names, letters

TEST(SequenceFileTest, NameIsTheFirstWordOfTheTitleAndRecordsKeepFileOrder)
{
    const ScratchDirectory scratch;
    const SequenceFile file = readText(scratch,
                                       ">chr1 Escherichia coli K-12, complete genome\nACGT\n"
                                       ">plasmid_F\tfertility factor\nGGCC\n"
                                       ">  contig.3|x  padded\nAC\n"
                                       ">bare\nTT\n");
    // A blank or a tab ends the name, and blanks before it are passed over.
    EXPECT_THAT(namesOf(file), testing::ElementsAre("chr1", "plasmid_F", "contig.3|x", "bare"));
    EXPECT_EQ(file.records[0].title, "chr1 Escherichia coli K-12, complete genome");
    EXPECT_EQ(file.records[1].title, "plasmid_F\tfertility factor");
    // Unlike the name, the title is kept as written after the '>', with its leading and inner
    // blanks.
    EXPECT_EQ(file.records[2].title, "  contig.3|x  padded");
    EXPECT_EQ(file.records[3].title, "bare");
    EXPECT_EQ(file.records[1].letters, "GGCC");
}

TEST(SequenceFileTest, KeepsTheCaseOfEveryBaseAndSkipsEverythingElse)
{
    const ScratchDirectory scratch;
    const SequenceFile file = readText(scratch, ">r\nacgtNNACGTnrykmswbdhv-*.xACgt\n");
    ASSERT_EQ(file.records.size(), 1u);
    EXPECT_EQ(file.records[0].letters, "acgtACGTACgt");
    // The 12 bases plus 17 others: two N, eleven lower-case codes, three signs and the x. Letters
    // that are no bases are dropped from letters but still hold their place in the written length.
    EXPECT_EQ(file.records[0].writtenLength, 29);
}

TEST(SequenceFileTest, SequenceLinesJoinAcrossLineEndsBlankLinesAndWindowsLineEnds)
{
    const ScratchDirectory scratch;
    const SequenceFile file = readText(scratch, ">a desc\r\nAC\r\n\r\nG T\n\n>b\r\nTTTT");
    ASSERT_EQ(file.records.size(), 2u);
    // The carriage return of a Windows line end must not stay in the title.
    EXPECT_EQ(file.records[0].title, "a desc");
    EXPECT_EQ(file.records[0].letters, "ACGT");
    // Neither the blank inside "G T" nor the carriage returns count, so the length equals the
    // number of bases.
    EXPECT_EQ(file.records[0].writtenLength, 4);
    EXPECT_EQ(file.records[1].letters, "TTTT");  // the last line needs no line end
}

// ---------------------------------------------------------------------------
// Position mapping

TEST(SequenceFileTest, MapsBasesBackToTheirWrittenPositionsAcrossSkippedRuns)
{
    const ScratchDirectory scratch;
    // written: N N A C g t N N N N A - C | N N  (line ends and blanks not counted)
    // index:   0 1 2 3 4 5 6 7 8 9 10 11 12  13 14
    const SequenceFile file = readText(scratch, ">r\nNNACgt NNNN\nA-C\nNN\n");
    const SequenceRecord& record = file.records.at(0);
    EXPECT_EQ(record.letters, "ACgtAC");
    EXPECT_EQ(record.writtenLength, 15);

    // A base's written position is its index plus the letters skipped before it: 2 + 4 = 6 come
    // before base 4, giving 4 + 6 = 10, and the gap makes it 7 for base 5, giving 12.
    const std::vector<std::int64_t> positions = {2, 3, 4, 5, 10, 12};
    for (std::int64_t i = 0; i < record.baseCount(); ++i)
        EXPECT_EQ(record.writtenPosition(i), positions[i]) << i;
    // An index equal to the number of bases is allowed and gives 6 + 7 = 13; the two trailing N
    // are not added, as no base follows them.
    EXPECT_EQ(record.writtenPosition(6), 13);  // one past the last base

    EXPECT_EQ(record.writtenEnd(0), 0);
    EXPECT_EQ(record.writtenEnd(1), 3);
    // The end after four bases is 6, while base 4 itself starts at 10. An interval that ends at a
    // base must use writtenEnd, or it would take in the run of N between them.
    EXPECT_EQ(record.writtenEnd(4), 6);
    EXPECT_EQ(record.writtenEnd(5), 11);
    EXPECT_EQ(record.writtenEnd(6), 13);  // the trailing Ns are after the end

    // One entry per skipped run that a base follows: the leading NN, NNNN, '-'.
    EXPECT_THAT(record.skippedRunEnds,
                testing::ElementsAre(SkippedRunEnd{0, 2}, SkippedRunEnd{4, 6}, SkippedRunEnd{5, 7}));
}

TEST(SequenceFileTest, ASkippedRunThatEndsALineIsMappedBeforeTheBasesOfTheNext)
{
    const ScratchDirectory scratch;
    // written: A C G T N N N N | A C G T | N | a c g t
    const SequenceRecord record = readText(scratch, ">r\nACGT\nNNNN\nACGT\nN\nacgt\n").records.at(0);
    EXPECT_EQ(record.letters, "ACGTACGTacgt");
    EXPECT_EQ(record.writtenLength, 17);
    // The second number is a running total, not the length of the run: the single N makes it 4 + 1
    // = 5. A run noted too late, after the bases of the next line, would leave base 4 at position
    // 4 instead of 8.
    EXPECT_THAT(record.skippedRunEnds, testing::ElementsAre(SkippedRunEnd{4, 4}, SkippedRunEnd{8, 5}));
    EXPECT_EQ(record.writtenPosition(4), 8);
    EXPECT_EQ(record.writtenPosition(8), 13);
}

TEST(SequenceFileTest, RecordWithoutSkippedLettersMapsOntoItself)
{
    const ScratchDirectory scratch;
    const SequenceRecord record = readText(scratch, ">r\nACGTACGT\n").records.at(0);
    // With no entries in the table the mapping is the identity, at both ends of the record.
    EXPECT_TRUE(record.skippedRunEnds.empty());
    for (std::int64_t i = 0; i < 8; ++i) EXPECT_EQ(record.writtenPosition(i), i);
    EXPECT_EQ(record.writtenEnd(8), 8);
}

TEST(SequenceFileTest, PositionsOutsideTheRecordAreRefused)
{
    const ScratchDirectory scratch;
    // Four bases in five written letters, so indexes 0 to 4 are valid for both calls. The limit is
    // the number of bases: 5 is refused although the record is 5 letters long.
    const SequenceRecord record = readText(scratch, ">r\nNACGT\n").records.at(0);
    EXPECT_THROW((void)record.writtenPosition(-1), Failure);
    EXPECT_THROW((void)record.writtenPosition(5), Failure);
    EXPECT_THROW((void)record.writtenEnd(-1), Failure);
    EXPECT_THROW((void)record.writtenEnd(5), Failure);
}

TEST(SequenceFileTest, CompactMappingAgreesWithAPlainWalkOfLargeGeneratedRecords)
{
    const ScratchDirectory scratch;
    std::string content;
    std::vector<NaiveRecord> expected;
    for (std::uint64_t seed = 1; seed <= 3; ++seed) {
        // Lengths of about 30,000, 60,000 and 90,000 letters, each from its own seed, so the
        // records differ in content and line width.
        const std::string sequence = generatedSequence(seed, 30000 * static_cast<int>(seed));
        content += ">record" + std::to_string(seed) + " generated\n" + sequence;
        // The expectation is taken from the very text that goes into the file, so it holds
        // whatever the generator produces.
        expected.push_back(naiveRecord(sequence));
    }
    const SequenceFile file = readText(scratch, content);
    ASSERT_EQ(file.records.size(), expected.size());
    // Later records are checked as closely as the first, which would reveal table entries or
    // counts carried over from one record to the next.
    for (std::size_t r = 0; r < expected.size(); ++r) expectMatchesNaive(file.records[r], expected[r]);
}

// ---------------------------------------------------------------------------
// Compression: one reading whatever the file's encoding

class SequenceFileEncodingTest : public testing::TestWithParam<Encoding> {};

TEST_P(SequenceFileEncodingTest, ReadsTheSameRecordsAsFromPlainText)
{
    const ScratchDirectory scratch;
    // Over 64 KiB so that bgzip needs several blocks.
    const std::string big = generatedSequence(7, 150000);
    const std::string content = ">chr1 main\n" + big + ">p1\nnnACGTtt\n>p2 last\nRRRRGATTACA\n";
    // Plain text is stored under the .gz name as well, so the reader has to go by the content and
    // not by the ending.
    scratch.write("genome.fa.gz", GetParam().encode(scratch, content));

    const SequenceFile file = readSequenceFile(scratch / "genome.fa.gz");
    EXPECT_THAT(namesOf(file), testing::ElementsAre("chr1", "p1", "p2"));
    // The big record spans many reads and blocks, while the two short ones show that parsing goes
    // on correctly after it.
    expectMatchesNaive(file.records[0], naiveRecord(big));
    expectMatchesNaive(file.records[1], naiveRecord("nnACGTtt"));
    expectMatchesNaive(file.records[2], naiveRecord("RRRRGATTACA"));
}

INSTANTIATE_TEST_SUITE_P(Encodings, SequenceFileEncodingTest, testing::ValuesIn(encodings),
                         [](const testing::TestParamInfo<Encoding>& info) {
                             // GoogleTest accepts only letters, digits and underscores here, and
                             // each name must be unique.
                             return std::string(info.param.name);
                         });

// ---------------------------------------------------------------------------
// FASTQ

TEST(SequenceFileTest, ReadsFastqRecordsWhoseQualityMayStartWithTitleCharacters)
{
    const ScratchDirectory scratch;
    // A quality line may start with '@' or '+', so the first character cannot tell where a record
    // ends. Only the letter count can: read2 has 2 + 4 = 6 sequence letters, so "II" and "@+II"
    // together complete its quality.
    const SequenceFile file =
        readText(scratch,
                 "@read1 run=7\nACGTNacgt\n+\n@@@IIII!!\n"
                 "@read2\nGG\nTTNN\n+read2\nII\n@+II\n"  // sequence and quality over two lines
                 "\n"
                 "@read3\nCCCC\n+\n++++\n",
                 "reads.fq");
    EXPECT_THAT(namesOf(file), testing::ElementsAre("read1", "read2", "read3"));
    EXPECT_EQ(file.records[0].title, "read1 run=7");
    EXPECT_EQ(file.records[0].letters, "ACGTacgt");
    // The N at position 4 is skipped as in FASTA, which moves the fifth base to position 5.
    EXPECT_EQ(file.records[0].writtenPosition(4), 5);
    EXPECT_EQ(file.records[0].writtenLength, 9);
    EXPECT_EQ(file.records[1].letters, "GGTT");
    // Both N of the second line count, so the length is 6 although only four letters are bases.
    EXPECT_EQ(file.records[1].writtenLength, 6);
    EXPECT_EQ(file.records[2].letters, "CCCC");
}

TEST(SequenceFileTest, ReadsGzippedFastq)
{
    const ScratchDirectory scratch;
    // Two records, so that parsing must carry on past the first quality line inside the unpacked
    // stream.
    scratch.write("reads.fq.gz", gzipped("@r1\nACGT\n+\nIIII\n@r2\nTTGCA\n+\nIIIII\n"));
    const SequenceFile file = readSequenceFile(scratch / "reads.fq.gz");
    EXPECT_THAT(namesOf(file), testing::ElementsAre("r1", "r2"));
    EXPECT_EQ(file.records[1].letters, "TTGCA");
}

// ---------------------------------------------------------------------------
// Pipes and standard input: one pass, no seeking

// A pipe whose write end a thread fills with content, at most chunk bytes a
// write, and then closes.
class FilledPipe {
public:
    // The content is kept as a member because the thread reads it long after the constructor has
    // returned.
    explicit FilledPipe(std::string content, std::size_t chunk = 1 << 20) : content_(std::move(content))
    {
        int ends[2];
        if (::pipe(ends) != 0) throw std::runtime_error("pipe failed");
        readEnd_ = ends[0];
        // A pipe holds only a limited amount, so writing everything before reading starts would
        // block for good; hence the thread. The write end is captured by value, as the array ends
        // is gone once the constructor returns.
        writer_ = std::thread([this, chunk, writeEnd = ends[1]] {
            std::size_t done = 0;
            while (done < content_.size()) {
                // At most chunk bytes a write; with a chunk of 1 the reader can meet the data in
                // single bytes.
                const std::size_t size = std::min(chunk, content_.size() - done);
                const ssize_t wrote = ::write(writeEnd, content_.data() + done, size);
                // write may take fewer bytes than asked, so done grows by what was really written,
                // and an error ends the loop.
                if (wrote <= 0) break;
                done += static_cast<std::size_t>(wrote);
            }
            ::close(writeEnd);
        });
    }
    // The thread holds a pointer to this object and the descriptor must be closed exactly once, so
    // the object stays where it was made.
    FilledPipe(const FilledPipe&) = delete;
    FilledPipe& operator=(const FilledPipe&) = delete;
    ~FilledPipe()
    {
        ::close(readEnd_);  // a writer still blocked gets EPIPE and ends
        // Has to follow the close: joining first would wait forever for a writer blocked on a full
        // pipe that is no longer read.
        writer_.join();
    }
    // Still owned by the pipe, whose destructor closes it; callers only read from it.
    int readEnd() const { return readEnd_; }

private:
    std::string content_;
    // Set in the constructor once pipe has succeeded.
    int readEnd_ = -1;
    std::thread writer_;
};

// Large enough as plain text to need many reads, with a short second record that is reached only
// if the whole stream is consumed.
const std::string pipedGenome = ">chr1 piped\n" + generatedSequence(11, 200000) + ">chr2\nNNGGAA\n";

TEST(SequenceFilePipeTest, ReadsAGzipStreamFromAnOpenDescriptorAndLeavesItOpen)
{
    // A pipe cannot be rewound, so bytes looked at to tell gzip from plain text must still reach
    // the decoder.
    const FilledPipe pipe(gzipped(pipedGenome));
    const SequenceFile file = readSequenceFile(pipe.readEnd(), "the pipe");
    EXPECT_THAT(namesOf(file), testing::ElementsAre("chr1", "chr2"));
    EXPECT_EQ(file.records[1].letters, "GGAA");
    // fcntl with F_GETFD returns -1 for a closed descriptor, which makes it a test of whether the
    // number is still open.
    EXPECT_NE(::fcntl(pipe.readEnd(), F_GETFD), -1) << "the caller's descriptor was closed";
}

TEST(SequenceFilePipeTest, ReadsAGzipStreamThatTricklesInAByteAtATime)
{
    // A read may return less than asked without being at the end, so even the first two bytes that
    // mark a gzip stream can arrive separately. Taking a short read for the end would report a
    // truncated file.
    const FilledPipe pipe(gzipped(">t1\nACGTNNACGT\n>t2\nGGG\n"), 1);
    const SequenceFile file = readSequenceFile(pipe.readEnd(), "the pipe");
    EXPECT_THAT(namesOf(file), testing::ElementsAre("t1", "t2"));
    expectMatchesNaive(file.records[0], naiveRecord("ACGTNNACGT"));
}

TEST(SequenceFilePipeTest, ReadsThroughADevFdPath)
{
    const FilledPipe pipe(pipedGenome);
    // The path names the same pipe as the descriptor, so looking into it once and opening it again
    // from the start would lose the first bytes.
    const SequenceFile file = readSequenceFile("/dev/fd/" + std::to_string(pipe.readEnd()));
    EXPECT_THAT(namesOf(file), testing::ElementsAre("chr1", "chr2"));
    expectMatchesNaive(file.records[1], naiveRecord("NNGGAA"));
}

TEST(SequenceFilePipeTest, DashReadsStandardInput)
{
    const FilledPipe pipe(gzipped(pipedGenome));
    // Standard input belongs to the whole test process, so a copy is kept to put back afterwards.
    const int savedInput = ::dup(STDIN_FILENO);
    ASSERT_GE(savedInput, 0);
    ASSERT_EQ(::dup2(pipe.readEnd(), STDIN_FILENO), STDIN_FILENO);
    // Declared outside the try block because the checks run only after standard input has been
    // restored.
    SequenceFile file;
    std::string failure;
    try {
        file = readSequenceFile("-");
    } catch (const Failure& error) {
        // The message is stored instead of being reported here, so that the restoring below runs
        // in this case too.
        failure = error.what();
    }
    ::dup2(savedInput, STDIN_FILENO);
    ::close(savedInput);
    // Empty means that no Failure was thrown; otherwise the comparison prints the message.
    EXPECT_EQ(failure, "");
    EXPECT_THAT(namesOf(file), testing::ElementsAre("chr1", "chr2"));
}

TEST(SequenceFilePipeTest, ProblemsOnADescriptorNameItsDisplayName)
{
    // Two problems could be told apart only by name here, as there is no path: the given display
    // name takes its place in the message.
    const FilledPipe pipe(">chr1\nNNNN\n");
    try {
        (void)readSequenceFile(pipe.readEnd(), "standard input");
        FAIL() << "no Failure";
    } catch (const Failure& error) {
        EXPECT_STREQ(error.what(), "standard input: record \"chr1\" has no A, C, G or T");
    }
}

// ---------------------------------------------------------------------------
// Bad input: one line naming the file and what is wrong

const std::string longFasta = ">chr1\n" + generatedSequence(3, 120000) + ">chr2\nACGT\n";

std::string withByteFlipped(std::string bytes, std::size_t at)
{
    // The mask is not zero, so the byte is certain to change, and at() throws if the position lies
    // outside the data.
    bytes.at(at) = static_cast<char>(bytes.at(at) ^ 0x5a);
    return bytes;
}

struct BadInput {
    // Used as the test's name, so it has to be unique and hold only letters and digits.
    const char* label;
    // Can differ from the file that prepare writes: PathThroughAFile writes plain.fa and asks for
    // plain.fa/child.fa.
    std::string fileName;  // as passed to the reader, in the scratch directory
    std::function<void(const ScratchDirectory&)> prepare;  // leaves the bad file there
    // Compared as a whole, so a changed word in the reader's text needs the same change here.
    std::string message;                                   // after "<path>": ": ..." or ":LINE: ..."
};

void PrintTo(const BadInput& row, std::ostream* os)
{
    *os << row.fileName << " -> " << testing_support::quoted(row.message);
}

std::function<void(const ScratchDirectory&)> writes(const std::string& name, std::string bytes)
{
    // Name and bytes are captured by copy, because the returned function runs long after the
    // arguments are gone.
    return [name, bytes](const ScratchDirectory& scratch) { scratch.write(name, bytes); };
}

// A stored (uncompressed) gzip member whose first "ACGT" became "AC\0T": it
// inflates without complaint, and only its checksum, 400 kB later, shows the
// damage.
std::string storedGzipWithNulInside()
{
    std::string bytes = gzipped(">chr1\nGGGGACGTGGGG\n" + std::string(400000, 'G') + "\n", 0);
    bytes.at(bytes.find("ACGT") + 2) = '\0';
    return bytes;
}

// A gzip member without its trailer whose text is `size` bytes of complete
// lines, so that the cut can fall right after the last line a read returns.
std::string gzipWithoutTrailerOfSize(std::size_t size)
{
    // The title takes 6 bytes and the last line end 1, so a size of 65536 leaves 65529 letters A.
    const std::string title = ">chr1\n";
    const std::string bytes = gzipped(title + std::string(size - title.size() - 1, 'A') + "\n");
    // The last 8 bytes of a gzip member are its checksum and its length, 4 bytes each. Without
    // them all the text still unpacks, so only a reader that insists on the end of the stream
    // notices the loss.
    return bytes.substr(0, bytes.size() - 8);
}

// A message carries a line number where a particular line is wrong, and none where the file, the
// stream or a whole record is. Rows with a zero byte use the s suffix, since a plain literal would
// end at that byte. GzipOfBinary shows that one layer is unpacked: the inner stream's first byte,
// 0x1f, is reported as text.
std::vector<BadInput> badInputs()
{
    // Shared by the rows that cut or damage it. Taking off 4 bytes removes only the length field,
    // while the byte 6 from the end lies inside the checksum, so the text itself stays intact in
    // both rows.
    const std::string gz = gzipped(longFasta);
    return {
        {"MissingFile", "missing.fa", [](const ScratchDirectory&) {},
         ": cannot open the file: No such file or directory"},
        {"PathThroughAFile", "plain.fa/child.fa", writes("plain.fa", ">a\nACGT\n"),
         ": cannot open the file: Not a directory"},
        {"Directory", "genome.fa",
         [](const ScratchDirectory& scratch) { std::filesystem::create_directory(scratch / "genome.fa"); },
         ": is a directory, not a FASTA or FASTQ file"},
        {"EmptyFile", "genome.fa", writes("genome.fa", ""), ": the file is empty"},
        {"EmptyGzip", "genome.fa.gz", writes("genome.fa.gz", gzipped("")), ": the file is empty"},
        {"OnlyBlankLines", "genome.fa", writes("genome.fa", "\n  \n\t\r\n"),
         ": the file holds only blank lines"},
        {"NulInSequence", "genome.fa", writes("genome.fa", ">chr1\nACGT\nAC\0GT\n"s),
         ":3: not a FASTA or FASTQ file: the line holds the byte 0x00"},
        {"NulInTitle", "genome.fa", writes("genome.fa", ">chr\0\nACGT\n"s),
         ":1: not a FASTA or FASTQ file: the line holds the byte 0x00"},
        {"HighByteInSequence", "genome.fa", writes("genome.fa", ">chr1\nAC\xc3\xa9GT\n"),
         ":2: not a FASTA or FASTQ file: the line holds the byte 0xc3"},
        {"BinaryFile", "genome.fa", writes("genome.fa", "\x89PNG\r\n\x1a\n\0\0\0\rIHDR"s),
         ":1: not a FASTA or FASTQ file: the line holds the byte 0x89"},
        {"GzipOfBinary", "genome.fa.gz", writes("genome.fa.gz", gzipped(gzipped(">a\nACGT\n"))),
         ":1: not a FASTA or FASTQ file: the line holds the byte 0x1f"},
        {"OneLetter", "genome.fa", writes("genome.fa", "A"),
         ":1: not a FASTA or FASTQ file: the line comes before the first title (a line starting with '>' or '@')"},
        {"SequenceBeforeTitle", "genome.fa", writes("genome.fa", "\nACGT\n>chr1\nACGT\n"),
         ":2: not a FASTA or FASTQ file: the line comes before the first title (a line starting with '>' or '@')"},
        {"GzipCutInHalf", "genome.fa.gz", writes("genome.fa.gz", gz.substr(0, gz.size() / 2)),
         ": the gzip stream is truncated or corrupt"},
        {"GzipWithoutItsTrailer", "genome.fa.gz", writes("genome.fa.gz", gz.substr(0, gz.size() - 4)),
         ": the gzip stream is truncated or corrupt"},
        {"GzipWithoutTrailerOf64KiB", "genome.fa.gz",
         writes("genome.fa.gz", gzipWithoutTrailerOfSize(1 << 16)),
         ": the gzip stream is truncated or corrupt"},
        {"GzipWithoutTrailerOf128KiB", "genome.fa.gz",
         writes("genome.fa.gz", gzipWithoutTrailerOfSize(1 << 17)),
         ": the gzip stream is truncated or corrupt"},
        {"GzipWithoutTrailerOf256KiB", "genome.fa.gz",
         writes("genome.fa.gz", gzipWithoutTrailerOfSize(1 << 18)),
         ": the gzip stream is truncated or corrupt"},
        {"GzipFollowedByOtherBytes", "genome.fa.gz",
         writes("genome.fa.gz", gzipped(">a\nACGT\n") + ">b\nACGT\n"),
         ": the gzip stream is truncated or corrupt"},
        {"GzipHeaderOnly", "genome.fa.gz", writes("genome.fa.gz", gz.substr(0, 5)),
         ": the gzip stream is truncated or corrupt"},
        {"GzipCorrupt", "genome.fa.gz", writes("genome.fa.gz", withByteFlipped(gz, gz.size() / 3)),
         ": the gzip stream is truncated or corrupt"},
        {"GzipWrongChecksum", "genome.fa.gz", writes("genome.fa.gz", withByteFlipped(gz, gz.size() - 6)),
         ": the gzip stream is truncated or corrupt"},
        {"GzipDamageSeenBeforeItsChecksum", "genome.fa.gz", writes("genome.fa.gz", storedGzipWithNulInside()),
         ": the gzip stream is truncated or corrupt"},
        {"BgzipCutInABlock", "genome.fa.gz",
         [](const ScratchDirectory& scratch) {
             // The blocks before the cut are complete gzip members, so the reader gets good text
             // first and must still refuse the file. The empty end-of-file block is cut off as
             // well.
             const std::string bgz = bgzipped(scratch, longFasta);
             scratch.write("genome.fa.gz", bgz.substr(0, bgz.size() * 2 / 3));
         },
         ": the gzip stream is truncated or corrupt"},
        {"DuplicateName", "genome.fa", writes("genome.fa", ">chr1\nAC\n>chr2\nGT\n>chr1 again\nAA\n"),
         ": record \"chr1\" appears twice (records 1 and 3)"},
        {"RecordOfOnlyN", "genome.fa", writes("genome.fa", ">chr1\nACGT\n>gap\nNNNN\nNN\n>chr3\nA\n"),
         ": record \"gap\" has no A, C, G or T"},
        {"RecordWithNoSequence", "genome.fa", writes("genome.fa", ">chr1\n>chr2\nACGT\n"),
         ": record \"chr1\" has no A, C, G or T"},
        {"LastRecordEmpty", "genome.fa", writes("genome.fa", ">chr1\nACGT\n>chr2\n"),
         ": record \"chr2\" has no A, C, G or T"},
        {"TitleWithoutName", "genome.fa", writes("genome.fa", ">chr1\nACGT\n>  \t\nACGT\n"),
         ":3: the title has no name"},
        {"FastqQualityShortAtEnd", "reads.fq", writes("reads.fq", "@r1\nACGT\n+\nIII\n"),
         ": FASTQ record \"r1\" has 4 sequence letters but 3 quality letters"},
        {"FastqQualityShortBeforeNextRecord", "reads.fq",
         writes("reads.fq", "@r1\nACGT\n+\nIII\n@r2\nACGT\n+\nIIII\n"),
         ": FASTQ record \"r1\" has 4 sequence letters but 3 quality letters"},
        {"FastqQualityLong", "reads.fq", writes("reads.fq", "@r1\nACGT\n+\nIIIII\n"),
         ": FASTQ record \"r1\" has 4 sequence letters but 5 quality letters"},
        {"FastqWithoutPlusLine", "reads.fq", writes("reads.fq", "@r1\nACGT\n@r2\nACGT\n+\nIIII\n"),
         ": FASTQ record \"r1\" has no quality line (a line starting with '+')"},
        {"FastqEndsBeforePlusLine", "reads.fq", writes("reads.fq", "@r1\nACGT\n+\nIIII\n@r2\nACGT\n"),
         ": FASTQ record \"r2\" has no quality line (a line starting with '+')"},
        {"FastqTextAfterQuality", "reads.fq", writes("reads.fq", "@r1\nACGT\n+\nIIII\nACGT\n"),
         ":5: the line should be a FASTQ title (starting with '@')"},
        {"FastqRecordOfOnlyN", "reads.fq", writes("reads.fq", "@r1\nNNNN\n+\nIIII\n"),
         ": record \"r1\" has no A, C, G or T"},
    };
}

class SequenceFileBadInputTest : public testing::TestWithParam<BadInput> {};

// The value of each parameter is a whole scenario: its file is prepared in a fresh directory, read
// once, and the resulting Failure compared.
TEST_P(SequenceFileBadInputTest, FailsWithOneLineNamingTheFile)
{
    const ScratchDirectory scratch;
    const BadInput& bad = GetParam();
    bad.prepare(scratch);
    // Built as the reader receives it, so the expected message starts with the same path, whatever
    // the scratch directory is called.
    const std::filesystem::path path = scratch / bad.fileName;
    try {
        (void)readSequenceFile(path);
        FAIL() << "no Failure for " << bad.label;
    } catch (const Failure& failure) {
        // Full equality, not a search for a part: a second line, a repeated path or extra detail
        // would fail the test.
        EXPECT_EQ(failure.what(), path.string() + bad.message);
        // Bad input of each kind must give the same status, whether it shows on opening, unpacking
        // or parsing.
        EXPECT_EQ(failure.status(), runFailedStatus);
    }
}

// badInputs reads longFasta, which is defined earlier in this file and is therefore initialised
// before anything that follows it here.
INSTANTIATE_TEST_SUITE_P(BadInputs, SequenceFileBadInputTest, testing::ValuesIn(badInputs()),
                         [](const testing::TestParamInfo<BadInput>& info) {
                             return std::string(info.param.label);
                         });

}  // namespace
}  // namespace tarnevo
