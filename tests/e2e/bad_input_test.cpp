// Bad input through the real binary, one row per case: the files in the working
// directory, the answers typed, and what must come of it. Every row must end
// within its time limit, by exit and never by a signal, with its status and its
// message, and must leave no profile file behind. The working directory always
// holds the result files of an earlier run; a run that could not start must
// leave them as they were, and a run that did start replaces them.
#include <fcntl.h>
#include <pwd.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "e2e/run_binary.hpp"
#include "support/scratch_directory.hpp"

namespace tarnevo {
namespace {

using testing_support::BinaryRun;
using testing_support::runBinary;
using testing_support::ScratchDirectory;

const std::filesystem::path binary = TARNEVO_BINARY;
constexpr std::chrono::seconds rowTimeLimit{20};
constexpr int genomeLength = 3000;

// The results of an earlier run with measure 4, which any run here may or may not replace.
const std::string oldFirstResult = "Absolute-first.txt";
const std::string oldRefinementResult = "Absolute-refinement.txt";
const std::vector<std::pair<std::string, std::string>> oldResults = {
    {oldFirstResult, "700\t350\t0.0123\n"},
    {oldRefinementResult, "200\t1100\t0.0456\n"},
};
const std::vector<std::string> bothOldResults = {oldFirstResult, oldRefinementResult};

// A small genome of uniformly drawn letters, 60 to a line; the same every time.
std::string smallGenome()
{
    std::uint32_t state = 20240917;
    std::string genome;
    for (int i = 0; i < genomeLength; ++i) {
        state = state * 1664525u + 1013904223u;
        genome += "acgt"[state >> 30];
        if (i % 60 == 59) genome += '\n';
    }
    return genome;
}

// Bytes of every value, NUL included; about one in 32 happens to be a base letter.
std::string binaryBytes()
{
    std::uint32_t state = 7;
    std::string bytes;
    for (int i = 0; i < 4096; ++i) {
        state = state * 1664525u + 1013904223u;
        bytes += static_cast<char>(state >> 24);
    }
    return bytes;
}

std::string joined(const std::vector<std::string>& answers)
{
    std::string text;
    for (const std::string& answer : answers) text += answer + '\n';
    return text;
}

// A first phase on genome.txt with measure 4, island calling once, no refinement.
struct FirstPhaseAnswers {
    std::string kmerLength = "2";
    std::string windowSize = "500";
    std::string sampleCount = "5";
    std::string windowStep = "500";
    std::string windowIncrement = "5000";
    std::string genome = "genome.txt";

    std::string text() const
    {
        return joined({"4", "1", kmerLength, windowSize, sampleCount, windowStep, windowIncrement, genome,
                       "0.05", "1", "N", "N"});
    }
};

// A refinement started from the phase menu on genome.txt and islands.txt.
struct RefinementAnswers {
    std::string kmerLength = "2";
    std::string windowSize = "200";
    std::string sampleCount = "5";
    std::string windowStep = "100";
    std::string genome = "genome.txt";
    std::string islands = "islands.txt";

