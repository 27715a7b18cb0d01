// Whole sessions through the real binary on the bundled sample genome, as a
// researcher would run them with piped answers. The clock seeds the sample
// windows, so the significant windows change from run to run; what is checked
// here is what every run must satisfy whatever the seed: the transcript, the
// geometry and format of every result line, well-formed islands files, the
// planted islands found, no profile file left behind and exit status 0.
#include <gtest/gtest.h>

#include <charconv>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "e2e/run_binary.hpp"
#include "support/scratch_directory.hpp"

namespace tarnevo {
namespace {

using testing_support::BinaryRun;
using testing_support::runBinary;
using testing_support::ScratchDirectory;

const std::filesystem::path sourceDirectory = TARNEVO_SOURCE_DIR;
const std::filesystem::path binary = TARNEVO_BINARY;
constexpr std::chrono::seconds sessionTimeLimit{60};
constexpr int largestFirstPhaseWindow = 20000;

std::string readFile(const std::filesystem::path& file)
{
    std::ifstream stream(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
}

std::vector<std::string> lines(const std::string& text)
{
    std::vector<std::string> result;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);) result.push_back(line);
    return result;
}

std::vector<std::string> words(const std::string& text)
{
    std::vector<std::string> result;
    std::istringstream stream(text);
    for (std::string word; stream >> word;) result.push_back(word);
    return result;
}

std::vector<std::string_view> fields(std::string_view line)
{
    std::vector<std::string_view> result;
    for (std::size_t from = 0;;) {
        const std::size_t tab = line.find('\t', from);
        result.push_back(line.substr(from, tab - from));
        if (tab == std::string_view::npos) return result;
        from = tab + 1;
    }
}

// The whole field must be the number; nothing before or after it.
template <typename Number>
bool parseWhole(std::string_view text, Number& value)
{
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size() && !text.empty();
}

int countBases(const std::string& genome)
{
    int bases = 0;
    for (const char c : genome)
        bases += std::string_view("ACGTacgt").find(c) != std::string_view::npos ? 1 : 0;
    return bases;
}

// A window centre as the program writes it: a whole number plainly, a half with .5.
std::string centreText(long long start, int size)
{
    if (size % 2 == 0) return std::to_string(start + size / 2);
    return std::to_string(start + size / 2) + ".5";
}

struct Interval {
    long long start = 0;
    long long end = 0;
};

// Lines of two integers separated by a TAB; anything else fails the test.
std::vector<Interval> readIntervals(const std::string& text, const std::string& what)
{
    std::vector<Interval> intervals;
    if (!text.empty()) {
        EXPECT_EQ(text.back(), '\n') << what << " does not end with a line end";
    }
    for (const std::string& line : lines(text)) {
        const auto parts = fields(line);
        Interval interval;
        if (parts.size() != 2 || !parseWhole(parts[0], interval.start) ||
            !parseWhole(parts[1], interval.end)) {
            ADD_FAILURE() << what << ": malformed line \"" << line << "\"";
            continue;
        }
        intervals.push_back(interval);
    }
    return intervals;
}

// One probing window as the result file names it: its size and its centre's text.
struct ProbingWindow {
    int size = 0;
    std::string centre;
};

// Every probing window of the first phase, in scan order: sizes from windowSize
// up by windowIncrement while at most 20000 and below L, and for each size the
// starts 0, step, 2·step, ... below L - size.
std::vector<ProbingWindow> firstPhaseWindows(int windowSize, int windowStep, int windowIncrement,
                                             int genomeLength)
{
    std::vector<ProbingWindow> windows;
    for (int size = windowSize; size <= largestFirstPhaseWindow && size < genomeLength;
         size += windowIncrement)
        for (long long start = 0; start < genomeLength - size; start += windowStep)
            windows.push_back({size, std::to_string(start + size / 2)});
    return windows;
}

// Every refinement window, in scan order: inside each first-phase island s..e,
// the starts s, s + step, ... below e - W.
std::vector<ProbingWindow> refinementWindows(const std::vector<Interval>& islands, int windowSize,
                                             int windowStep)
{
    std::vector<ProbingWindow> windows;
    for (const Interval& island : islands)
        for (long long start = island.start; start < island.end - windowSize; start += windowStep)
            windows.push_back({windowSize, centreText(start, windowSize)});
    return windows;
}

// Every line is size TAB centre TAB P-value with P at most 0.1, and the lines
// name windows of the scan in the order they were scanned: a subsequence of windows.
void expectResultFileOf(const std::string& text, const std::vector<ProbingWindow>& windows,
                        const std::string& what)
{
    if (!text.empty()) {
        EXPECT_EQ(text.back(), '\n') << what << " does not end with a line end";
    }
    std::size_t next = 0;  // the first window that may still come
    for (const std::string& line : lines(text)) {
        const auto parts = fields(line);
        int size = 0;
        double pValue = -1;
        if (parts.size() != 3 || !parseWhole(parts[0], size) || !parseWhole(parts[2], pValue)) {
            ADD_FAILURE() << what << ": malformed line \"" << line << "\"";
            continue;
        }
        EXPECT_GE(pValue, 0.0) << what << ": " << line;
        EXPECT_LE(pValue, 0.1) << what << ": " << line;
        const std::size_t from = next;
        while (next < windows.size() && !(windows[next].size == size && windows[next].centre == parts[1]))
            ++next;
        if (next == windows.size()) {
            ADD_FAILURE() << what << ": \"" << line
                          << "\" is not a window of the scan, or comes out of scan order";
            next = from;
            continue;
        }
        ++next;
    }
}

// Ascending, disjoint, inside the genome; a start of 0 is written as 1.
void expectWellFormedIslands(const std::vector<Interval>& islands, int genomeLength, const std::string& what)
{
    for (std::size_t i = 0; i < islands.size(); ++i) {
        const Interval& island = islands[i];
        EXPECT_GE(island.start, 1) << what << " island " << i + 1;
        EXPECT_LE(island.start, island.end) << what << " island " << i + 1;
        EXPECT_LT(island.end, genomeLength) << what << " island " << i + 1;
        if (i > 0) {
            EXPECT_GT(island.start, islands[i - 1].end) << what << " island " << i + 1;
        }
    }
}

// A planted island covers start .. end-1; an island line is the closed interval start..end.
void expectPlantedIslandsFound(const std::vector<Interval>& planted, const std::vector<Interval>& islands,
                               const std::string& what)
{
    for (const Interval& plant : planted) {
        bool found = false;
        for (const Interval& island : islands)
            found = found || (island.start < plant.end && island.end >= plant.start);
        EXPECT_TRUE(found) << what << " has no island over the planted island " << plant.start << " to "
                           << plant.end;
    }
}

struct CutOffPass {
    std::string cutOffPValue;
    int overlapWindowCount = 0;
};

struct Session {
    std::string name;
    int measure = 0;
    int kmerLength = 0;
    int windowSize = 0;
    int sampleCount = 0;
    int windowStep = 0;
    int windowIncrement = 0;
    std::vector<CutOffPass> cutOffPasses;  // all but the last answered Y to "other values"
    bool refine = false;
    int refinementWindowSize = 0;
    int refinementSampleCount = 0;
    int refinementWindowStep = 0;
    std::string refinementCutOffPValue;
    std::string answersFile;    // a committed answer file that must hold these answers; empty: none
    std::string oldResultLine;  // left in an old first-phase result file beforehand; empty: none

