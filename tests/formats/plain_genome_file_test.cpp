/*
 * Checks that readGenomeFile keeps the letters A, C, G and T of a file, in either case and in file
 * order, and drops every other byte. It does not treat title lines specially. A file that cannot
 * be opened gives an empty optional, one without bases gives a genome of length 0, and a device
 * raises a Failure.
 */
#include "formats/plain_genome_file.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "core/failure.hpp"
#include "support/scratch_directory.hpp"
#include "support/test_names.hpp"

namespace tarnevo {
namespace {

using testing_support::ScratchDirectory;

struct LettersCase {
    std::string name;
    std::string content;
    std::string letters;
};

// GoogleTest calls this to describe a failing case; both texts pass through quoted with a limit of
// 24, as one case holds over 140,000 bytes.
void PrintTo(const LettersCase& c, std::ostream* os)
{
    *os << testing_support::quoted(c.content, 24) << " -> " << testing_support::quoted(c.letters, 24);
}

class GenomeLetters : public testing::TestWithParam<LettersCase> {};

TEST_P(GenomeLetters, KeepsTheBasesInFileOrderAndCase)
{
    const LettersCase& c = GetParam();
    ScratchDirectory directory;
    directory.write("genome.txt", c.content);
    const std::optional<GenomeSequence> genome = readGenomeFile(directory / "genome.txt");
    ASSERT_TRUE(genome.has_value());
    EXPECT_EQ(genome->letters, c.letters);
    EXPECT_EQ(genome->length(), static_cast<int>(c.letters.size()));
}

// The title ">a cat" contributes a, c, a and t, since those letters count as bases wherever they
// stand. The last case has long runs of both skipped and kept letters, so neither may be lost or
// repeated where one read ends and the next begins.
INSTANTIATE_TEST_SUITE_P(
    Files, GenomeLetters,
    testing::Values(LettersCase{"skippedBytes", "ACGTNNacgt\n", "ACGTacgt"},
                    LettersCase{"titleLineWithCat", ">a cat\nggg\r\nTT 12 xyz\n", "acatgggTT"},
                    LettersCase{"empty", "", ""}, LettersCase{"noBases", "NNNN\n> 1 2 3\n", ""},
                    LettersCase{"longerThanAChunk", std::string(70000, 'n') + "Ac" + std::string(70000, 'g'),
                                "Ac" + std::string(70000, 'g')}),
    [](const testing::TestParamInfo<LettersCase>& info) { return info.param.name; });

TEST(ReadGenomeFile, GivesNothingForAFileThatCannotBeOpened)
{
    ScratchDirectory directory;
    EXPECT_FALSE(readGenomeFile(directory / "absent.txt").has_value());
    directory.write("present.txt", "gattaca");
    // The same call on a readable file shows that the empty result above comes from the missing
    // file.
    EXPECT_EQ(readGenomeFile(directory / "present.txt")->letters, "gattaca");
}

// A device may never end: it is refused before a byte is read.
TEST(ReadGenomeFile, RefusesADeviceNamingIt)
{
    // /dev/zero can be opened and never ends, so reading it to the end would hang the test.
    try {
        readGenomeFile("/dev/zero");
        ADD_FAILURE() << "/dev/zero was read";
    } catch (const Failure& failure) {
        EXPECT_EQ(std::string(failure.what()),
                  "The sequence file \"/dev/zero\" is a device; genomes are read from files and pipes.");
        EXPECT_EQ(failure.status(), 1);
    }
}

}  // namespace
}  // namespace tarnevo
