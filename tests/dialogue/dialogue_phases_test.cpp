// What the dialogue's phases do before they scan: the genome loaded with the
// dialogue's messages, and the check that it is longer than the first window.
#include "dialogue/dialogue_phases.hpp"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "core/failure.hpp"
#include "formats/plain_genome_file.hpp"
#include "support/scratch_directory.hpp"
#include "support/test_names.hpp"

namespace tarnevo {
namespace {

using testing_support::ScratchDirectory;

// A console of string streams and an environment rooted in a scratch directory.
struct ScratchRun {
    ScratchDirectory directory;
    std::istringstream in;
    std::ostringstream out;
    std::ostringstream err;
    // Refers to the three streams above, which therefore have to be declared first.
    Console console{in, out, err};
    // The directory's path is where relative names are looked up, so "genome.txt" means the
    // scratch file. The function gives 0 on each call, which keeps runs repeatable. Both the
    // console and the directory must be constructed before this member.
    Environment environment{console, [] { return std::uint32_t{0}; }, directory.path()};
};

}  // namespace

// The phase's name; in the namespace of ScanPhase, where GoogleTest looks for it.
void PrintTo(ScanPhase phase, std::ostream* os)
{
    *os << (phase == ScanPhase::first ? "first phase" : "refinement");
}

namespace {

class LoadGenome : public testing::TestWithParam<ScanPhase> {};

// The text mixes what must be kept with what must go: the a, c, g and t letters stay in their own
// case, while the '>', spaces, line ends, digits and x, y, z are dropped. A line starting with '>'
// is not skipped as a header: its "a cat" gives "acat".
TEST_P(LoadGenome, GivesTheLettersOfTheFileAndSaysNothing)
{
    ScratchRun run;
    run.directory.write("genome.txt", ">a cat\nggg\r\nTT 12 xyz\n");
    const GenomeSequence genome = loadGenome(run.environment, "genome.txt", GetParam());
    // Comparing with readGenomeFile shows that both loaders agree; the literal below catches a
    // mistake they share.
    EXPECT_EQ(genome.letters, readGenomeFile(run.directory / "genome.txt")->letters);
    EXPECT_EQ(genome.letters, "acatgggTT");
    EXPECT_EQ(run.out.str(), "");
    EXPECT_EQ(run.err.str(), "");
}

INSTANTIATE_TEST_SUITE_P(Phases, LoadGenome,
                         testing::Values(ScanPhase::first, ScanPhase::refinement),
                         [](const testing::TestParamInfo<ScanPhase>& info) {
                             // Test names allow no spaces, so the text PrintTo gives for the first
                             // phase cannot serve here.
                             return info.param == ScanPhase::first ? "firstPhase" : "refinement";
                         });

// The text expected on the output stream for each phase. The two differ only in the line end,
// which the refinement's message lacks.
struct MissingCase {
    ScanPhase phase;
    std::string out;
};

void PrintTo(const MissingCase& c, std::ostream* os)
{
    PrintTo(c.phase, os);
    *os << ", says " << testing_support::quoted(c.out);
}

class MissingGenome : public testing::TestWithParam<MissingCase> {};

TEST_P(MissingGenome, SaysSoAndEndsTheRunWithStatusOne)
{
    ScratchRun run;
    // If loadGenome returned instead of throwing, this value would remain and the status check
    // would fail.
    int status = -1;
    try {
        loadGenome(run.environment, "absent.fa", GetParam().phase);
    } catch (const Failure& failure) {
        status = failure.status();
        // Appends the message carried by the Failure to whatever loadGenome wrote itself, so one
        // comparison covers both.
        if (*failure.what() != '\0') run.err << failure.what() << '\n';
    }
    EXPECT_EQ(status, 1);
    EXPECT_EQ(run.out.str(), GetParam().out);
    // The words after the last colon are the system's own text for a missing file.
    EXPECT_EQ(run.err.str(),
              "The sequence file \"absent.fa\" cannot be opened for reading: No such file or directory\n");
}

INSTANTIATE_TEST_SUITE_P(Phases, MissingGenome,
                         testing::Values(MissingCase{ScanPhase::first, "Cannot open sequence file\n"},
                                         MissingCase{ScanPhase::refinement, "Cannot open sequence file"}),
                         [](const testing::TestParamInfo<MissingCase>& info) {
                             return info.param.phase == ScanPhase::first ? "firstPhase" : "refinement";
                         });

// The flag stops is the opposite of what checkGenomeLength returns: true from the function means
// that the run goes on.
struct LengthCase {
    std::string name;
    int genomeLength;
    int windowSize;
    bool stops;
};

void PrintTo(const LengthCase& c, std::ostream* os)
{
    *os << c.genomeLength << " letters, window " << c.windowSize << (c.stops ? ": stops" : ": goes on");
}

class GenomeLengthCheck : public testing::TestWithParam<LengthCase> {};

TEST_P(GenomeLengthCheck, StopsUnlessTheGenomeIsLongerThanTheWindow)
{
    const LengthCase& c = GetParam();
    std::istringstream in;
    std::ostringstream out, err;
    Console console{in, out, err};
    // Only the length matters, so one letter is repeated. The lengths in the rows must not be
    // negative, as the cast would turn them into huge sizes.
    const GenomeSequence genome{std::string(static_cast<std::size_t>(c.genomeLength), 'a')};

    // Stopping here ends the session with status 0.
    EXPECT_EQ(checkGenomeLength(console, genome, c.windowSize), !c.stops);
    EXPECT_EQ(out.str(), c.stops ? "Check the Window size [Sugg: Minimize it]\n" : "");
    EXPECT_EQ(err.str(), "");
}

// These rows fix the comparison as strictly longer: 100 letters against a window of 100 stop, 101
// go on. With a window of 0 an empty genome still stops, since 0 is not greater than 0, and a
// single letter is enough to go on.
INSTANTIATE_TEST_SUITE_P(Lengths, GenomeLengthCheck,
                         testing::Values(LengthCase{"exactlyTheWindow", 100, 100, true},
                                         LengthCase{"oneLetterMore", 101, 100, false},
                                         LengthCase{"shorterThanTheWindow", 50, 100, true},
                                         LengthCase{"emptyGenomeWindowZero", 0, 0, true},
                                         LengthCase{"oneLetterWindowZero", 1, 0, false}),
                         [](const testing::TestParamInfo<LengthCase>& info) { return info.param.name; });

}  // namespace
}  // namespace tarnevo