    std::string answers() const
    {
        std::ostringstream out;
        out << measure << "\n1\n"
            << kmerLength << '\n'
            << windowSize << '\n'
            << sampleCount << '\n'
            << windowStep << '\n'
            << windowIncrement << "\nsample-genome.txt\n";
        for (std::size_t i = 0; i < cutOffPasses.size(); ++i)
            out << cutOffPasses[i].cutOffPValue << '\n'
                << cutOffPasses[i].overlapWindowCount << '\n'
                << (i + 1 < cutOffPasses.size() ? "Y\n" : "N\n");
        if (!refine) return out.str() + "N\n";
        out << "Y\n"
            << refinementWindowSize << '\n'
            << refinementSampleCount << '\n'
            << refinementWindowStep << '\n'
            << refinementCutOffPValue << '\n';
        return out.str();
    }
};

void PrintTo(const Session& session, std::ostream* out)
{
    *out << session.name;
}

struct FileNames {
    std::string firstResult, firstIslands, refinementResult, refinementIslands;
};

FileNames fileNamesOf(int measure)
{
    switch (measure) {
        case 1:
        case 4:
            return {"Absolute-first.txt", "Ab-first-Islands.txt", "Absolute-refinement.txt",
                    "Ab-refinement-Islands.txt"};
        case 2:
        case 5:
            return {"Euclidean-first.txt", "Eu-first-Islands.txt", "Euclidean-refinement.txt",
                    "Eu-refinement-Islands.txt"};
        default:
            return {"KL-first.txt", "KL-first-Islands.txt", "KL-refinement.txt", "KL-refinement-Islands.txt"};
    }
}

// Standard output of the whole session, spelled out from the dialogue's own
// texts (on a pipe, clearing the screen writes nothing). Only the refinement's
// progress lines depend on the run: one per window inside the first-phase islands.
std::string expectedTranscript(const Session& session, int genomeLength,
                               const std::vector<Interval>& firstIslands)
{
    const FileNames names = fileNamesOf(session.measure);
    const std::string cutOffHeading =
        "Please enter the parameters for detecting Islands above a cut off P-value:\n";
    std::string out =
        "Tarnevo: for detecting Genomic Islands\n"
        "\n"
        "Which distance measure do you want to use:\n"
        "1. Absolute distance (Without markov model):\n"
        "2. Euclidean distance (Without markov model):\n"
        "3. Kullback-Leibler divergence (Without markov model):\n"
        "4. Absolute distance (With markov model):\n"
        "5. Euclidean distance (With markov model):\n"
        "6. Kullback-Leibler divergence (With markov model):\n"
        "\n"
        "Enter Your choice (1/2/3/4/5/6):- \n"
        "\n"
        "\n"
        "1. Island-I (first phase)\n"
        "\n"
        "2. Island-II (refinement phase)\n"
        "\n"
        "Enter Your choice (1/2) :- \n"
        "Please enter the parameters for Island-I\n"
        "Enter the size of k-tuples:\n"
        "Enter Initial Probing Window size:\n"
        "Enter no. of Random Samples to be drawn:\n"
        "Enter size of the overlapping probing window:\n"
        "Enter Increment of the probing window:\n"
        "Enter Genome sequence filename (in plain format):\n";
    if (!session.oldResultLine.empty()) out += names.firstResult + " is deleted\n";
    for (int size = session.windowSize; size <= largestFirstPhaseWindow && size < genomeLength;
         size += session.windowIncrement)
        out += std::to_string(size) + " window is running..\n";
    out += "First phase of Tarnevo completed\n" + cutOffHeading;
    for (std::size_t i = 0; i < session.cutOffPasses.size(); ++i)
        out += "Cut off P-value:\nNo. of overlapping windows:\nDo you want to use other values?[Y/N]:\n";
    out += "First phase islands file " + names.firstIslands + " is prepared\n";
    out += "Do you want to run refinement phase now?[Y/N]:\n";
    if (!session.refine) return out;

    out +=
        "Please enter the parameters for Island-II\n"
        "Enter fixed Probing Window size:\n"
        "Enter no. of Random Samples to be drawn:\n"
        "Enter size of the overlapping probing window:\n";
    for (const ProbingWindow& window :
         refinementWindows(firstIslands, session.refinementWindowSize, session.refinementWindowStep))
        out +=
            "A window of " + std::to_string(window.size) + " at position " + window.centre + " is running\n";
    out += "freqOutgp is deleted\n";
    out += "Refinement phase of Tarnevo completed\n" + cutOffHeading + "Cut off P-value:\n";
    out += "Refinement phase islands file " + names.refinementIslands + " is prepared\n";
    return out;
}

std::set<std::string> filesIn(const std::filesystem::path& directory)
{
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(directory))
        names.insert(entry.path().filename().string());
    return names;
}

