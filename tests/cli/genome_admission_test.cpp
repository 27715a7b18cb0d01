#include "cli/genome_admission.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <thread>

#include "support/scratch_directory.hpp"

namespace tarnevo {
namespace {

using Admitted = std::optional<std::size_t>;
using testing_support::ScratchDirectory;

TEST(GenomeAdmission, StartsGenomesInOrderWhileTheirBytesFitTheBound)
{
    // Bound 10: 4 + 5 fit together, 6 waits until enough is freed, and the
    // 20-byte genome waits until it is alone and then runs whatever its size.
    GenomeAdmission admission({4, 5, 6, 20, 1}, 10);
    EXPECT_EQ(admission.tryAdmit(), Admitted(0));
    EXPECT_EQ(admission.tryAdmit(), Admitted(1));
    EXPECT_EQ(admission.tryAdmit(), Admitted());  // 4 + 5 + 6 > 10
    admission.release(1);
    EXPECT_EQ(admission.tryAdmit(), Admitted(2));  // 4 + 6
    admission.release(0);
    admission.release(2);
    EXPECT_FALSE(admission.done());
    EXPECT_EQ(admission.tryAdmit(), Admitted(3));  // alone, above the bound
    EXPECT_EQ(admission.tryAdmit(), Admitted());   // nothing joins it
    admission.release(3);
    EXPECT_EQ(admission.tryAdmit(), Admitted(4));
    EXPECT_TRUE(admission.done());
    EXPECT_EQ(admission.tryAdmit(), Admitted());
}

TEST(GenomeAdmission, AWaitingGenomeStartsWhenAnotherIsReleased)
{
    GenomeAdmission admission({8, 8}, 10);
    ASSERT_EQ(admission.admit(), Admitted(0));
    Admitted second;
    std::thread waiter([&] { second = admission.admit(); });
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
