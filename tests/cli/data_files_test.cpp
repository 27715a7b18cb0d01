// Where the program finds the data shipped with it: an installed program in
// PREFIX/share/tarnevo beside its bin folder, a program of a build folder in
// that folder's share/tarnevo (which CMake fills), and the build folder of
// these tests has the HMM file there.
#include "cli/data_files.hpp"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/scratch_directory.hpp"

namespace tarnevo {
namespace {

using testing_support::ScratchDirectory;
namespace fs = std::filesystem;

TEST(ShippedDataFile, IsFoundBesideAnInstalledProgramOrInsideItsBuildFolder)
{
    const ScratchDirectory scratch;
    fs::create_directories(scratch / "prefix/bin");
    fs::create_directories(scratch / "prefix/share/tarnevo");
    fs::create_directories(scratch / "build/share/tarnevo");
    scratch.write("prefix/share/tarnevo/models.hmm.gz", "installed");
    scratch.write("build/share/tarnevo/models.hmm.gz", "built");
    fs::create_directories(scratch / "prefix/share/tarnevo/folder.hmm.gz");

    EXPECT_EQ(shippedDataFile(scratch / "prefix/bin/tarnevo", "models.hmm.gz"),
              scratch / "prefix/share/tarnevo/models.hmm.gz");
    EXPECT_EQ(shippedDataFile(scratch / "build/tarnevo", "models.hmm.gz"),
              scratch / "build/share/tarnevo/models.hmm.gz");
    EXPECT_EQ(shippedDataFile(scratch / "build/tarnevo", "other.hmm.gz"), std::nullopt);
    EXPECT_EQ(shippedDataFile(scratch / "prefix/bin/tarnevo", "folder.hmm.gz"), std::nullopt);  // not a file
    EXPECT_EQ(shippedDataFile(scratch / "elsewhere/tarnevo", "models.hmm.gz"), std::nullopt);
    EXPECT_EQ(shippedDataFile(fs::path(), "models.hmm.gz"), std::nullopt);
}

TEST(ShippedDataFile, TheBuildFoldersProgramFindsTheMobilityModels)
{
    const auto found = shippedDataFile(TARNEVO_BINARY, mobilityHmmFileName);
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(fs::file_size(*found), fs::file_size(fs::path(TARNEVO_SOURCE_DIR) / "data" / mobilityHmmFileName));
}

}  // namespace
}  // namespace tarnevo