class SessionTest : public ::testing::TestWithParam<Session> {};

TEST_P(SessionTest, everyRunMeetsWhatTheSeedCannotChange)
{
    const Session& session = GetParam();
    const FileNames names = fileNamesOf(session.measure);
    const std::string genome = readFile(sourceDirectory / "data" / "sample-genome.txt");
    const int genomeLength = countBases(genome);
    ASSERT_GT(genomeLength, 0) << "the sample genome is missing";
    const std::vector<Interval> planted =
        readIntervals(readFile(sourceDirectory / "data" / "planted-islands.txt"), "planted-islands.txt");
    ASSERT_FALSE(planted.empty());

    std::string answers = session.answers();
    if (!session.answersFile.empty()) {
        answers = readFile(sourceDirectory / session.answersFile);
        ASSERT_EQ(words(answers), words(session.answers()))
            << session.answersFile << " no longer holds the answers this test checks the run against";
    }

    const ScratchDirectory scratch;
    scratch.write("sample-genome.txt", genome);
    if (!session.oldResultLine.empty()) scratch.write(names.firstResult, session.oldResultLine);

    const BinaryRun run = runBinary(binary, scratch.path(), answers, sessionTimeLimit);
    ASSERT_FALSE(run.timedOut) << "the session did not end in time; its output so far:\n"
                               << run.out << run.err;
    ASSERT_TRUE(run.exited) << run.describe() << "\n" << run.err;
    EXPECT_EQ(run.exitStatus, 0) << run.err;

    // Files: the results of both phases and nothing else; no profile file left.
    std::set<std::string> expectedFiles = {"sample-genome.txt", names.firstResult, names.firstIslands};
    if (session.refine) expectedFiles.insert({names.refinementResult, names.refinementIslands});
    EXPECT_EQ(filesIn(scratch.path()), expectedFiles);

    // First phase: every line a scanned window, significant, in scan order.
    const std::string firstResult = scratch.read(names.firstResult);
    EXPECT_FALSE(firstResult.empty()) << "the first phase found no significant window";
    expectResultFileOf(
        firstResult,
        firstPhaseWindows(session.windowSize, session.windowStep, session.windowIncrement, genomeLength),
        names.firstResult);
    const std::vector<Interval> firstIslands =
        readIntervals(scratch.read(names.firstIslands), names.firstIslands);
    expectWellFormedIslands(firstIslands, genomeLength, names.firstIslands);
    expectPlantedIslandsFound(planted, firstIslands, names.firstIslands);

    if (session.refine) {
        expectResultFileOf(
            scratch.read(names.refinementResult),
            refinementWindows(firstIslands, session.refinementWindowSize, session.refinementWindowStep),
            names.refinementResult);
        const std::vector<Interval> refinedIslands =
            readIntervals(scratch.read(names.refinementIslands), names.refinementIslands);
        expectWellFormedIslands(refinedIslands, genomeLength, names.refinementIslands);
        expectPlantedIslandsFound(planted, refinedIslands, names.refinementIslands);
    }

    EXPECT_EQ(run.out, expectedTranscript(session, genomeLength, firstIslands));

    // The error stream holds only the reports that no old result file was there to delete.
    std::vector<std::string> expectedErrors;
    if (session.oldResultLine.empty()) expectedErrors.push_back(names.firstResult + " does not exist: ");
    if (session.refine) expectedErrors.push_back(names.refinementResult + " does not exist: ");
    const std::vector<std::string> errors = lines(run.err);
    ASSERT_EQ(errors.size(), expectedErrors.size()) << run.err;
    for (std::size_t i = 0; i < errors.size(); ++i)
        EXPECT_EQ(errors[i].substr(0, expectedErrors[i].size()), expectedErrors[i]) << run.err;
}

