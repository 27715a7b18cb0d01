// The dialogue's file hand-off, window by window: the bytes of both profile
// files, what is read back (the same bits as the memory hand-off), when each
// file is deleted and what the dialogue says about it.
#include "dialogue/file_hand_off.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <filesystem>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "composition/kmer_codes.hpp"
#include "core/failure.hpp"
#include "support/literal_profile.hpp"
#include "support/reference_scan.hpp"
#include "support/scratch_directory.hpp"
#include "support/test_names.hpp"

namespace tarnevo {
namespace {

using testing_support::randomGenome;
using testing_support::ScratchDirectory;
using testing_support::writeWindowProfile;


constexpr int k = 2;
// Together with k this fixes the array sizes: the sample array holds 3 * b profiles, so b = 2
// calls for the six starts listed in sampleStarts.
constexpr int b = 2;

// Members are initialised in declaration order, and later ones are built from earlier ones: the
// console from the streams, the environment from console and scratch, the index from genome.
// Reordering them would use members before they exist.
struct FileHandOffRun {
    std::istringstream in;
    std::ostringstream out;
    std::ostringstream err;
    Console console{in, out, err};
    ScratchDirectory scratch;
    Environment environment{console, [] { return std::uint32_t{0}; }, scratch.path()};
    KmerDictionary dictionary;
    std::string genome = randomGenome(11, 400);
    KmerCountIndex index{genome, k};
    WindowWork work{k, b};
    // The last start plus the window size of 60 gives 390, below the 400 passed to randomGenome.
    std::vector<int> sampleStarts{10, 120, 200, 250, 300, 330};

