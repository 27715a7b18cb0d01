/*
 * Checks the rule that lets genomes into work under a bound on their bytes. mayStart is tried on
 * plain numbers; GenomeAdmission gives out genome indices in order, an empty result once all have
 * started, and release makes room for a waiting admit. inputBytes gives a file's size, or 0 where
 * there is no file to measure.
 */
#include "cli/genome_admission.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <limits>
#include <thread>

#include "support/scratch_directory.hpp"

namespace tarnevo {
namespace {

using Admitted = std::optional<std::size_t>;
using testing_support::ScratchDirectory;

TEST(GenomeAdmission, AGenomeStartsAloneOrWhileTheBytesInWorkFitTheBound)
{
    struct Case {
        std::uintmax_t size, inWork;
        std::size_t genomesInWork;
        bool starts;
    };
    const std::uintmax_t bound = 10;
    for (const Case& c : {Case{20, 0, 0, true},    // alone, whatever its size
                          Case{4, 5, 1, true},     // 9 of 10
                          Case{5, 5, 1, true},     // exactly the bound
                          Case{6, 5, 1, false},    // 11 of 10
                          Case{11, 0, 1, false},   // beside another that holds nothing
                          Case{1, 10, 2, false}})  // the bound is full
        EXPECT_EQ(mayStart(c.size, c.inWork, c.genomesInWork, bound), c.starts)
            << c.size << " beside " << c.genomesInWork << " holding " << c.inWork;
    // Adding 1 to the largest value would wrap round to 0 and seem to fit, so the decision must
    // not rest on that sum.
    EXPECT_FALSE(mayStart(1, std::numeric_limits<std::uintmax_t>::max(), 1,
                          std::numeric_limits<std::uintmax_t>::max()));  // no overflow
}

TEST(GenomeAdmission, StartsGenomesInTheOrderGivenAndEachOnce)
{
    GenomeAdmission admission({4, 5, 1}, 100);
    EXPECT_EQ(admission.admit(), Admitted(0));
    EXPECT_EQ(admission.admit(), Admitted(1));
    EXPECT_EQ(admission.admit(), Admitted(2));
    EXPECT_EQ(admission.admit(), Admitted());
}

TEST(GenomeAdmission, AWaitingGenomeStartsWhenAnotherIsReleased)
{
    GenomeAdmission admission({8, 8}, 10);
    ASSERT_EQ(admission.admit(), Admitted(0));
    Admitted second;
    std::thread waiter([&] { second = admission.admit(); });
    // Two genomes of 8 do not fit into 10. Whether admit or this release comes first is left open;
    // both orders must give index 1, and second is read only after the join.
    admission.release(0);
    waiter.join();
    EXPECT_EQ(second, Admitted(1));
    EXPECT_EQ(admission.admit(), Admitted());  // every genome has started
}

TEST(GenomeAdmission, InputBytesAreTheFilesSizeOrNothing)
{
    const ScratchDirectory folder;
    const auto file = folder.path() / "genome.fa";
    std::ofstream(file) << ">a\nACGT\n";
    EXPECT_EQ(inputBytes(file), 8u);
    EXPECT_EQ(inputBytes(folder.path() / "missing.fa"), 0u);
    EXPECT_EQ(inputBytes(folder.path()), 0u);
}

}  // namespace
}  // namespace tarnevo
