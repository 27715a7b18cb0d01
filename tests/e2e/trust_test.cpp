// The files of the working folder under a hostile or careless user, through
// the real binary: links planted at the names the dialogue writes, a full disk
// (a file-size limit in the child), a leftover profile file, a second session
// in the same folder, named pipes and directories in the way, a genome through
// a pipe, and signals in the middle of a scan. Every run must end within its
// time limit with its message and status, and nothing outside the folder may
// change.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "dialogue/dialogue.hpp"
#include "dialogue/environment.hpp"
#include "dialogue/scan_operations.hpp"
#include "e2e/run_binary.hpp"
#include "support/scratch_directory.hpp"

namespace tarnevo {
namespace {

using testing_support::BinaryRun;
using testing_support::ChildSetup;
using testing_support::runBinary;
using testing_support::ScratchDirectory;

const std::filesystem::path binary = TARNEVO_BINARY;
constexpr std::chrono::seconds timeLimit{30};

// Letters drawn uniformly, 60 to a line; the same every time.
std::string uniformGenome(int length, std::uint32_t seed = 20240917)
{
    std::string genome;
    for (int i = 0; i < length; ++i) {
        seed = seed * 1664525u + 1013904223u;
        genome += "acgt"[seed >> 30];
        if (i % 60 == 59) genome += '\n';
    }
    return genome + '\n';
}

// Ten stretches of A and T, each followed by one of G and C: windows on the
// G and C stretches differ from their samples, so the scan has records to write.
std::string stripedGenome()
{
    std::uint32_t state = 1;
    std::string genome;
    for (int stripe = 0; stripe < 10; ++stripe)
        for (int i = 0; i < 2000; ++i) {
            state = state * 1664525u + 1013904223u;
            genome += (i < 1500 ? "at" : "gc")[state >> 31];
            if (genome.size() % 61 == 60) genome += '\n';
        }
    return genome + '\n';
}

std::string joined(const std::vector<std::string>& answers)
{
    std::string text;
    for (const std::string& answer : answers) text += answer + '\n';
    return text;
}

struct Session {
    std::string kmerLength = "2";
    std::string sampleCount = "5";
    std::string windowIncrement = "5000";
    std::string genome = "genome.txt";
    bool refineNow = true;