    std::string text() const
    {
        return joined({"4", "2", kmerLength, windowSize, sampleCount, windowStep, genome, islands, "0.05"});
    }
};

enum class Stream { out, err };

struct BadInputCase {
    std::string name;
    std::vector<std::pair<std::string, std::string>> files;  // besides the old result files
    std::string answers;
    int status = 0;
    Stream stream = Stream::err;
    std::string text;               // must begin a line of that stream
    std::vector<std::string> kept;  // old result files still as they were; the others must be gone
    bool readOnlyDirectory = false;
};

// Test names say enough in failure reports; the bytes of the row would not.
void PrintTo(const BadInputCase& row, std::ostream* out)
{
    *out << row.name;
}

const std::pair<std::string, std::string> genomeFile = {"genome.txt", smallGenome()};
const std::pair<std::string, std::string> usableIslands = {"islands.txt", "1000\t1600\n"};

BadInputCase firstPhaseCase(std::string name, const FirstPhaseAnswers& answers, int status, Stream stream,
                            std::string text, std::vector<std::string> kept)
{
    return {.name = std::move(name),
            .files = {genomeFile},
            .answers = answers.text(),
            .status = status,
            .stream = stream,
            .text = std::move(text),
            .kept = std::move(kept)};
}

BadInputCase refinementCase(std::string name, std::vector<std::pair<std::string, std::string>> files,
                            const RefinementAnswers& answers, int status, Stream stream, std::string text,
                            std::vector<std::string> kept)
{
    files.push_back(genomeFile);
    return {.name = std::move(name),
            .files = std::move(files),
            .answers = answers.text(),
            .status = status,
            .stream = stream,
            .text = std::move(text),
            .kept = std::move(kept)};
}

const std::string numericalFailure =
    "Numerical Recipes run-time error...\nBad x in routine betai\n...now exiting to system...\n";
const std::string windowSizeStop = "Check the Window size [Sugg: Minimize it]";
const std::string unusableIslands = "The islands file islands.txt cannot be used";

// A genome with no letters, or fewer than the initial window: the first phase
// stops normally, after it has deleted the old first-phase result.
BadInputCase genomeTooShortCase(std::string name, std::string genome)
{
    return {.name = std::move(name),
            .files = {{"genome.txt", std::move(genome)}},
            .answers = FirstPhaseAnswers().text(),
            .status = 0,
            .stream = Stream::out,
            .text = windowSizeStop,
            .kept = {oldRefinementResult}};
}

// The usual answers with one value changed.
template <typename Answers>
Answers with(std::string Answers::*field, std::string value)
{
    Answers answers;
    answers.*field = std::move(value);
    return answers;
}

std::vector<BadInputCase> inputCases()
{
    using F = FirstPhaseAnswers;
    using R = RefinementAnswers;
    const std::vector<std::string> refinementKept = {oldRefinementResult};
    const std::vector<std::string> firstKept = {oldFirstResult};
    std::vector<BadInputCase> cases = {
        firstPhaseCase("missingGenome", with(&F::genome, "absent.txt"), 1, Stream::out,
                       "Cannot open sequence file", bothOldResults),
        refinementCase("missingGenomeInRefinement", {usableIslands}, with(&R::genome, "absent.txt"), 1,
                       Stream::out, "Cannot open sequence file", bothOldResults),
        genomeTooShortCase("emptyGenome", ""),
        genomeTooShortCase("genomeOfOnlyN", std::string(genomeLength, 'N') + "\n"),
        genomeTooShortCase("binaryGenome", binaryBytes()),

        firstPhaseCase("kmerLengthZero", with(&F::kmerLength, "0"), 1, Stream::err, "The size of k-tuples",
                       bothOldResults),
        firstPhaseCase("kmerLengthEight", with(&F::kmerLength, "8"), 1, Stream::err, "The size of k-tuples",
                       bothOldResults),
        refinementCase("kmerLengthZeroInRefinement", {usableIslands}, with(&R::kmerLength, "0"), 1,
                       Stream::err, "The size of k-tuples", bothOldResults),
        refinementCase("kmerLengthEightInRefinement", {usableIslands}, with(&R::kmerLength, "8"), 1,
                       Stream::err, "The size of k-tuples", bothOldResults),
        firstPhaseCase("windowBelowKmerLength", with(&F::windowSize, "1"), 1, Stream::err,
                       "The initial probing window size", bothOldResults),
        refinementCase("windowBelowKmerLengthInRefinement", {usableIslands}, with(&R::windowSize, "1"), 1,
                       Stream::err, "The fixed probing window size", bothOldResults),
        firstPhaseCase("stepZero", with(&F::windowStep, "0"), 1, Stream::err,
                       "The size of the overlapping probing window", bothOldResults),
        firstPhaseCase("stepNegative", with(&F::windowStep, "-250"), 1, Stream::err,
                       "The size of the overlapping probing window", bothOldResults),
        firstPhaseCase("incrementZero", with(&F::windowIncrement, "0"), 1, Stream::err,
                       "The increment of the probing window", bothOldResults),
        firstPhaseCase("incrementNegative", with(&F::windowIncrement, "-1"), 1, Stream::err,
                       "The increment of the probing window", bothOldResults),
        refinementCase("stepZeroInRefinement", {usableIslands}, with(&R::windowStep, "0"), 1, Stream::err,
                       "The size of the overlapping probing window", bothOldResults),
        refinementCase("stepNegativeInRefinement", {usableIslands}, with(&R::windowStep, "-100"), 1,
                       Stream::err, "The size of the overlapping probing window", bothOldResults),
        firstPhaseCase("sampleCountNegative", with(&F::sampleCount, "-3"), 1, Stream::err,
                       "The number of random samples", bothOldResults),
        refinementCase("sampleCountNegativeInRefinement", {usableIslands}, with(&R::sampleCount, "-3"), 1,
                       Stream::err, "The number of random samples", bothOldResults),

        // The genome must be longer than the initial window; a stop after the old result is deleted.
        firstPhaseCase("windowAsLargeAsGenome", with(&F::windowSize, std::to_string(genomeLength)), 0,
                       Stream::out, windowSizeStop, refinementKept),
        firstPhaseCase("windowLargerThanGenome", with(&F::windowSize, std::to_string(genomeLength + 1)), 0,
                       Stream::out, windowSizeStop, refinementKept),
        // Only the first size fits: a normal run.
        firstPhaseCase("incrementBeyondEverySize", with(&F::windowIncrement, "2147483647"), 0, Stream::out,
                       "500 window is running..", refinementKept),
        // Windows too large for a sample window beside them: the size is not scanned,
        // and the dialogue goes on to island calling.
        firstPhaseCase("windowTooLargeForSamples", with(&F::windowSize, "2000"), 0, Stream::err,
                       "Window size 2000", refinementKept),
        firstPhaseCase("windowOneBelowGenomeLength", with(&F::windowSize, std::to_string(genomeLength - 1)),
                       0, Stream::err, "Window size " + std::to_string(genomeLength - 1), refinementKept),
        // No island is longer than the window: nothing to scan, a normal end.
        refinementCase("refinementWindowLargerThanGenome", {usableIslands},
                       with(&R::windowSize, std::to_string(genomeLength + 1000)), 0, Stream::out,
                       "Refinement phase islands file Ab-refinement-Islands.txt is prepared", firstKept),
        refinementCase("backgroundTooShortForTheWindow", {{"islands.txt", "100\t2900\n"}}, R(), 1,
                       Stream::err, "The background outside the islands of islands.txt", bothOldResults),

        // The t-test needs at least two distances a group: the kit's failure, after the scan started.
        firstPhaseCase("sampleCountZero", with(&F::sampleCount, "0"), 1, Stream::err, numericalFailure,
                       refinementKept),
        firstPhaseCase("sampleCountOne", with(&F::sampleCount, "1"), 1, Stream::err, numericalFailure,
                       refinementKept),
        refinementCase("sampleCountZeroInRefinement", {usableIslands}, with(&R::sampleCount, "0"), 1,
                       Stream::err, numericalFailure, firstKept),
        refinementCase("sampleCountOneInRefinement", {usableIslands}, with(&R::sampleCount, "1"), 1,
                       Stream::err, numericalFailure, firstKept),

        refinementCase("islandsOddCount", {{"islands.txt", "100\t600\n900\n"}}, R(), 1, Stream::err,
                       unusableIslands, bothOldResults),
        refinementCase("islandsDescending", {{"islands.txt", "1500\t2000\n100\t600\n"}}, R(), 1, Stream::err,
                       unusableIslands, bothOldResults),
        refinementCase("islandsOverlapping", {{"islands.txt", "100\t900\n600\t1400\n"}}, R(), 1, Stream::err,
                       unusableIslands, bothOldResults),
        refinementCase("islandStartAfterItsEnd", {{"islands.txt", "900\t100\n"}}, R(), 1, Stream::err,
                       unusableIslands, bothOldResults),
        refinementCase("islandBeyondTheGenome", {{"islands.txt", "100\t600\n4000\t4500\n"}}, R(), 1,
                       Stream::err, unusableIslands, bothOldResults),
        refinementCase("islandBeforeTheGenome", {{"islands.txt", "-50\t600\n"}}, R(), 1, Stream::err,
                       unusableIslands, bothOldResults),
        refinementCase("islandsAsText", {{"islands.txt", "first island from 100 to 600\n"}}, R(), 1,
                       Stream::err, unusableIslands, bothOldResults),
        refinementCase("islandsWithTrailingText", {{"islands.txt", "100\t600\nend of list\n"}}, R(), 1,
                       Stream::err, unusableIslands, bothOldResults),
        // The last island may reach past the genome: it is clamped, and the run is normal.
        refinementCase("lastIslandEndsPastTheGenome", {{"islands.txt", "1000\t1600\n2500\t3600\n"}}, R(), 0,
                       Stream::out, "Refinement phase islands file Ab-refinement-Islands.txt is prepared",
                       firstKept),
        // A missing or empty islands file leaves nothing to scan; the phase ends normally.
        refinementCase("missingIslandsFile", {}, R(), 0, Stream::err,
                       "Unable to open islands.txt\nUnable to open islands.txt\n", firstKept),
        refinementCase("emptyIslandsFile", {{"islands.txt", ""}}, R(), 0, Stream::out,
                       "Refinement phase islands file Ab-refinement-Islands.txt is prepared", firstKept),
    };

    BadInputCase readOnly = firstPhaseCase("readOnlyDirectory", F(), 1, Stream::out,
                                           "Cannot open freqOutgp.txt file", bothOldResults);
    readOnly.readOnlyDirectory = true;
    cases.push_back(readOnly);
    BadInputCase readOnlyRefinement =
        refinementCase("readOnlyDirectoryInRefinement", {usableIslands}, R(), 1, Stream::out,
                       "Cannot open freqOutgp.txt file", bothOldResults);
    readOnlyRefinement.readOnlyDirectory = true;
    cases.push_back(readOnlyRefinement);
    return cases;
}

enum class Stage { beforeAnyScan, afterFirstPhase, afterRefinement };
using enum Stage;

// One prompt of a whole session, in the order the dialogue asks.
struct Prompt {
    std::string key;       // names the row
    std::string text;      // as the dialogue prints it
    std::string expected;  // what the answer must be: "a whole number", "a number", ...
    std::string answer;    // a good answer
    bool numeric = false;
    Stage stage = beforeAnyScan;  // which scans have run when the prompt is shown
};

const std::string wholeNumber = "a whole number";

std::vector<Prompt> menuPrompts(const std::string& phase)
{
    return {
        {"Measure", "Enter Your choice (1/2/3/4/5/6):- ", wholeNumber, "4", true, beforeAnyScan},
        {"Phase", "Enter Your choice (1/2) :- ", wholeNumber, phase, true, beforeAnyScan},
    };
}

// Both phases, the refinement right after the first.
std::vector<Prompt> firstPhaseSessionPrompts()
{
    std::vector<Prompt> prompts = menuPrompts("1");
    const std::vector<Prompt> rest = {
        {"KmerLength", "Enter the size of k-tuples:", wholeNumber, "2", true, beforeAnyScan},
        {"WindowSize", "Enter Initial Probing Window size:", wholeNumber, "500", true, beforeAnyScan},
        {"SampleCount", "Enter no. of Random Samples to be drawn:", wholeNumber, "5", true, beforeAnyScan},
        {"WindowStep", "Enter size of the overlapping probing window:", wholeNumber, "500", true,
         beforeAnyScan},
        {"WindowIncrement", "Enter Increment of the probing window:", wholeNumber, "5000", true,
         beforeAnyScan},
        {"GenomeFileName", "Enter Genome sequence filename (in plain format):", "a file name", "genome.txt",
         false, beforeAnyScan},
        {"CutOffPValue", "Cut off P-value:", "a number", "0.05", true, afterFirstPhase},
        {"OverlapWindowCount", "No. of overlapping windows:", wholeNumber, "1", true, afterFirstPhase},
        {"OtherValues", "Do you want to use other values?[Y/N]:", "Y or N", "N", false, afterFirstPhase},
        {"RefineNow", "Do you want to run refinement phase now?[Y/N]:", "Y or N", "Y", false,
         afterFirstPhase},
        {"FixedWindowSize", "Enter fixed Probing Window size:", wholeNumber, "200", true, afterFirstPhase},
        {"RefinementSampleCount", "Enter no. of Random Samples to be drawn:", wholeNumber, "5", true,
         afterFirstPhase},
        {"RefinementWindowStep", "Enter size of the overlapping probing window:", wholeNumber, "100", true,
         afterFirstPhase},
        {"RefinementCutOffPValue", "Cut off P-value:", "a number", "0.05", true, afterRefinement},
    };
    prompts.insert(prompts.end(), rest.begin(), rest.end());
    return prompts;
}

// The refinement alone, from the phase menu; the menus are covered above.
std::vector<Prompt> refinementSessionPrompts()
{
    std::vector<Prompt> prompts = menuPrompts("2");
    const std::vector<Prompt> rest = {
        {"KmerLength", "Enter the size of k-tuples:", wholeNumber, "2", true, beforeAnyScan},
        {"FixedWindowSize", "Enter fixed Probing Window size:", wholeNumber, "200", true, beforeAnyScan},
        {"SampleCount", "Enter no. of Random Samples to be drawn:", wholeNumber, "5", true, beforeAnyScan},
        {"WindowStep", "Enter size of the overlapping probing window:", wholeNumber, "100", true,
         beforeAnyScan},
        {"GenomeFileName", "Enter Genome sequence filename (in plain format):", "a file name", "genome.txt",
         false, beforeAnyScan},
        {"IslandsFileName", "Enter the first phase Islands filename:", "a file name", "islands.txt", false,
         beforeAnyScan},
        {"CutOffPValue", "Cut off P-value:", "a number", "0.05", true, afterRefinement},
    };
    prompts.insert(prompts.end(), rest.begin(), rest.end());
    return prompts;
}

// For every prompt: the input ends there, and (at a numeric prompt) letters
// are typed there. Either way the run ends with status 1 and one line saying
// what was expected; whatever ran before keeps its effect.
void addUnreadableAnswerCases(std::vector<BadInputCase>& cases, const std::string& session,
                              const std::vector<Prompt>& prompts, std::size_t firstPrompt,
                              const std::vector<std::pair<std::string, std::string>>& files)
{
    for (std::size_t i = firstPrompt; i < prompts.size(); ++i) {
        const Prompt& prompt = prompts[i];
        std::string before;
        for (std::size_t j = 0; j < i; ++j) before += prompts[j].answer + '\n';
        // The scans that ran before this prompt have replaced their old results.
        std::vector<std::string> kept;
        if (prompt.stage == beforeAnyScan) kept = bothOldResults;
        if (prompt.stage == afterFirstPhase) kept = {oldRefinementResult};
        if (prompt.stage == afterRefinement && session == "Refinement") kept = {oldFirstResult};
        const BadInputCase endOfInput = {
            .name = session + "EndOfInputAt" + prompt.key,
            .files = files,
            .answers = before,
            .status = 1,
            .stream = Stream::err,
            .text = "Expected " + prompt.expected + " for \"" + prompt.text + "\"",
            .kept = kept};
        cases.push_back(endOfInput);
        if (prompt.numeric) {
            BadInputCase letters = endOfInput;
            letters.name = session + "LettersAt" + prompt.key;
            letters.answers = before + "abc\n";
            cases.push_back(letters);
        }
    }
}

std::vector<BadInputCase> unreadableAnswerCases()
{
    std::vector<BadInputCase> cases;
    addUnreadableAnswerCases(cases, "FirstPhase", firstPhaseSessionPrompts(), 0, {genomeFile});
    addUnreadableAnswerCases(cases, "Refinement", refinementSessionPrompts(), 2, {genomeFile, usableIslands});
    return cases;
}

bool beginsALine(const std::string& text, const std::string& part)
{
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        if (at == 0 || text[at - 1] == '\n') return true;
    return false;
}

// Root ignores a directory's permission bits, so as root the binary runs as
// the unprivileged user "nobody", which does not.
testing_support::ChildSetup unprivilegedChild()
{
    testing_support::ChildSetup setup;
    if (geteuid() != 0) return setup;
    const passwd* nobody = getpwnam("nobody");
    if (nobody == nullptr) return setup;
    setup.changeUser = true;
    setup.userId = nobody->pw_uid;
    setup.groupId = nobody->pw_gid;
    return setup;
}

// Some file systems ignore the directory's permission bits: find out by
// trying, rather than asserting what the machine will not do.
bool directoryRefusesNewFiles(const std::filesystem::path& directory)
{
    if (geteuid() == 0) return getpwnam("nobody") != nullptr;  // checked for that user by the run itself
    const std::filesystem::path probe = directory / "probe";
    const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    if (fd < 0) return true;
    ::close(fd);
    std::filesystem::remove(probe);
    return false;
}

// A copy of the binary in a scratch folder of its own that every user may
// enter, for a run as another user: the build folder may lie in a checkout
// that only its owner can reach (a folder of mode 0700, as /root and every
// mkdtemp folder are). The scratch folders themselves are made by mkdtemp with
// mode 0700 and opened up here.
class ReachableBinary {
public:
    ReachableBinary()
    {
        std::filesystem::permissions(folder_.path(), std::filesystem::perms(0755));
        std::filesystem::copy_file(binary, path());
        std::filesystem::permissions(path(), std::filesystem::perms(0755));
    }
    std::filesystem::path path() const { return folder_ / "tarnevo"; }

private:
    ScratchDirectory folder_;
};

class BadInputTest : public ::testing::TestWithParam<BadInputCase> {};

TEST_P(BadInputTest, endsCleanlyWithItsMessageAndStatus)
{
    const BadInputCase& row = GetParam();
    const ScratchDirectory scratch;
    for (const auto& [name, content] : oldResults) scratch.write(name, content);
    for (const auto& [name, content] : row.files) scratch.write(name, content);
    if (row.readOnlyDirectory) {
        ASSERT_EQ(chmod(scratch.path().c_str(), 0555), 0);
        if (!directoryRefusesNewFiles(scratch.path()))
            GTEST_SKIP() << "this process may write into a directory of mode 0555 (a file system that "
                            "ignores the mode, or root without a user \"nobody\"), so the case cannot be made here";
    }

    const testing_support::ChildSetup setup =
        row.readOnlyDirectory ? unprivilegedChild() : testing_support::ChildSetup{};
    std::optional<ReachableBinary> copy;
    if (setup.changeUser) {
        copy.emplace();
        // The genome and the old results must be readable by that user as well.
        for (const auto& entry : std::filesystem::directory_iterator(scratch.path()))
            std::filesystem::permissions(entry.path(), std::filesystem::perms(0644));
    }
    const BinaryRun run =
        runBinary(copy ? copy->path() : binary, scratch.path(), row.answers, rowTimeLimit, setup);
    if (row.readOnlyDirectory) chmod(scratch.path().c_str(), 0755);  // so that the checks below may look

    const std::string transcript =
        "\n--- standard output ---\n" + run.out + "\n--- standard error ---\n" + run.err;
    ASSERT_FALSE(run.timedOut) << "the run did not end in time" << transcript;
    ASSERT_FALSE(run.signalled) << run.describe() << transcript;
    ASSERT_TRUE(run.exited) << run.describe() << transcript;
    EXPECT_EQ(run.exitStatus, row.status) << transcript;
    const std::string& stream = row.stream == Stream::out ? run.out : run.err;
    EXPECT_TRUE(beginsALine(stream, row.text))
        << "expected a line beginning with \"" << row.text << "\" on standard "
        << (row.stream == Stream::out ? "output" : "error") << transcript;

    EXPECT_FALSE(scratch.exists("freqOutgp")) << "a profile file was left behind" << transcript;
    EXPECT_FALSE(scratch.exists("freqOther")) << "a profile file was left behind" << transcript;
    for (const auto& [name, content] : oldResults) {
        const bool kept = std::find(row.kept.begin(), row.kept.end(), name) != row.kept.end();
        if (kept) {
            EXPECT_TRUE(scratch.exists(name) && scratch.read(name) == content)
                << name << " of the earlier run was deleted or changed" << transcript;
        } else {
            EXPECT_FALSE(scratch.exists(name) && scratch.read(name) == content)
                << name << " of the earlier run was left in place by a run that started" << transcript;
        }
    }
}

// A file name answered at a prompt is repeated in a message whole up to 256
// bytes and cut there with "..." beyond: a 5 MB answer makes no 5 MB line.
TEST(LongAnswers, AFileNameIsRepeatedAtMost256BytesLong)
{
    const std::string longName(5'000'000, 'x');
    const std::string cut = std::string(256, 'x') + "...";
    struct Case {
        std::string answers, line;
    };
    const std::vector<Case> cases = {
        {with(&FirstPhaseAnswers::genome, longName).text(), "The sequence file \"" + cut + "\" cannot be opened"},
        {with(&RefinementAnswers::islands, longName).text(), "Unable to open " + cut + "\n"},
        {with(&FirstPhaseAnswers::genome, std::string(256, 'y')).text(),
         "The sequence file \"" + std::string(256, 'y') + "\" cannot be opened"},
    };
    for (const Case& c : cases) {
        const ScratchDirectory scratch;
        scratch.write(genomeFile.first, genomeFile.second);
        const BinaryRun run = runBinary(binary, scratch.path(), c.answers, rowTimeLimit);
        ASSERT_TRUE(run.exited) << run.describe();
        EXPECT_NE(run.err.find(c.line), std::string::npos) << run.err.substr(0, 1000);
        std::istringstream lines(run.out + run.err);
        for (std::string line; std::getline(lines, line);) EXPECT_LT(line.size(), 400u) << line.substr(0, 100);
    }
}

std::string rowName(const ::testing::TestParamInfo<BadInputCase>& info)
{
    return info.param.name;
}

INSTANTIATE_TEST_SUITE_P(Inputs, BadInputTest, ::testing::ValuesIn(inputCases()), rowName);
INSTANTIATE_TEST_SUITE_P(UnreadableAnswers, BadInputTest, ::testing::ValuesIn(unreadableAnswerCases()),
                         rowName);

}  // namespace
}  // namespace tarnevo
