// Hostile and careless inputs of the command line through the real binary,
// one row per case: the files of the working folder, the command, and what
// must come of it. Every row must end within its time limit, by exit and
// never by a signal, with its status and a line holding its message on
// standard error. A usage error (status 2) must come before anything is read
// or written: no output folder appears.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <chrono>
#include <cstdio>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "e2e/run_binary.hpp"
#include "support/scratch_directory.hpp"

namespace tarnevo {
namespace {

using testing_support::BinaryRun;
using testing_support::ChildSetup;
using testing_support::runBinary;
using testing_support::ScratchDirectory;

// TARNEVO_BINARY is a macro that must be defined when this file is compiled; without it nothing
// here builds. This constant and the tables below are initialised from top to bottom, so one that
// uses another has to stand beneath it.
const std::filesystem::path binary = TARNEVO_BINARY;
// Granted anew to each call of runBinary, so the test with two runs has up to 60 seconds for each
// of them.
constexpr std::chrono::seconds timeLimit{60};

// One record of 12000 letters with a stretch of G and C in its middle, so
// that both phases find something; the same every time.
std::string genomeFasta()
{
    // A fixed start value and 32-bit unsigned arithmetic, which wraps by definition, give the same
    // letters on every platform. A random source would make runs differ from one another.
    std::uint32_t state = 20241225;
    std::string fasta = ">chr1 test\n";
    for (int i = 0; i < 12000; ++i) {
        state = state * 1664525u + 1013904223u;
        const bool stretch = i >= 5000 && i < 7000;
        // The top bits are taken because the low bits of such a generator repeat after a short
        // period. One bit gives 0 or 1, an index into "gc"; two bits give 0 to 3, an index into
        // "acgt". The shift and the table must change together, or the index runs past the
        // letters.
        const std::uint32_t draw = stretch ? state >> 31 : state >> 30;
        fasta += (stretch ? "gc" : "acgt")[draw];
        // 12000 is a multiple of 60, so the last of the 200 lines also ends in a newline. With the
        // 11 bytes of the header line the text is 12211 bytes long.
        if (i % 60 == 59) fasta += '\n';
    }
    return fasta;
}

// data as one bgzip block: a gzip member whose extra field "BC" holds the
// block's size less one. Empty data gives bgzip's end-of-file block.
std::string bgzipBlock(const std::string& data)
{
    // The zeroed structure leaves zlib's allocator fields null, which makes it use its default
    // allocator; deflateInit2 reads them.
    z_stream stream{};
    // Negative window bits ask for a raw deflate stream with no wrapper, since the gzip header and
    // trailer are put around it by hand below.
    EXPECT_EQ(deflateInit2(&stream, 6, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY), Z_OK);
    // With room for deflateBound bytes, the single Z_FINISH call below can finish the stream and
    // return Z_STREAM_END. A smaller buffer would need a loop.
    std::string deflated(deflateBound(&stream, static_cast<uLong>(data.size())), '\0');
    // zlib declares its input pointer as non-const by default but does not write through it, so
    // casting the const away leaves data unchanged.
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    stream.avail_in = static_cast<uInt>(data.size());
    stream.next_out = reinterpret_cast<Bytef*>(deflated.data());
    stream.avail_out = static_cast<uInt>(deflated.size());
    EXPECT_EQ(deflate(&stream, Z_FINISH), Z_STREAM_END);
    deflated.resize(stream.total_out);
    deflateEnd(&stream);
    // Puts out the lowest byte first whatever the byte order of the host: 258 in two bytes becomes
    // 2, then 1. Bits above the requested bytes are dropped without a sign, so the value must fit.
    const auto little = [](std::uint32_t value, int bytes) {
        std::string text;
        for (int i = 0; i < bytes; ++i) text += static_cast<char>((value >> (8 * i)) & 0xff);
        return text;
    };
    const std::uint32_t crc = crc32(0, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size()));
    // The length 16 is given because the literal holds zero bytes; without it the string would end
    // at the first of them.
    std::string block("\x1f\x8b\x08\x04\0\0\0\0\0\xff\x06\0BC\x02\0", 16);
    // The 18 counts the 16 bytes above and these two, the 8 the checksum and length that follow
    // the data. Empty data deflates to 2 bytes, so its block is 28 bytes long and 27 is stored.
    // The field has two bytes, so a whole block may not pass 65536 bytes.
    block += little(static_cast<std::uint32_t>(18 + deflated.size() + 8 - 1), 2);
    // Both trailer values describe the data before compression, not the deflated bytes.
    return block + deflated + little(crc, 4) + little(static_cast<std::uint32_t>(data.size()), 4);
}

// The genome in blocks of 4000 bytes, without the end-of-file block: a file
// cut exactly after a block.
std::string bgzipCutAfterABlock()
{
    const std::string fasta = genomeFasta();
    std::string blocks;
    // The 12211 bytes give four blocks, of 4000, 4000, 4000 and 211 bytes. The cuts fall in the
    // middle of sequence lines, so a reader has to join the blocks before it splits lines. Adding
    // bgzipBlock("") makes the file whole, as the row BgzipWhole does.
    for (std::size_t at = 0; at < fasta.size(); at += 4000) blocks += bgzipBlock(fasta.substr(at, 4000));
    return blocks;
}

// The eleven columns must keep the order in which summaryRow writes its cells; a column added here
// needs a cell there.
const std::string header =
    "genome\trecords\tletters\tgc_fraction\tfirst_islands\tfirst_island_bases\trefined_islands\t"
    "refined_island_bases\tseed\tseconds\treport\n";

// Letters and seconds are passed as text so that a row can hold what no number type could carry,
// such as 1e999. The last cell points to the report inside the genome's folder, which the test has
// to create as well.
std::string summaryRow(const std::string& genome, const std::string& letters, const std::string& seconds)
{
    return genome + "\t1\t" + letters + "\t0.5000\t1\t100\t1\t50\t7\t" + seconds + "\t" + genome + "/report.html\n";
}

// The rows name only the members they need; the others keep the defaults given here. Designated
// initialisers must follow the order of declaration, so moving a member breaks the rows that name
// it out of turn.
struct HostileCase {
    std::string name{};
    std::vector<std::string> arguments{};
    std::vector<std::pair<std::string, std::string>> files{};  // written into the working folder first
    // Runs after the files are written and may build on them; when left empty it is skipped.
    std::function<void(const ScratchDirectory&)> prepare{};     // anything else: pipes, links
    std::string input{};                                       // standard input
    int status = 0;
    std::string message{};  // a line of standard error holds it
    bool fullStandardOutput = false;  // standard output is /dev/full
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// HostileCase. Without it a failing row would be printed as a dump of its bytes.
void PrintTo(const HostileCase& row, std::ostream* out)
{
    *out << row.name;
}

// Nothing opens the writing end, so a program that simply opens the pipe for reading would block
// until the time limit. A failed assertion returns from this helper only; the caller carries on.
void fifo(const ScratchDirectory& scratch, const std::string& name)
{
    ASSERT_EQ(mkfifo((scratch / name).c_str(), 0644), 0);
}

const std::pair<std::string, std::string> genome = {"genome.fa", genomeFasta()};

// The options go between the command and the genome, which does exist, so a missing input cannot
// be what fails. Unless the options hold -o, no output folder is named, which is why the test also
// looks for tarnevo-results.
HostileCase usage(std::string name, std::vector<std::string> options, std::string message)
{
    std::vector<std::string> arguments = {"run"};
    arguments.insert(arguments.end(), options.begin(), options.end());
    arguments.push_back("genome.fa");
    return {.name = std::move(name), .arguments = arguments, .files = {genome}, .status = 2,
            .message = std::move(message)};
}

// The rows that break the scan result pass an empty island file; those that break the islands pass
// valid scan rows, so that the fault under test is the only one.
HostileCase report(std::string name, std::string firstResult, std::string firstIslands, std::string message)
{
    return {.name = std::move(name),
            .arguments = {"report", "--genome", "genome.txt", "-o", "out"},
            .files = {{"genome.txt", genomeFasta()},
                      {"Absolute-first.txt", std::move(firstResult)},
                      {"Ab-first-Islands.txt", std::move(firstIslands)}},
            .status = 1,
            .message = std::move(message)};
}

// Positions in the text are measured against the single record chr1 of 12000 letters, the bound
// the expected messages quote. The seed is fixed to keep the run repeatable.
HostileCase islands(std::string name, std::string text, std::string message)
{
    return {.name = std::move(name),
            .arguments = {"run", "--seed", "1", "--islands", "islands.txt", "-o", "out", "genome.fa"},
            .files = {genome, {"islands.txt", std::move(text)}},
            .status = 1,
            .message = std::move(message)};
}

// Tables may name the genomes a and b, as only their report files are created; a row for another
// genome needs its own entry here.
HostileCase summarize(std::string name, std::string table, std::string message, int status = 1)
{
    return {.name = std::move(name),
            .arguments = {"summarize", "in", "-o", "out"},
            // The genome folders the rows name are there: summarize leaves out the rows of deleted ones.
            .files = {{"in/summary.tsv", std::move(table)}, {"in/a/report.html", ""}, {"in/b/report.html", ""}},
            .status = status,
            .message = std::move(message)};
}

// Each name becomes part of a test name, so it must be unique and hold only letters, digits or
// underscores.
std::vector<HostileCase> hostileCases()
{
    // Two valid scan rows, one with its P-value in exponent form. A bad row appended to them is
    // the third line, hence the ":3:" expected by ReportPValueAboveOne.
    const std::string rows = "500\t250\t0.01\n1000\t5500\t1e-05\n";
    return {
        // Inputs that never end, and pipes where a file is needed.
        {.name = "DevZeroAsGenome", .arguments = {"run", "-o", "out", "/dev/zero"}, .status = 1,
         .message = "/dev/zero: a line is longer than 268435456 bytes, more than any sequence line holds"},
        {.name = "DevZeroAsReportGenome", .arguments = {"report", "--genome", "/dev/zero", "-o", "out"},
         .status = 1, .message = "The sequence file \"/dev/zero\" is a device; genomes are read from files and pipes."},
        {.name = "NamedPipeAsSummaryTable", .arguments = {"summarize", "in", "-o", "out"},
         .prepare = [](const ScratchDirectory& s) {
             // This row lists no files, so nothing has made the folder yet, and mkfifo does not
             // create parents.
             std::filesystem::create_directory(s / "in");
             fifo(s, "in/summary.tsv");
         },
         .status = 1, .message = "Cannot read in/summary.tsv: not a regular file"},
        {.name = "DevZeroAsSummaryTable", .arguments = {"summarize", "in", "-o", "out"},
         .prepare = [](const ScratchDirectory& s) {
             std::filesystem::create_directory(s / "in");
             // The link leads to a device that yields zero bytes without end and never a newline,
             // so reading it up to a line end would not finish.
             std::filesystem::create_symlink("/dev/zero", s / "in/summary.tsv");
         },
         .status = 1, .message = "Cannot read in/summary.tsv: not a regular file"},
        {.name = "NamedPipeAsScanResult", .arguments = {"report", "--genome", "genome.txt", "-o", "out"},
         .files = {{"genome.txt", genomeFasta()}},
         .prepare = [](const ScratchDirectory& s) { fifo(s, "Absolute-first.txt"); },
         .status = 1, .message = "Absolute-first.txt: not a regular file"},
        // Numbers.
        summarize("LettersSummedPast64Bits",
                  header + summaryRow("a", "9223372036854775807", "1.000") + summaryRow("b", "10", "1.000"),
                  "The genomes of the index hold more than 9223372036854775807 letters in all"),
        summarize("SecondsTooLargeForAnInteger", header + summaryRow("a", "1", "1e999"),
                  "in/summary.tsv:2: the seconds column holds \"1e999\"; expected a decimal number of 0 or more"),
        summarize("SummaryTableWithCrLf", "genome\trecords\tletters\r\n",
                  "in/summary.tsv:1: the line ends in CR LF (Windows line ends)"),
        summarize("SummaryTableWithByteOrderMark", "\xEF\xBB\xBF" + header,
                  "in/summary.tsv begins with a UTF-8 byte order mark"),
        summarize("SummaryLineOfAMegabyte", header + std::string(1 << 20, 'x') + "\n",
                  "in/summary.tsv:2: 1048576 bytes long; a line of at most 65536 bytes is expected"),
        usage("CutOffNan", {"-p", "nan"}, "tarnevo run: --cutoff: nan is not a number; a number from 0 to 1 is expected"),
        usage("RefineCutOffNan", {"--refine-cutoff", "nan"},
              "tarnevo run: --refine-cutoff: nan is not a number; a number from 0 to 1 is expected"),
        usage("FdrNan", {"--fdr", "nan"}, "tarnevo run: --fdr: nan is not a number; a number from 0 to 1 is expected"),
        {.name = "ReportGenomeMissing",
         .arguments = {"report", "--genome", "nope.txt", "-o", "out"}, .status = 1,
         .message = "tarnevo report: nope.txt: cannot be opened for reading: No such file or directory"},
        {.name = "ReportCutOffNan",
         .arguments = {"report", "--genome", "genome.txt", "--cutoff", "nan", "-o", "out"},
         .files = {{"genome.txt", genomeFasta()}}, .status = 2,
         .message = "tarnevo report: --cutoff: nan is not a number; a number from 0 to 1 is expected"},
        // Options.
        usage("EmptyOutputFolder", {"-o", ""}, "tarnevo run: --outdir \"\": must name a folder"),
        usage("EmptySeed", {"--seed", ""}, "tarnevo run: --seed: \"\" is not a whole number; a whole number from 0 to 4294967295 is expected"),
        usage("WindowPastTheFirstPhase", {"-w", "20001"},
              "tarnevo run: --window 20001: must be at most 20000, the largest window the first phase scans"),
        usage("LongWordsAndAHugeWindow", {"-k", "7", "-w", "100000"}, "tarnevo run: --window 100000: must be at most 20000"),
        {.name = "VersionToAFullDisk", .arguments = {"--version"}, .status = 1,
         .message = "tarnevo: cannot write standard output", .fullStandardOutput = true},
        {.name = "RunVersionToAFullDisk", .arguments = {"run", "--version"}, .status = 1,
         .message = "tarnevo: cannot write standard output", .fullStandardOutput = true},
        {.name = "HelpToAFullDisk", .arguments = {"--help"}, .status = 1,
         .message = "tarnevo: cannot write standard output", .fullStandardOutput = true},
        // --islands.
        islands("IslandsAtTheIntLimit", "2147483647\t2147483647\n",
                "islands.txt:1: not a start TAB end line of record chr1: start 2147483647 and end 2147483647 must be "
                "whole numbers from 0 to 12000, the start not after the end"),
        islands("IslandsFromTheNegativeIntLimit", "100\t6000\n-2147483648\t5\n",
                "islands.txt:2: not a start TAB end line of record chr1: start -2147483648"),
        islands("IslandsShorterThanTheRefinementWindow", "100\t600\n",
                "islands.txt: no island is longer than the refinement window of 5000 letters, so no window would "
                "be tested"),
        islands("IslandsWithCrLf", "100\t6000\r\n", "islands.txt:1: the line ends in CR LF"),
        // The report's readers.
        report("ReportPValueBelowZero", "500\t250\t-5\n", "",
               "Absolute-first.txt:1: the P-value \"-5\" is not a number from 0 to 1"),
        report("ReportPValueAboveOne", rows + "500\t750\t7\n", "",
               "Absolute-first.txt:3: the P-value \"7\" is not a number from 0 to 1"),
        report("ReportTrailingField", "500\t250\t0.01\tmore\n", "",
               "Absolute-first.txt:1: 4 fields; expected a scan result row"),
        report("ReportCentreOfAHugeNumber", "500\t1e300\t0.01\n", "",
               "Absolute-first.txt:1: the centre \"1e300\" is not a number from 0 to 2147483647"),
        report("ReportWindowSizeNotAnInteger", "500.5\t250\t0.01\n", "",
               "Absolute-first.txt:1: the window size \"500.5\" is not a whole number"),
        report("ReportReversedIsland", rows, "6000\t5000\n",
               "Ab-first-Islands.txt:1: the start 6000 lies after the end 5000"),
        report("ReportIslandOfOneNumber", rows, "5000\t6000\n7000\n", "Ab-first-Islands.txt:2: 1 field"),
        report("ReportIslandNotAnInteger", rows, "5000\t6000.5\n",
               "Ab-first-Islands.txt:1: the end \"6000.5\" is not a whole number"),
        report("ReportScanResultWithCrLf", "500\t250\t0.01\r\n", "", "Absolute-first.txt:1: the line ends in CR LF"),
        // bgzip cut exactly after a block.
        {.name = "BgzipCutAfterABlock", .arguments = {"run", "--seed", "1", "-o", "out", "cut.fa.gz"},
         .files = {{"cut.fa.gz", bgzipCutAfterABlock()}}, .status = 1,
         .message = "cut.fa.gz: the bgzip end-of-file marker is missing: the file was cut short after a block"},
        {.name = "BgzipCutAfterABlockThroughAPipe", .arguments = {"run", "--seed", "1", "-o", "out", "-"},
         .input = bgzipCutAfterABlock(), .status = 0,
         .message = "tarnevo: standard input: warning: the bgzip end-of-file marker is missing; the stream may "
                    "have been cut short after a block"},
        {.name = "BgzipCutAfterABlockThroughAPipeQuiet", .arguments = {"run", "-q", "--seed", "1", "-o", "out", "-"},
         .input = bgzipCutAfterABlock(), .status = 0,
         .message = "tarnevo: standard input: warning: the bgzip end-of-file marker is missing; the stream may "
                    "have been cut short after a block"},
        {.name = "BgzipWhole", .arguments = {"run", "--seed", "1", "-o", "out", "whole.fa.gz"},
         .files = {{"whole.fa.gz", bgzipCutAfterABlock() + bgzipBlock("")}}, .status = 0,
         .message = "tarnevo: whole: 1 record, 12000 letters"},
    };
}

// The part must lie within one line; a message broken over two lines does not count. Empty text
// gives false, even for an empty part.
bool holdsLineWith(const std::string& text, const std::string& part)
{
    std::size_t begin = 0;
    while (begin < text.size()) {
        // When no newline is left, find returns npos and min turns it into the text's size, so an
        // unfinished last line is searched too. For "ab\ncd" the lines end at 2 and 5; begin then
        // becomes 6 and the loop stops.
        const std::size_t end = std::min(text.find('\n', begin), text.size());
        if (text.substr(begin, end - begin).find(part) != std::string::npos) return true;
        begin = end + 1;
    }
    return false;
}

// Carries the parameter only. Its name differs from the HostileInput suite below because
// GoogleTest does not allow TEST and TEST_P in one suite.
class HostileInputTest : public ::testing::TestWithParam<HostileCase> {};

TEST_P(HostileInputTest, endsWithItsMessageAndStatus)
{
    const HostileCase& row = GetParam();
    const ScratchDirectory scratch;
    for (const auto& [name, content] : row.files) {
        // Names such as in/a/report.html need their folders first. For a plain name the parent is
        // the scratch folder itself, and an existing folder is no error.
        std::filesystem::create_directories((scratch / name).parent_path());
        scratch.write(name, content);
    }
    if (row.prepare) row.prepare(scratch);
    ChildSetup setup;
    setup.arguments = row.arguments;
    // Opening /dev/full succeeds, but each write to it fails as on a full disk. O_CLOEXEC keeps
    // this descriptor itself from staying open in a program started by exec. Rows without the flag
    // pass on -1.
    const int full = row.fullStandardOutput ? ::open("/dev/full", O_WRONLY | O_CLOEXEC) : -1;
    if (row.fullStandardOutput) {
        ASSERT_GE(full, 0) << "/dev/full cannot be opened";
    }
    setup.standardOutput = full;
    const BinaryRun run = runBinary(binary, scratch.path(), row.input, timeLimit, setup);
    // The descriptor belongs to the test and must stay open until the child has been started with
    // it.
    if (full >= 0) ::close(full);

    // Only the failure text is cut to 2000 bytes a stream; the checks below search all of standard
    // error.
    const std::string transcript = "\n--- standard output ---\n" + run.out.substr(0, 2000) +
                                   "\n--- standard error ---\n" + run.err.substr(0, 2000);
    // The order matters: an exit status means something only once the run has neither timed out
    // nor been ended by a signal, so these two stop the test before the status is compared.
    ASSERT_FALSE(run.timedOut) << "the run did not end in time" << transcript;
    ASSERT_TRUE(run.exited) << run.describe() << transcript;
    EXPECT_EQ(run.exitStatus, row.status) << transcript;
    EXPECT_TRUE(holdsLineWith(run.err, row.message))
        << "expected a line holding \"" << row.message << "\" on standard error" << transcript;
    // Both folders are checked because some of these rows name out and others leave the folder to
    // the default.
    if (row.status == 2) {
        EXPECT_FALSE(std::filesystem::exists(scratch / "out")) << "a usage error wrote its output folder";
        EXPECT_FALSE(std::filesystem::exists(scratch / "tarnevo-results")) << "a usage error wrote an output folder";
    }
    // A run that fails later may leave the folder out behind, but not an index page that would
    // make it look finished.
    if (row.status != 0) {
        EXPECT_FALSE(std::filesystem::exists(scratch / "out" / "index.html")) << transcript;
    }
}

// The last argument replaces GoogleTest's running numbers with the row's name, so one case can be
// picked by a filter ending in, say, /DevZeroAsGenome.
INSTANTIATE_TEST_SUITE_P(Cases, HostileInputTest, ::testing::ValuesIn(hostileCases()),
                         [](const auto& info) { return info.param.name; });

// summarize writes a table whose seconds are too large for any integer, and
// reads its own output back: numbers are written whole, never as stray bytes.
TEST(HostileInput, secondsOf1e300AreWrittenWholeAndReadBack)
{
    const ScratchDirectory scratch;
    std::filesystem::create_directory(scratch / "in");
    // 1e300 still fits a double, unlike the 1e999 of the refused row, so the table is valid
    // although no integer type holds the value.
    scratch.write("in/summary.tsv", header + summaryRow("a", "10", "1e300"));
    std::filesystem::create_directory(scratch / "in/a");
    // The report must exist, as summarize leaves out rows whose genome folder was deleted, and the
    // table would then lack the number looked for.
    scratch.write("in/a/report.html", "");
    ChildSetup setup;
    setup.arguments = {"summarize", "in", "-o", "out"};
    const BinaryRun first = runBinary(binary, scratch.path(), "", timeLimit, setup);
    // Stops here on failure, since all that follows reads what this run wrote.
    ASSERT_TRUE(first.exited && first.exitStatus == 0) << first.describe() << first.err;
    const std::string table = scratch.read("out/summary.tsv");
    EXPECT_EQ(table.find('\0'), std::string::npos);
    char whole[400];  // 1e300 with three decimals: 301 digits, the point and 000
    // The expected digits are computed, because the double nearest to 1e300 is not written as a 1
    // followed by zeros. The text takes 305 characters and the closing null, which fits the 400.
    std::snprintf(whole, sizeof whole, "%.3f", 1e300);
    // The tabs on both sides make sure that the whole cell matches, not part of a longer number.
    EXPECT_NE(table.find('\t' + std::string(whole) + '\t'), std::string::npos) << table;
    EXPECT_EQ(scratch.read("out/index.html").find('\0'), std::string::npos);
    setup.arguments = {"summarize", "out", "-o", "again"};
    const BinaryRun second = runBinary(binary, scratch.path(), "", timeLimit, setup);
    EXPECT_TRUE(second.exited && second.exitStatus == 0) << second.describe() << second.err;
    // The folders out and again lie side by side, so a relative path to a report is the same from
    // either, and the two tables can be compared byte for byte.
    EXPECT_EQ(scratch.read("again/summary.tsv"), table);  // the same reports and runs, seen from again/
}

}  // namespace
}  // namespace tarnevo
