// writeFileAtomically: the file appears whole, replaces what was there (a
// symbolic link included, without touching the link's target), and a failure
// names the file and the reason and leaves no temporary file behind.
// replaceFolderAtomically: the folder appears whole, replaces an earlier one
// as a whole (a link at its name too, never followed), and a failure or an
// interruption leaves the earlier folder as it was and no temporary behind.
#include "core/atomic_file.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/failure.hpp"
#include "support/child_process.hpp"
#include "support/scratch_directory.hpp"

namespace tarnevo {
namespace {

using testing_support::inChild;
using testing_support::namesIn;
using testing_support::ScratchDirectory;

// Runs write in a child process under a file-size limit of 1000 bytes (which
// binds root too, and stays in the child): 0 when it throws the Failure
// expected, 1 when it throws none, 2 when it throws another message.
int failingUnderSizeLimit(const std::function<void()>& write, const std::string& expected)
{
    // The child exists because a lowered hard limit cannot be raised again without privilege, and
    // because ignoring the signal would otherwise outlast the test in the whole test process.
    return inChild([&] {
        ::signal(SIGXFSZ, SIG_IGN);
        // Soft and hard limit alike. With SIGXFSZ ignored, a write past byte 1000 fails with EFBIG
        // ("File too large") instead of killing the child, so the code under test gets an error it
        // can report.
        const rlimit limit{1000, 1000};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        try {
            write();
        } catch (const Failure& failure) {
            // The whole message is compared, so a Failure that names a temporary path or gives
            // another reason counts as 2 and not as success.
            return std::string(failure.what()) == expected ? 0 : 2;
        }
        return 1;
    });
}

TEST(WriteFileAtomically, WritesTheWholeContentUnderItsNameOnly)
{
    ScratchDirectory scratch;
    // Three million bytes, so a write that stopped part of the way would show as a shorter file in
    // the comparison below.
    const std::string content(3'000'000, 'x');
    writeFileAtomically(scratch / "out.txt", content);
    EXPECT_EQ(scratch.read("out.txt"), content);
    // Listing the folder, and not just looking for out.txt, is what catches a temporary file left
    // beside it under whatever name.
    EXPECT_EQ(namesIn(scratch.path()), std::vector<std::string>{"out.txt"});
}

TEST(WriteFileAtomically, ReplacesAnExistingFileAndGivesTheUsualMode)
{
    ScratchDirectory scratch;
    // The old text is longer than the new one: an overwrite in place without truncation would
    // leave its tail behind and fail the read below.
    scratch.write("out.txt", "old and longer content");
    // The umask belongs to the whole process, so it is set to a known value for the call and put
    // back afterwards. With 022 the usual mode is 0666 & ~022 = 0644, whatever the caller's own
    // mask.
    const mode_t previous = ::umask(022);
    writeFileAtomically(scratch / "out.txt", "new");
    ::umask(previous);
    EXPECT_EQ(scratch.read("out.txt"), "new");
    struct stat status {};
    ASSERT_EQ(::stat((scratch / "out.txt").c_str(), &status), 0);
    // The mask 0777 strips the file-type bits from st_mode. A file left with the private mode 0600
    // that mkstemp gives would fail here.
    EXPECT_EQ(status.st_mode & 0777, 0644u);
    EXPECT_EQ(namesIn(scratch.path()), std::vector<std::string>{"out.txt"});
}

TEST(WriteFileAtomically, ReplacesASymbolicLinkInsteadOfFollowingIt)
{
    ScratchDirectory scratch;
    scratch.write("target.txt", "the link's target");
    // The link's text is relative and so resolves in the link's own folder, where target.txt lies.
    // Writing through the link would change that file, which the last check reads again.
    std::filesystem::create_symlink("target.txt", scratch / "out.txt");
    writeFileAtomically(scratch / "out.txt", "new file");
    EXPECT_FALSE(std::filesystem::is_symlink(scratch / "out.txt"));
    EXPECT_EQ(scratch.read("out.txt"), "new file");
    EXPECT_EQ(scratch.read("target.txt"), "the link's target");
}

// Runs one write that must fail and checks message and status. It returns void because FAIL()
// leaves the function with a plain return; that ends this helper alone, and the calling test goes
// on to its own checks.
void expectFailureNaming(const std::filesystem::path& file, const std::string& reason)
{
    try {
        writeFileAtomically(file, "content");
        FAIL() << "no Failure writing " << file;
    } catch (const Failure& failure) {
        // The reason is the system's text for the error number, so the callers pass it as the C
        // library words it, for example "Not a directory" for ENOTDIR.
        EXPECT_EQ(std::string(failure.what()), "Cannot write " + file.string() + ": " + reason);
        EXPECT_EQ(failure.status(), runFailedStatus);
    }
}

TEST(WriteFileAtomically, AFolderThatIsAFileIsAFailureNamingTheFile)
{
    ScratchDirectory scratch;
    scratch.write("plain", "not a folder");
    // The path leads through a regular file, so the system reports ENOTDIR and not ENOENT. The
    // message must name the file asked for, not the folder that is at fault.
    expectFailureNaming(scratch / "plain" / "out.txt", "Not a directory");
    EXPECT_EQ(namesIn(scratch.path()), std::vector<std::string>{"plain"});
}

TEST(WriteFileAtomically, ANameTakenByAFolderFailsAtTheRenameAndLeavesNoTemporary)
{
    ScratchDirectory scratch;
    std::filesystem::create_directory(scratch / "out.txt");
    // A file cannot be renamed over a folder, which gives EISDIR. By then the new content is
    // already in a temporary file, so the listing that follows checks that this late failure
    // cleans up too.
    expectFailureNaming(scratch / "out.txt", "Is a directory");
    EXPECT_EQ(namesIn(scratch.path()), std::vector<std::string>{"out.txt"});
    EXPECT_TRUE(std::filesystem::is_directory(scratch / "out.txt"));
}

// A write cut short by the file-size limit (which binds root too), in a child
// process so the limit stays there: the Failure says so, no temporary remains,
// and the file already at the name is untouched.
TEST(WriteFileAtomically, AFailedWriteLeavesNoTemporaryAndTheOldFile)
{
    ScratchDirectory scratch;
    scratch.write("out.txt", "old");
    // 100,000 bytes against a limit of 1000, so the write fails after it has begun. The child
    // works in the same scratch folder, which lets the parent inspect below what the failed write
    // left there.
    EXPECT_EQ(failingUnderSizeLimit([&] { writeFileAtomically(scratch / "out.txt", std::string(100'000, 'y')); },
                                    "Cannot write " + (scratch / "out.txt").string() + ": File too large"),
              0)
        << "1: no Failure, 2: another message";
    EXPECT_EQ(namesIn(scratch.path()), std::vector<std::string>{"out.txt"});
    EXPECT_EQ(scratch.read("out.txt"), "old");
}


namespace fs = std::filesystem;

// Every name below folder, '/' separated and sorted, links not followed.
std::vector<std::string> treeOf(const fs::path& folder)
{
    std::vector<std::string> names;
    // The iterator is built without follow_directory_symlink, so it does not descend into a folder
    // that a link points to; a default-constructed iterator marks the end.
    for (auto it = fs::recursive_directory_iterator(folder); it != fs::recursive_directory_iterator(); ++it)
        names.push_back(fs::relative(it->path(), folder).generic_string());
    // Directory order is unspecified, so expected lists can be compared just after sorting. The
    // order is by bytes: "KL-first-Islands.txt" comes before "KL-first.txt" because '-' is less
    // than '.'.
    std::sort(names.begin(), names.end());
    return names;
}

// Opens a folder the test itself has set up. A falsy Folder becomes an exception here, so a broken
// setup is not mistaken for a failure of the function under test.
Folder opened(const fs::path& path)
{
    Folder folder = openFolder(path);
    if (!folder) throw std::runtime_error("cannot open " + path.string());
    return folder;
}

// Covers a file at the top, two subfolders named only through the files' paths, and an empty file
// that must still be created. The checkpoint test counts on the size: four files give five calls.
const std::vector<FolderFile> newFiles = {
    {"report.html", "<p>new</p>"}, {"chr1/KL-first.txt", "1\t2\n"}, {"chr1/KL-first-Islands.txt", ""},
    {"chr2/KL-first.txt", "3\t4\n"}};

TEST(ReplaceFolderAtomically, WritesEveryFileIntoANewFolderAndNothingElse)
{
    ScratchDirectory scratch;
    replaceFolderAtomically(opened(scratch.path()), "genome", newFiles);
    // The listing starts at the scratch folder and not at genome, so it shows a leftover temporary
    // as well. Seven names are expected: the four files, genome, and its two subfolders.
    EXPECT_EQ(treeOf(scratch.path()),
              (std::vector<std::string>{"genome", "genome/chr1", "genome/chr1/KL-first-Islands.txt",
                                        "genome/chr1/KL-first.txt", "genome/chr2", "genome/chr2/KL-first.txt",
                                        "genome/report.html"}));
    EXPECT_EQ(scratch.read("genome/chr1/KL-first.txt"), "1\t2\n");
    EXPECT_EQ(scratch.read("genome/report.html"), "<p>new</p>");
}

TEST(ReplaceFolderAtomically, AnEarlierFolderGoesAsAWholeWithFilesTheNewOneLacks)
{
    ScratchDirectory scratch;
    // chr9 has no counterpart in newFiles. Writing the new files into the existing folder would
    // leave it standing, so its absence below shows that the folder was exchanged and not merged.
    fs::create_directories(scratch / "genome/chr9");
    scratch.write("genome/chr9/KL-first.txt", "stale");
    scratch.write("genome/report.html", "old");
    replaceFolderAtomically(opened(scratch.path()), "genome", newFiles);
    EXPECT_FALSE(fs::exists(scratch / "genome/chr9"));
    EXPECT_EQ(scratch.read("genome/report.html"), "<p>new</p>");
    EXPECT_EQ(namesIn(scratch.path()), std::vector<std::string>{"genome"});
}

// A link at the folder's name, or at a record's inside the old folder, is never
// followed: the folders they point to stay as they were.
TEST(ReplaceFolderAtomically, LinksAtTheFolderOrInsideItAreReplacedAndNeverFollowed)
{
    ScratchDirectory scratch;
    fs::create_directories(scratch / "out");
    fs::create_directories(scratch / "elsewhere");
    scratch.write("elsewhere/keep.txt", "theirs");
    // Relative to out, where the link lies, "../elsewhere" is the scratch folder's elsewhere. If
    // the link were followed, the new files would appear there or keep.txt would be gone.
    fs::create_directory_symlink("../elsewhere", scratch / "out/genome");
    replaceFolderAtomically(opened(scratch / "out"), "genome", newFiles);
    EXPECT_FALSE(fs::is_symlink(scratch / "out/genome"));
    EXPECT_EQ(treeOf(scratch / "elsewhere"), std::vector<std::string>{"keep.txt"});

    // The second round starts from the real genome folder the first call made and puts a link in
    // place of chr1. Both writing chr1/KL-first.txt and clearing away the old tree could reach
    // elsewhere through it.
    fs::remove_all(scratch / "out/genome/chr1");
    fs::create_directory_symlink("../../elsewhere", scratch / "out/genome/chr1");
    replaceFolderAtomically(opened(scratch / "out"), "genome", newFiles);
    EXPECT_FALSE(fs::is_symlink(scratch / "out/genome/chr1"));
    EXPECT_EQ(scratch.read("out/genome/chr1/KL-first.txt"), "1\t2\n");
    EXPECT_EQ(treeOf(scratch / "elsewhere"), std::vector<std::string>{"keep.txt"});
    EXPECT_EQ(namesIn(scratch / "out"), std::vector<std::string>{"genome"});
}

TEST(ReplaceFolderAtomically, AFileThatCannotBeWrittenLeavesTheEarlierFolderAndNoTemporary)
{
    ScratchDirectory scratch;
    fs::create_directories(scratch / "genome");
    scratch.write("genome/report.html", "old");
    // The order matters: "a/x.txt" first makes the folder a, and then the file "a" finds its name
    // taken, which gives EEXIST. The failure thus comes when part of the new tree is already
    // written.
    const std::vector<FolderFile> clash = {{"a/x.txt", "1"}, {"a", "a file where a folder is"}};
    try {
        replaceFolderAtomically(opened(scratch.path()), "genome", clash);
        FAIL() << "no Failure";
    } catch (const Failure& failure) {
        // The message names the place the file was meant for, genome/a, and not the path of the
        // temporary tree in which the clash really happened.
        EXPECT_EQ(std::string(failure.what()), "Cannot write " + (scratch / "genome/a").string() + ": File exists");
    }
    EXPECT_EQ(namesIn(scratch.path()), std::vector<std::string>{"genome"});
    EXPECT_EQ(treeOf(scratch / "genome"), std::vector<std::string>{"report.html"});
    EXPECT_EQ(scratch.read("genome/report.html"), "old");
}

// The checkpoint is called before every file and before the swap; what it
// throws gives the writing up at once.
TEST(ReplaceFolderAtomically, ACheckpointThatThrowsLeavesTheEarlierFolderAndNoTemporary)
{
    ScratchDirectory scratch;
    fs::create_directories(scratch / "genome");
    scratch.write("genome/report.html", "old");
    // Stops at each checkpoint in turn. With four files stopAt runs from 1, before anything is
    // written, to 5, when all files are written and just the swap remains. One scratch folder
    // serves all rounds, since each must leave it unchanged.
    for (int stopAt = 1; stopAt <= static_cast<int>(newFiles.size()) + 1; ++stopAt) {
        int calls = 0;
        EXPECT_THROW(replaceFolderAtomically(opened(scratch.path()), "genome", newFiles,
                                             [&] {
                                                 if (++calls == stopAt) throw Failure("stop", 130);
                                             }),
                     Failure);
        // Equality shows both that the chosen checkpoint was reached and that no further one was
        // called after the throw, for instance during the clean-up.
        EXPECT_EQ(calls, stopAt);
        EXPECT_EQ(namesIn(scratch.path()), std::vector<std::string>{"genome"}) << stopAt;
        EXPECT_EQ(scratch.read("genome/report.html"), "old") << stopAt;
    }
    int calls = 0;
    // A checkpoint that does not throw lets the replacement finish; the count then fixes the
    // number of calls at 4 + 1 = 5.
    replaceFolderAtomically(opened(scratch.path()), "genome", newFiles, [&] { ++calls; });
    EXPECT_EQ(calls, static_cast<int>(newFiles.size()) + 1);
}

// What lies at the name when the swap comes is given to mayReplace: refused
// before the swap, or after the swap has moved it aside (a folder that
// changed in between), it stays at its name whole and no temporary remains.
TEST(ReplaceFolderAtomically, AFolderRefusedAtTheSwapStaysWhole)
{
    for (const int refusedCall : {1, 2}) {
        ScratchDirectory scratch;
        fs::create_directories(scratch / "genome");
        scratch.write("genome/precious.txt", "theirs");
        int calls = 0;
        std::vector<std::string> seen;
        EXPECT_THROW(replaceFolderAtomically(opened(scratch.path()), "genome", newFiles, {},
                                             [&](const Folder& old) {
                                                 seen.push_back(old.path().filename().string());
                                                 if (++calls == refusedCall) throw Failure("not ours");
                                             }),
                     Failure);
        EXPECT_EQ(calls, refusedCall);
        EXPECT_EQ(seen.back(), "genome") << "the check names the folder by its place";
        EXPECT_EQ(namesIn(scratch.path()), std::vector<std::string>{"genome"}) << refusedCall;
        EXPECT_EQ(treeOf(scratch / "genome"), std::vector<std::string>{"precious.txt"}) << refusedCall;
    }
    // Accepted both times, or nothing at the name: the new folder is in.
    ScratchDirectory scratch;
    fs::create_directories(scratch / "genome");
    int calls = 0;
    replaceFolderAtomically(opened(scratch.path()), "genome", newFiles, {}, [&](const Folder&) { ++calls; });
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(scratch.read("genome/report.html"), "<p>new</p>");
    replaceFolderAtomically(opened(scratch.path()), "other", newFiles, {}, [&](const Folder&) { ++calls; });
    EXPECT_EQ(calls, 2) << "no folder at the name, nothing to check";
    EXPECT_EQ(namesIn(scratch.path()), (std::vector<std::string>{"genome", "other"}));
}

// A temporary folder of a writer that died is no one's: removed. One that a
// live writer holds (locked) stays, and so does anything else.
TEST(RemoveAbandonedTemporaries, RemovesOnlyTheTemporaryFoldersNobodyHolds)
{
    ScratchDirectory scratch;
    for (const char* name : {".tarnevo-tmp-77-0", ".tarnevo-tmp-77-1", ".tarnevo-old-77-2", "genome", ".hidden"})
        fs::create_directories(scratch / name / "chr1");
    scratch.write(".tarnevo-tmp-77-0/chr1/KL-first.txt", "half written");
    scratch.write(".tarnevo-tmp-file", "a file, not a folder of ours");
    const Folder parent = opened(scratch.path());
    const Folder live = openFolderIn(parent, ".tarnevo-tmp-77-1");
    const FolderLock held(live);
    EXPECT_EQ(removeAbandonedTemporaries(parent), 2);
    EXPECT_EQ(namesIn(scratch.path()),
              (std::vector<std::string>{".hidden", ".tarnevo-tmp-77-1", ".tarnevo-tmp-file", "genome"}));
}

// While the writing goes on its temporary folder is held, so that another
// writer's clean-up (in another process) leaves it alone.
TEST(RemoveAbandonedTemporaries, LeavesTheFolderOfAWritingInProgress)
{
    ScratchDirectory scratch;
    const Folder parent = opened(scratch.path());
    int removedMeanwhile = -1;
    replaceFolderAtomically(parent, "genome", newFiles, [&] {
        if (removedMeanwhile < 0) removedMeanwhile = removeAbandonedTemporaries(parent);
    });
    EXPECT_EQ(removedMeanwhile, 0);
    EXPECT_EQ(scratch.read("genome/report.html"), "<p>new</p>");
}

// A full disk, as a file-size limit in a child process.
TEST(ReplaceFolderAtomically, AFullDiskLeavesTheEarlierFolderAndNoTemporary)
{
    ScratchDirectory scratch;
    fs::create_directories(scratch / "genome");
    scratch.write("genome/report.html", "old");
    // small.txt with its one byte fits the limit and is written; big/b.txt with 5000 bytes does
    // not. The failure therefore has a finished file and a new subfolder to clear away, and must
    // name the final path of the file that failed.
    EXPECT_EQ(failingUnderSizeLimit(
                  [&] {
                      replaceFolderAtomically(
                          opened(scratch.path()), "genome",
                          std::vector<FolderFile>{{"small.txt", "x"}, {"big/b.txt", std::string(5000, 'y')}});
                  },
                  "Cannot write " + (scratch / "genome/big/b.txt").string() + ": File too large"),
              0)
        << "1: no Failure, 2: another message";
    EXPECT_EQ(namesIn(scratch.path()), std::vector<std::string>{"genome"});
    EXPECT_EQ(treeOf(scratch / "genome"), std::vector<std::string>{"report.html"});
}

TEST(WriteFileAtomicallyInAFolder, WritesThroughTheFoldersDescriptorAfterTheFolderIsRenamed)
{
    ScratchDirectory scratch;
    fs::create_directories(scratch / "before");
    // The folder must be opened before the rename: afterwards the path it was opened by no longer
    // exists, and only the open descriptor still leads to the folder.
    const Folder folder = opened(scratch / "before");
    fs::rename(scratch / "before", scratch / "after");
    writeFileAtomically(folder, "out.txt", "written");
    EXPECT_EQ(scratch.read("after/out.txt"), "written");
    // Guards against a writer that goes by the stored path and makes the missing folder anew.
    EXPECT_FALSE(fs::exists(scratch / "before"));
}

TEST(OpenFolderIn, NeverFollowsALinkAndMakesTheFolderOnlyWhenAsked)
{
    ScratchDirectory scratch;
    fs::create_directories(scratch / "elsewhere");
    fs::create_directory_symlink("elsewhere", scratch / "link");
    const Folder top = opened(scratch.path());
    EXPECT_FALSE(openFolderIn(top, "link"));
    // Permission to create a folder does not extend to a name that is taken by a link: the result
    // is falsy again, and the link's target stays empty.
    EXPECT_FALSE(openFolderIn(top, "link", AbsentFolder::create));
    EXPECT_TRUE(fs::is_empty(scratch / "elsewhere"));
    EXPECT_FALSE(openFolderIn(top, "new"));
    // Checked before the creating call below, since a plain open that made the folder as a side
    // effect would otherwise go unnoticed.
    EXPECT_FALSE(fs::exists(scratch / "new"));
    const Folder made = openFolderIn(top, "new", AbsentFolder::create);
    ASSERT_TRUE(made);
    // The new Folder's path is the parent's path joined with the name, which is what messages
    // built from it will show.
    EXPECT_EQ(made.path(), scratch / "new");
    EXPECT_TRUE(fs::is_directory(scratch / "new"));
}

TEST(RemoveTreeIn, RemovesAFolderDepthFirstAndALinkWithoutItsTarget)
{
    ScratchDirectory scratch;
    fs::create_directories(scratch / "tree/a/b");
    scratch.write("tree/a/b/f.txt", "1");
    scratch.write("tree/g.txt", "2");
    fs::create_directories(scratch / "elsewhere");
    scratch.write("elsewhere/keep.txt", "theirs");
    // Seen from tree/a, "../../elsewhere" is the scratch folder's elsewhere. A removal that
    // descended into the link would delete keep.txt.
    fs::create_directory_symlink("../../elsewhere", scratch / "tree/a/link");
    const Folder top = opened(scratch.path());
    // The result is an error number, with 0 for success. A folder can be removed only once it is
    // empty, hence f.txt, b and the link must go before a.
    EXPECT_EQ(removeTreeIn(top, "tree"), 0);
    EXPECT_EQ(namesIn(scratch.path()), std::vector<std::string>{"elsewhere"});
    EXPECT_EQ(scratch.read("elsewhere/keep.txt"), "theirs");
    // A name that is not there is reported as ENOENT and not passed over as success, so a caller
    // who does not mind must allow for it.
    EXPECT_EQ(removeTreeIn(top, "tree"), ENOENT);
}

// While one process holds the lock another cannot take it; once it is gone, it can.
TEST(FolderLock, ExcludesAnotherProcessUntilItGoes)
{
    ScratchDirectory scratch;
    const Folder folder = opened(scratch.path());
    // Tries the lock from a forked child and waits for that child. The wait matters: a child still
    // alive would hold a copy of the parent's descriptors, and with them possibly the lock.
    const auto otherCanLock = [&] {
        const pid_t child = ::fork();
        if (child == 0) {
            // An flock belongs to the open file description, which a fork shares. The child
            // therefore opens the folder anew; on an inherited descriptor the lock would be
            // granted although the parent holds it.
            const int descriptor = ::open(scratch.path().c_str(), O_RDONLY | O_DIRECTORY);
            ::_exit(::flock(descriptor, LOCK_EX | LOCK_NB) == 0 ? 0 : 1);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        // A child killed by a signal counts as unable to lock, as does one whose open failed,
        // since flock on descriptor -1 fails as well.
        return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    };
    {
        // The inner block ends the lock's life before the last check, so it is the destructor that
        // has to release it.
        const FolderLock lock(folder);
        EXPECT_FALSE(otherCanLock());
    }
    EXPECT_TRUE(otherCanLock());
}

}  // namespace
}  // namespace tarnevo