    // Measure 4, the first phase, island calling once, then the refinement or not.
    std::string answers() const
    {
        std::vector<std::string> words = {"4", "1", kmerLength, "500", sampleCount, "500", windowIncrement,
                                          genome, "0.05", "1", "N"};
        if (refineNow) {
            for (const char* word : {"Y", "200", "5", "100", "0.05"}) words.push_back(word);
        } else {
            words.push_back("N");
        }
        return joined(words);
    }
};

// The refinement alone, from the phase menu, on islands.txt.
const std::string refinementAnswers = joined({"4", "2", "2", "200", "5", "100", "genome.txt", "islands.txt", "0.05"});

std::string transcript(const BinaryRun& run)
{
    return "\n--- standard output ---\n" + run.out + "\n--- standard error ---\n" + run.err;
}

bool holdsLine(const std::string& text, const std::string& line)
{
    for (std::size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1))
        if ((at == 0 || text[at - 1] == '\n') &&
            (at + line.size() == text.size() || text[at + line.size()] == '\n'))
            return true;
    return false;
}

bool beginsALine(const std::string& text, const std::string& part)
{
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        if (at == 0 || text[at - 1] == '\n') return true;
    return false;
}

void expectEndedBy(const BinaryRun& run, int status)
{
    ASSERT_FALSE(run.timedOut) << "the run did not end in time" << transcript(run);
    ASSERT_TRUE(run.exited) << run.describe() << transcript(run);
    EXPECT_EQ(run.exitStatus, status) << transcript(run);
}

// No profile file and no temporary file of an islands file is left.
void expectNothingLeftOver(const ScratchDirectory& scratch, const std::string& transcriptText)
{
    for (const auto& entry : std::filesystem::directory_iterator(scratch.path())) {
        const std::string name = entry.path().filename().string();
        EXPECT_TRUE(name != "freqOutgp" && name != "freqOther" && name.find(".tmp-") == std::string::npos)
            << name << " was left behind" << transcriptText;
    }
}

// --- links -----------------------------------------------------------------

class PlantedLinkTest : public ::testing::TestWithParam<std::string> {};

TEST_P(PlantedLinkTest, theFileItPointsToIsLeftUnchanged)
{
    const std::string& name = GetParam();
    const ScratchDirectory scratch;
    const ScratchDirectory elsewhere;
    const std::string victimText = "a file of someone else's\n";
    elsewhere.write("victim.txt", victimText);
    scratch.write("genome.txt", uniformGenome(3000));
    std::filesystem::create_symlink(elsewhere / "victim.txt", scratch / name);

    const BinaryRun run = runBinary(binary, scratch.path(), Session().answers(), timeLimit);
    expectEndedBy(run, 0);
    EXPECT_TRUE(holdsLine(run.out, "Refinement phase islands file Ab-refinement-Islands.txt is prepared"))
        << transcript(run);
    EXPECT_EQ(elsewhere.read("victim.txt"), victimText) << "written through the link" << transcript(run);
    EXPECT_FALSE(std::filesystem::is_symlink(scratch / name)) << "the link is still there" << transcript(run);
    expectNothingLeftOver(scratch, transcript(run));
}

INSTANTIATE_TEST_SUITE_P(Names, PlantedLinkTest,
                         ::testing::Values("freqOutgp", "freqOther", "Absolute-first.txt", "Ab-first-Islands.txt",
                                           "Absolute-refinement.txt", "Ab-refinement-Islands.txt"),
                         [](const auto& info) {
                             std::string name = info.param;
                             for (char& c : name)
                                 if (c == '-' || c == '.') c = '_';
                             return name;
                         });

// --- a full disk -----------------------------------------------------------

struct FullDiskCase {
    std::string name;
    Session session;
    std::string genome;
    rlim_t limit;
    std::string file;  // the file whose write fails
};

void PrintTo(const FullDiskCase& row, std::ostream* out)
{
    *out << row.name;
}

class FullDiskTest : public ::testing::TestWithParam<FullDiskCase> {};

TEST_P(FullDiskTest, endsWithTheFileAndTheReasonAndNeverClaimsSuccess)
{
    const FullDiskCase& row = GetParam();
    const ScratchDirectory scratch;
    scratch.write("genome.txt", row.genome);
    ChildSetup setup;
    setup.fileSizeLimit = row.limit;
    const BinaryRun run = runBinary(binary, scratch.path(), row.session.answers(), timeLimit, setup);
    expectEndedBy(run, 1);
    EXPECT_TRUE(holdsLine(run.err, "Cannot write " + row.file + ": File too large")) << transcript(run);
    EXPECT_EQ(run.out.find("is prepared"), std::string::npos) << transcript(run);
    EXPECT_EQ(run.out.find("completed"), std::string::npos) << transcript(run);
    EXPECT_FALSE(scratch.exists("Absolute-first.txt")) << "a result file missing records was kept" << transcript(run);
    expectNothingLeftOver(scratch, transcript(run));
}

FullDiskCase fullDisk(std::string name, Session session, std::string genome, rlim_t limit, std::string file)
{
    return {std::move(name), std::move(session), std::move(genome), limit, std::move(file)};
}

INSTANTIATE_TEST_SUITE_P(
    Files, FullDiskTest,
    ::testing::Values(
        // 16 lines of k = 2 take 144 bytes.
        fullDisk("windowProfile", Session(), uniformGenome(3000), 100, "freqOutgp"),
        // 15 sample profiles take 2160 bytes.
        fullDisk("sampleProfiles", Session(), uniformGenome(3000), 1000, "freqOther"),
        // k = 1 and 15 samples take 540 bytes; the records of many window sizes pass 700. Five
        // pairs, not three: with three, samples of the striped genome's stretches now and then
        // give three equal differences, a t-test the kit cannot evaluate (a clock-seeded run
        // ended so about once in 150).
        fullDisk("scanResult", Session{.kmerLength = "1", .sampleCount = "5", .windowIncrement = "500"},
                 stripedGenome(), 700, "Absolute-first.txt")),
    [](const auto& info) { return info.param.name; });

// --- what an earlier run left ----------------------------------------------

// The session runs in-process, its sample generator seeded by a fixed clock
// rather than the time of day, so that the windows' P-values are the same on
// every run; several seeds, so that no one draw of samples decides.
TEST(LeftoverProfileFile, doesNotMixIntoTheScan)
{
    for (const std::uint32_t seed : {1u, 4242u, 20240917u}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        const ScratchDirectory scratch;
        scratch.write("genome.txt", uniformGenome(3000));
        // An interrupted run's samples, far from any profile of this genome: read
        // as the first window's samples they would make it significant beyond doubt.
        std::string leftover;
        for (int line = 0; line < 16 * 15; ++line) leftover += "1.900000\n";
        scratch.write("freqOther", leftover);

        Session session;
        session.refineNow = false;
        std::istringstream in(session.answers());
        std::ostringstream out, err;
        Console console{in, out, err};
        ScanOperations operations(Environment{console, [seed] { return seed; }, scratch.path()});
        EXPECT_EQ(runDialogue(console, operations), 0);
        const std::string transcriptText =
            "\n--- standard output ---\n" + out.str() + "\n--- standard error ---\n" + err.str();
        // Windows of one uniform genome differ from their samples by chance alone.
        std::istringstream records(scratch.read("Absolute-first.txt"));
        int windows = 0;
        for (double size, centre, p; records >> size >> centre >> p; ++windows)
            EXPECT_GT(p, 1e-4) << "window " << size << " at " << centre << transcriptText;
        EXPECT_GT(windows, 0) << transcriptText;
        expectNothingLeftOver(scratch, transcriptText);
    }
}

// --- a second session ------------------------------------------------------

TEST(SecondSession, endsAtOnceWhileAnotherHoldsTheFolder)
{
    const ScratchDirectory scratch;
    scratch.write("genome.txt", uniformGenome(3000));
    scratch.write("Absolute-first.txt", "700\t350\t0.0123\n");
    const int folder = ::open(scratch.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(folder, 0);
    ASSERT_EQ(::flock(folder, LOCK_EX | LOCK_NB), 0);  // this process is the first session

    const BinaryRun run = runBinary(binary, scratch.path(), Session().answers(), timeLimit);
    expectEndedBy(run, 1);
    EXPECT_TRUE(holdsLine(run.err, "another Tarnevo session is working in this folder")) << transcript(run);
    EXPECT_EQ(run.out, "") << "the second session went on" << transcript(run);
    EXPECT_EQ(scratch.read("Absolute-first.txt"), "700\t350\t0.0123\n");
    expectNothingLeftOver(scratch, transcript(run));

    ::close(folder);  // the first session ends: the folder is free again
    const BinaryRun later = runBinary(binary, scratch.path(), Session().answers(), timeLimit);
    expectEndedBy(later, 0);
}

// --- named pipes and directories in the way ---------------------------------

enum class Blocker { namedPipe, directory };

struct BlockedNameCase {
    std::string name;
    Blocker blocker;
    bool refinement;  // the refinement session, else the first phase
};

void PrintTo(const BlockedNameCase& row, std::ostream* out)
{
    *out << row.name;
}

class BlockedNameTest : public ::testing::TestWithParam<BlockedNameCase> {};

TEST_P(BlockedNameTest, isLeftAloneAndEndsTheRunWithoutHanging)
{
    const BlockedNameCase& row = GetParam();
    const ScratchDirectory scratch;
    scratch.write("genome.txt", uniformGenome(3000));
    if (row.name != "islands.txt") scratch.write("islands.txt", "1000\t1600\n");
    const std::string oldResult = row.refinement ? "Absolute-refinement.txt" : "Absolute-first.txt";
    if (row.name != oldResult) scratch.write(oldResult, "700\t350\t0.0123\n");
    const std::filesystem::path blocked = scratch / row.name;
    if (row.blocker == Blocker::namedPipe)
        ASSERT_EQ(mkfifo(blocked.c_str(), 0644), 0);
    else
        std::filesystem::create_directory(blocked);

    const BinaryRun run =
        runBinary(binary, scratch.path(), row.refinement ? refinementAnswers : Session().answers(), timeLimit);
    expectEndedBy(run, 1);
    const std::string kind = row.blocker == Blocker::namedPipe ? "a named pipe" : "a directory";
    if (row.name == "freqOutgp") {
        EXPECT_TRUE(beginsALine(run.out, "Cannot open freqOutgp.txt file")) << transcript(run);
    } else if (row.name == "islands.txt") {
        EXPECT_TRUE(holdsLine(run.err, "The islands file islands.txt cannot be used: it is not a regular file."))
            << transcript(run);
    } else {
        EXPECT_TRUE(holdsLine(run.err, row.name + " in the working folder is " + kind +
                                           ", not a file Tarnevo may replace; the phase does not start."))
            << transcript(run);
        // Nothing was deleted before the run ended.
        if (row.name != oldResult) {
            EXPECT_EQ(scratch.read(oldResult), "700\t350\t0.0123\n") << transcript(run);
        }
    }
    if (row.blocker == Blocker::namedPipe) {
        EXPECT_TRUE(std::filesystem::is_fifo(blocked)) << transcript(run);
    } else {
        EXPECT_TRUE(std::filesystem::is_directory(blocked) && std::filesystem::is_empty(blocked)) << transcript(run);
    }
    EXPECT_FALSE(std::filesystem::exists(scratch / "freqOther") && row.name != "freqOther") << transcript(run);
}

std::vector<BlockedNameCase> blockedNameCases()
{
    std::vector<BlockedNameCase> cases;
    for (const Blocker blocker : {Blocker::namedPipe, Blocker::directory}) {
        for (const char* name : {"freqOutgp", "freqOther", "Absolute-first.txt", "Ab-first-Islands.txt"})
            cases.push_back({name, blocker, false});
        for (const char* name : {"Absolute-refinement.txt", "Ab-refinement-Islands.txt", "islands.txt"})
            cases.push_back({name, blocker, true});
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Names, BlockedNameTest, ::testing::ValuesIn(blockedNameCases()), [](const auto& info) {
    std::string name = std::string(info.param.blocker == Blocker::namedPipe ? "pipe_" : "directory_") +
                       (info.param.refinement ? "refinement_" : "first_") + info.param.name;
    for (char& c : name)
        if (c == '-' || c == '.') c = '_';
    return name;
});

TEST(ProfileFileLinkedToADevice, isRemovedAndNotRead)
{
    const ScratchDirectory scratch;
    scratch.write("genome.txt", uniformGenome(3000));
    std::filesystem::create_symlink("/dev/zero", scratch / "freqOther");
    Session session;
    session.refineNow = false;
    const BinaryRun run = runBinary(binary, scratch.path(), session.answers(), timeLimit);
    expectEndedBy(run, 0);
    EXPECT_TRUE(holdsLine(run.out, "First phase islands file Ab-first-Islands.txt is prepared")) << transcript(run);
    expectNothingLeftOver(scratch, transcript(run));
}

// --- the genome --------------------------------------------------------------

TEST(GenomeThroughAPipe, isReadInOnePass)
{
    const ScratchDirectory scratch;
    int ends[2];
    ASSERT_EQ(pipe2(ends, O_CLOEXEC), 0);
    const std::string genome = uniformGenome(3000);  // fits the pipe's buffer: written before the run
    ASSERT_EQ(::write(ends[1], genome.data(), genome.size()), static_cast<ssize_t>(genome.size()));
    ::close(ends[1]);
    ChildSetup setup;
    setup.descriptor3 = ends[0];
    Session session;
    session.genome = "/dev/fd/3";
    session.refineNow = false;
    const BinaryRun run = runBinary(binary, scratch.path(), session.answers(), timeLimit, setup);
    ::close(ends[0]);
    expectEndedBy(run, 0);
    EXPECT_TRUE(holdsLine(run.out, "500 window is running..")) << "the genome was not read whole" << transcript(run);
    EXPECT_TRUE(holdsLine(run.out, "First phase islands file Ab-first-Islands.txt is prepared")) << transcript(run);
}

// Writes genome once into the named pipe at fifo, as soon as a reader opens it.
std::jthread writeOnceInto(const std::filesystem::path& fifo, const std::string& genome)
{
    return std::jthread([fifo, genome] {
        // Opening blocks until the run opens the pipe to read it; should it
        // never, the run's time limit ends it, and O_NONBLOCK lets this end.
        for (int tries = 0; tries < 3000; ++tries) {
            const int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0) {
                fcntl(fd, F_SETFL, 0);
                [[maybe_unused]] const ssize_t put = ::write(fd, genome.data(), genome.size());
                ::close(fd);
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    });
}

// The refinement right after the first phase scans the letters the first
// phase read: a named pipe gives them once, and opening it again would wait
// for a writer that never comes.
TEST(GenomeThroughANamedPipe, servesBothPhasesOfOneSession)
{
    const ScratchDirectory scratch;
    ASSERT_EQ(mkfifo((scratch / "genome.fifo").c_str(), 0644), 0);
    const std::jthread writer = writeOnceInto(scratch / "genome.fifo", stripedGenome());
    Session session;
    session.genome = "genome.fifo";
    const BinaryRun run = runBinary(binary, scratch.path(), session.answers(), timeLimit);
    expectEndedBy(run, 0);
    EXPECT_TRUE(beginsALine(run.out, "A window of 200 at position ")) << "the refinement scanned nothing"
                                                                       << transcript(run);
    EXPECT_TRUE(holdsLine(run.out, "Refinement phase islands file Ab-refinement-Islands.txt is prepared"))
        << transcript(run);
    EXPECT_FALSE(scratch.read("Absolute-refinement.txt").empty()) << transcript(run);
}

TEST(GenomeThroughANamedPipe, isReadInOnePass)
{
    const ScratchDirectory scratch;
    ASSERT_EQ(mkfifo((scratch / "genome.fifo").c_str(), 0644), 0);
    const std::jthread writer = writeOnceInto(scratch / "genome.fifo", uniformGenome(20000));
    Session session;
    session.genome = "genome.fifo";
    session.refineNow = false;
    const BinaryRun run = runBinary(binary, scratch.path(), session.answers(), timeLimit);
    expectEndedBy(run, 0);
    EXPECT_TRUE(holdsLine(run.out, "5500 window is running..")) << "the genome was not read whole" << transcript(run);
}

TEST(GenomeThatIsADirectory, endsWithOneClearLine)
{
    const ScratchDirectory scratch;
    std::filesystem::create_directory(scratch / "genome.txt");
    Session session;
    const BinaryRun run = runBinary(binary, scratch.path(), session.answers(), timeLimit);
    expectEndedBy(run, 1);
    EXPECT_TRUE(holdsLine(run.err, "The sequence file \"genome.txt\" cannot be opened for reading: Is a directory"))
        << transcript(run);
    EXPECT_EQ(run.out.find("Check the Window size"), std::string::npos) << transcript(run);
}

// --- signals -----------------------------------------------------------------

class SignalTest : public ::testing::TestWithParam<int> {};

TEST_P(SignalTest, removesTheProfileFilesAndEndsWithTheConventionalStatus)
{
    const int signal = GetParam();
    const ScratchDirectory scratch;
    scratch.write("genome.txt", uniformGenome(200000));
    ChildSetup setup;
    setup.signalAfter = "500 window is running..";  // the first window size: many thousands of windows to go
    setup.signal = signal;
    Session session;
    session.windowIncrement = "1";
    const std::string answers = joined({"4", "1", "2", "500", "5", "1", "1", "genome.txt", "0.05", "1", "N", "N"});
    const BinaryRun run = runBinary(binary, scratch.path(), answers, timeLimit, setup);
    expectEndedBy(run, 128 + signal);
    EXPECT_EQ(run.out.find("completed"), std::string::npos) << transcript(run);
    expectNothingLeftOver(scratch, transcript(run));
}

INSTANTIATE_TEST_SUITE_P(Signals, SignalTest, ::testing::Values(SIGINT, SIGTERM, SIGHUP),
                         [](const auto& info) { return std::string(sigabbrev_np(info.param)); });

// --- the command line --------------------------------------------------------

TEST(CommandLine, refusesADirectoryAsGenome)
{
    const ScratchDirectory scratch;
    std::filesystem::create_directory(scratch / "genome.fa");
    ChildSetup setup;
    setup.arguments = {"run", "--no-refine", "-q", "-o", "out", "genome.fa"};
    const BinaryRun run = runBinary(binary, scratch.path(), "", timeLimit, setup);
    expectEndedBy(run, 1);
    EXPECT_NE(run.err.find("genome.fa"), std::string::npos) << transcript(run);
}

TEST(CommandLine, readsTheGenomeFromStandardInputAndReplacesLinksAtItsOutputs)
{
    const ScratchDirectory scratch;
    const ScratchDirectory elsewhere;
    elsewhere.write("victim.txt", "kept\n");
    ChildSetup setup;
    setup.arguments = {"run", "--no-refine", "-q", "-w", "500", "-s", "500", "-i", "5000", "-b", "5",
                       "--seed", "7", "-o", "out", "-"};
    const std::string fasta = ">chr\n" + uniformGenome(3000);
    const BinaryRun first = runBinary(binary, scratch.path(), fasta, timeLimit, setup);
    expectEndedBy(first, 0);
    // Every file the run wrote becomes a link to the victim; a second run replaces them.
    std::vector<std::filesystem::path> outputs;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(scratch / "out"))
        if (entry.is_regular_file()) outputs.push_back(entry.path());
    ASSERT_FALSE(outputs.empty()) << transcript(first);
    for (const auto& output : outputs) {
        std::filesystem::remove(output);
        std::filesystem::create_symlink(elsewhere / "victim.txt", output);
    }
    const BinaryRun second = runBinary(binary, scratch.path(), fasta, timeLimit, setup);
    expectEndedBy(second, 0);
    EXPECT_EQ(elsewhere.read("victim.txt"), "kept\n") << transcript(second);
    for (const auto& output : outputs) EXPECT_FALSE(std::filesystem::is_symlink(output)) << output;
}

}  // namespace
}  // namespace tarnevo
