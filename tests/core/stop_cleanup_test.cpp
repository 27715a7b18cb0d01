// What a stop signal removes: the files entered, and a folder entered once
// the files entered in it are gone (a folder still holding another file stays).
#include "core/stop_cleanup.hpp"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/scratch_directory.hpp"

namespace tarnevo {
namespace {

using testing_support::ScratchDirectory;
namespace fs = std::filesystem;

TEST(CleanUpForStop, RemovesTheEnteredFilesThenTheEnteredFoldersTheyEmptied)
{
    const ScratchDirectory scratch;
    fs::create_directories(scratch / "emptied");
    fs::create_directories(scratch / "kept");
    scratch.write("emptied/training", "model");
    scratch.write("kept/training", "model");
    scratch.write("kept/other", "not entered");
    {
        // The folders are entered before their files, as TemporaryFolder enters them.
        const FileRemovedAtStop emptied((scratch / "emptied").string());
        const FileRemovedAtStop emptiedFile((scratch / "emptied/training").string());
        const FileRemovedAtStop kept((scratch / "kept").string());
        const FileRemovedAtStop keptFile((scratch / "kept/training").string());
        cleanUpForStop();
    }
    EXPECT_FALSE(fs::exists(scratch / "emptied"));
    EXPECT_FALSE(fs::exists(scratch / "kept/training"));
    EXPECT_TRUE(fs::exists(scratch / "kept/other"));

    // An entry that has gone is left alone.
    scratch.write("later", "made after its entry went");
    { const FileRemovedAtStop gone((scratch / "later").string()); }
    cleanUpForStop();
    EXPECT_TRUE(fs::exists(scratch / "later"));
}

}  // namespace
}  // namespace tarnevo