// The demo: measure 4, k = 4, windows of 5000 to 20000 letters, then the refinement.
Session demoSession()
{
    Session session;
    session.name = "demoBothPhasesMeasure4";
    session.measure = 4;
    session.kmerLength = 4;
    session.windowSize = 5000;
    session.sampleCount = 10;
    session.windowStep = 2500;
    session.windowIncrement = 5000;
    session.cutOffPasses = {{"0.05", 2}};
    session.refine = true;
    session.refinementWindowSize = 5000;
    session.refinementSampleCount = 10;
    session.refinementWindowStep = 1000;
    session.refinementCutOffPValue = "0.001";
    session.answersFile = "data/demo-answers.txt";
    return session;
}

// Kullback-Leibler without the Markov model, the first phase only, with a second
// pass of island calling, over an old result file that the phase must replace.
Session kullbackLeiblerFirstPhaseSession()
{
    Session session;
    session.name = "kullbackLeiblerFirstPhaseOnly";
    session.measure = 3;
    session.kmerLength = 4;
    session.windowSize = 5000;
    session.sampleCount = 20;
    session.windowStep = 2500;
    session.windowIncrement = 5000;
    session.cutOffPasses = {{"0.01", 1}, {"0.05", 2}};
    session.oldResultLine = "999\t1\t0.5\n";  // not a window of this scan, and not significant
    return session;
}

INSTANTIATE_TEST_SUITE_P(SampleGenome, SessionTest,
                         ::testing::Values(demoSession(), kullbackLeiblerFirstPhaseSession()),
                         [](const ::testing::TestParamInfo<Session>& info) { return info.param.name; });

}  // namespace
}  // namespace tarnevo