    FileHandOffRun() { buildDictionary(dictionary, k); }
    // The same index is passed twice, so the window and its samples are both cut from genome. The
    // tests rely on this when they build the expected sample bytes from run.genome.
    HandOffWindow window(int start) { return {index, start, 60, index, sampleStarts}; }
};

// The bytes writeWindowProfile writes for the window at start.
std::string profileBytes(const std::string& genome, int start, int size, DistanceMeasure measure)
{
    // A directory of its own keeps the expected file apart from the files of the run under test,
    // which may still exist at this point.
    ScratchDirectory directory;
    KmerDictionary dictionary;
    buildDictionary(dictionary, k);
    ProfileScratch scratch(k);
    {
        // The inner block destroys the file object before the bytes are read back, so nothing can
        // still be waiting in a buffer.
        ProfileFile file(directory / "profile", ProfileFileMode::createNew);
        // The view runs from start to the end of the genome; size alone limits the window. A start
        // beyond the genome would make substr throw.
        writeWindowProfile(k, std::string_view(genome).substr(static_cast<std::size_t>(start)), size, file,
                           dictionary, measure, scratch);
    }
    return directory.read("profile");
}

std::vector<double> valuesOf(const ScratchDirectory& scratch, const char* name, std::size_t count)
{
    // A slot that the read does not fill keeps -1.0 rather than a harmless-looking zero.
    std::vector<double> values(count, -1.0);
    std::string buffer;
    // EXPECT is used because the ASSERT macros need a function returning void; after a mismatch
    // the values are still returned and compared.
    EXPECT_EQ(readProfileValues(scratch / name, values, buffer), std::optional<std::size_t>(count)) << name;
    return values;
}

// Compares representations, not numbers: 0.0 and -0.0 count as different, while two NaNs with the
// same bits count as equal. The == operator would decide both the other way.
bool sameBits(const std::vector<double>& a, const std::vector<double>& b)
{
    // The loop indexes b by the length of a, so unequal lengths must be ruled out first.
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::bit_cast<std::uint64_t>(a[i]) != std::bit_cast<std::uint64_t>(b[i])) return false;
    return true;
}

class FileHandOffMeasure : public testing::TestWithParam<int> {};

TEST_P(FileHandOffMeasure, WritesBothFilesAndGivesBackWhatTheyHold)
{
    const DistanceMeasure measure = GetParam();
    FileHandOffRun run;
    FileHandOff handOff(run.environment, run.dictionary, measure, ScanPhase::first);
    // All reads of the two files below happen while handOff is alive and before windowDone, since
    // either its destruction or that call removes files.
    handOff.handOver(run.window(40), run.work);

    EXPECT_EQ(run.scratch.read(windowProfileFileName), profileBytes(run.genome, 40, 60, measure));
    std::string samples;
    // The expected file is the plain concatenation of the single profiles in the order of
    // sampleStarts, so a changed order fails as well as a changed value.
    for (const int start : run.sampleStarts) samples += profileBytes(run.genome, start, 60, measure);
    EXPECT_EQ(run.scratch.read(sampleProfileFileName), samples);
    EXPECT_TRUE(sameBits(run.work.windowProfile, valuesOf(run.scratch, windowProfileFileName, wordCount(k))));
    EXPECT_TRUE(sameBits(run.work.sampleProfiles,
                         valuesOf(run.scratch, sampleProfileFileName, 3 * b * wordCount(k))));

    // In memory: the same values, bit for bit.
    WindowWork inMemory(k, b);
    // A second work object receives these results, leaving those of the file hand-off in run.work
    // for the comparison.
    MemoryHandOff(measure).handOver(run.window(40), inMemory);
    EXPECT_TRUE(sameBits(inMemory.windowProfile, run.work.windowProfile));
    EXPECT_TRUE(sameBits(inMemory.sampleProfiles, run.work.sampleProfiles));
    EXPECT_EQ(run.out.str(), "");
    EXPECT_EQ(run.err.str(), "");
}

// The upper bound is excluded, so the measures run from 1 to 6.
INSTANTIATE_TEST_SUITE_P(Measures, FileHandOffMeasure, testing::Range(1, 7),
                         [](const testing::TestParamInfo<int>& info) {
                             return "measure" + std::to_string(info.param);
                         });

TEST(FileHandOff, DeletesTheSampleFileAfterEveryWindowAndTheWindowFileAfterASize)
{
    FileHandOffRun run;
    FileHandOff handOff(run.environment, run.dictionary, 1, ScanPhase::first);
    handOff.handOver(run.window(0), run.work);
    handOff.windowDone();
    EXPECT_FALSE(run.scratch.exists(sampleProfileFileName));
    EXPECT_TRUE(run.scratch.exists(windowProfileFileName));
    // The next window starts both files again; freqOther does not grow across windows.
    handOff.handOver(run.window(100), run.work);
    EXPECT_EQ(run.scratch.read(windowProfileFileName), profileBytes(run.genome, 100, 60, 1));
    // Each value takes 9 bytes in the file. Six profiles are expected after the second window;
    // appending to the first window's samples would give twelve.
    EXPECT_EQ(run.scratch.read(sampleProfileFileName).size(), 3 * b * wordCount(k) * 9);
    handOff.windowDone();
    handOff.sizeDone();
    EXPECT_FALSE(run.scratch.exists(windowProfileFileName));
    EXPECT_EQ(run.out.str(), "");
    EXPECT_EQ(run.err.str(), "");
    // A size without a window has no freqOutgp to delete.
    handOff.sizeDone();
    // The error stream was checked to be empty just before, so this text comes from the second
    // sizeDone alone. Its ending is the system's wording for a missing file.
    EXPECT_EQ(run.err.str(), "Can not delete freqOutgp: No such file or directory\n");
}

TEST(FileHandOff, TheRefinementSaysItDeletedTheWindowFile)
{
    FileHandOffRun run;
    FileHandOff handOff(run.environment, run.dictionary, 1, ScanPhase::refinement);
    handOff.handOver(run.window(0), run.work);
    handOff.windowDone();
    // No sizeDone is called here: in the refinement phaseDone is what removes the window file, and
    // it reports this on standard output.
    handOff.phaseDone();
    EXPECT_EQ(run.out.str(), "freqOutgp is deleted\n");
    EXPECT_FALSE(run.scratch.exists(windowProfileFileName));
    EXPECT_FALSE(run.scratch.exists(sampleProfileFileName));
}

struct UnreadableCase {
    ScanPhase phase;
    std::string err;
};

// GoogleTest finds this overload through the namespace of its argument and uses it when it prints
// the parameter.
void PrintTo(const UnreadableCase& c, std::ostream* os)
{
    *os << (c.phase == ScanPhase::first ? "first phase" : "refinement") << ", error "
        << testing_support::quoted(c.err);
}

class FileHandOffUnreadable : public testing::TestWithParam<UnreadableCase> {};

// A window without samples leaves no freqOther to read back: the first phase
// says so, the refinement passes over it, and the array keeps what it held.
TEST_P(FileHandOffUnreadable, KeepsTheArrayOfAFileThatCannotBeOpened)
{
    FileHandOffRun run;
    FileHandOff handOff(run.environment, run.dictionary, 1, GetParam().phase);
    handOff.handOver(run.window(0), run.work);
    // This removes the sample file of the first window. Were it left, the next hand-over could
    // find old samples to read.
    handOff.windowDone();
    // A copy, because the second hand-over works on the same run.work.
    const std::vector<double> before = run.work.sampleProfiles;

    // The empty list means no sample profile is written, while the window profile still is, as the
    // last check confirms.
    handOff.handOver({run.index, 100, 60, run.index, {}}, run.work);

    EXPECT_EQ(run.err.str(), GetParam().err);
    EXPECT_TRUE(sameBits(run.work.sampleProfiles, before));
    EXPECT_EQ(run.scratch.read(windowProfileFileName), profileBytes(run.genome, 100, 60, 1));
}

INSTANTIATE_TEST_SUITE_P(Phases, FileHandOffUnreadable,
                         testing::Values(UnreadableCase{ScanPhase::first, "Unable to open freqOther\n"},
                                         UnreadableCase{ScanPhase::refinement, ""}),
                         [](const testing::TestParamInfo<UnreadableCase>& info) {
                             return info.param.phase == ScanPhase::first ? "firstPhase" : "refinement";
                         });

TEST(FileHandOff, AWindowFileThatCannotBeCreatedEndsTheRun)
{
    FileHandOffRun run;
    // A directory that is not empty stands where freqOutgp must be created.
    std::filesystem::create_directories(run.scratch / windowProfileFileName / "occupied");
    FileHandOff handOff(run.environment, run.dictionary, 1, ScanPhase::first);
    // Caught by hand so that both the status and the start of the message can be checked; only the
    // start is compared, as the rest is left open.
    try {
        handOff.handOver(run.window(0), run.work);
        ADD_FAILURE() << "the hand-off did not fail";
    } catch (const Failure& failure) {
        EXPECT_EQ(failure.status(), 1);
        EXPECT_TRUE(std::string(failure.what()).starts_with("Cannot create the profile file "))
            << failure.what();
    }
    EXPECT_EQ(run.out.str(), "Cannot open freqOutgp.txt file");
}

TEST(FileHandOff, APhaseEndedByAnExceptionTakesBothFilesWithIt)
{
    FileHandOffRun run;
    try {
        // Declared inside the try block, so unwinding destroys it before the checks below. The run
        // lives outside, which keeps the scratch directory available for them.
        FileHandOff handOff(run.environment, run.dictionary, 1, ScanPhase::first);
        handOff.handOver(run.window(0), run.work);
        // Without proof that both files existed, their absence at the end would show nothing.
        ASSERT_TRUE(run.scratch.exists(windowProfileFileName));
        ASSERT_TRUE(run.scratch.exists(sampleProfileFileName));
        throw std::runtime_error("the scan stops");
    } catch (const std::runtime_error&) {
    }
    EXPECT_FALSE(run.scratch.exists(windowProfileFileName));
    EXPECT_FALSE(run.scratch.exists(sampleProfileFileName));
}

}  // namespace
}  // namespace tarnevo
