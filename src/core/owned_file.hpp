// Files of the working folder that a run creates, replaces and reads back,
// handled so that the run never writes through a symbolic link, never removes
// or opens for writing what is not a plain file of its own, never blocks on
// opening a named pipe or device, and never misses a failed write.
//
// A name is "ours to replace" when nothing is there, or a regular file, or a
// symbolic link (the link itself is removed, never what it points to). A
// directory, named pipe, socket or device of that name is left alone.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tarnevo {

// A file descriptor closed when its owner goes.
class UniqueDescriptor {
public:
    UniqueDescriptor() = default;
    explicit UniqueDescriptor(int descriptor) : descriptor_(descriptor) {}
    ~UniqueDescriptor() { reset(); }
    UniqueDescriptor(UniqueDescriptor&& other) noexcept : descriptor_(other.release()) {}
    UniqueDescriptor& operator=(UniqueDescriptor&& other) noexcept
    {
        if (this != &other) {
            reset();
            descriptor_ = other.release();
        }
        return *this;
    }
    UniqueDescriptor(const UniqueDescriptor&) = delete;
    UniqueDescriptor& operator=(const UniqueDescriptor&) = delete;

    int get() const { return descriptor_; }
    explicit operator bool() const { return descriptor_ >= 0; }
    int release() noexcept
    {
        const int descriptor = descriptor_;
        descriptor_ = -1;
        return descriptor;
    }
    void reset() noexcept;
    // Closes the descriptor and returns 0, or the errno of a failed close
    // (a write the system had deferred can fail only here).
    int close() noexcept;

private:
    int descriptor_ = -1;
};

// A folder held open by its descriptor. Names inside it are looked up from
// the descriptor, one component at a time and never through a symbolic link,
// so that a link planted anywhere inside (a folder name pointing elsewhere)
// is never followed, and a folder renamed while it is held stays the one
// written to. Only the path given to openFolder itself, the user's own, may
// pass through links.
class Folder {
public:
    Folder() = default;
    Folder(UniqueDescriptor descriptor, std::filesystem::path path)
        : descriptor_(std::move(descriptor)), path_(std::move(path))
    {
    }

    int descriptor() const { return descriptor_.get(); }
    explicit operator bool() const { return static_cast<bool>(descriptor_); }
    // The folder as messages name it.
    const std::filesystem::path& path() const { return path_; }

private:
    UniqueDescriptor descriptor_;
    std::filesystem::path path_;
};

// An exclusive lock (flock) on a folder, held while its owner lives. Every
// process that changes a shared file of the folder (summary.tsv) takes it
// first, so that their read-change-write steps follow one another.
class FolderLock {
public:
    // Waits for the lock; throws a Failure naming the folder when it cannot be had.
    explicit FolderLock(const Folder& folder);
    // Takes the lock only if no one holds it; held() tells whether it did.
    struct IfFree {};
    FolderLock(const Folder& folder, IfFree);
    ~FolderLock();
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

    bool held() const { return held_; }

private:
    UniqueDescriptor descriptor_;  // an open description of its own, which the lock belongs to
    bool held_ = false;
};

enum class AbsentFolder { fail, create };

// Opens the folder at path; with AbsentFolder::create, the folder and any
// missing parents are made first (mode 0777 less the umask). Returns an empty
// Folder with errno set when it cannot (ENOTDIR when path or a parent is a file).
Folder openFolder(const std::filesystem::path& path, AbsentFolder absent = AbsentFolder::fail);

// Opens the folder called name inside parent, never through a symbolic link
// (ELOOP or ENOTDIR when name is a link or not a folder); with
// AbsentFolder::create it is made first when absent. name is one component.
// Returns an empty Folder with errno set when it cannot.
Folder openFolderIn(const Folder& parent, std::string_view name, AbsentFolder absent = AbsentFolder::fail);

// Removes what lies at name inside folder: a file or a link by unlinkat, a
// folder with everything in it, depth first, never following a link (a link
// inside is removed, its target left alone). Returns 0 or the first errno;
// ENOENT when nothing is there.
int removeTreeIn(const Folder& folder, std::string_view name);

// The names in folder, "." and ".." left out, appended to entries; 0 or the errno.
int entriesOf(const Folder& folder, std::vector<std::string>& entries);

// Whether folder holds no entry; false too when it cannot be listed.
bool isEmptyFolder(const Folder& folder);

// Flushes to disk every file written so far on the file system that holds
// folder (syncfs): one call for the files of a whole folder tree, instead of
// one fsync per file. Returns 0 or the errno.
int syncFileSystemOf(const Folder& folder);

// fsync of the folder itself: its entries (a rename into it) reach the disk.
int syncFolder(const Folder& folder);

// What lies at a name, without following a symbolic link there.
enum class NameKind { absent, regularFile, symbolicLink, directory, other };

// lstat of path; a name that cannot be examined (a folder on its path missing)
// counts as absent.
NameKind kindOfName(const std::filesystem::path& path);

// What lies at name inside folder, without following a link there.
NameKind kindOfNameIn(const Folder& folder, std::string_view name);

// "a directory", "a named pipe", ... for a message about what blocks a name;
// nothing when the name is ours to replace.
std::optional<std::string> describeForeignFile(const std::filesystem::path& path);

// Removes a regular file or a symbolic link of that name (unlink: never rmdir).
// Returns 0, or an errno: ENOENT when nothing is there, EISDIR for a directory
// and EEXIST for any other kind of file, which are left in place.
int removeOwnFile(const std::filesystem::path& path);

// Creates path as a new regular file for writing: O_CREAT | O_EXCL, so that
// nothing that is already there, a symbolic link least of all, is opened.
// Returns the descriptor, or -1 with errno set.
int createNewFile(const std::filesystem::path& path);

enum class AbsentFile { fail, create };

// Opens a regular file to append to it, never through a symbolic link and
// without blocking on a named pipe; an absent file is created or not as
// absent says. Returns the descriptor, or -1 with errno set (ELOOP for a link,
// EISDIR for a directory, EINVAL for something else that is not a regular file).
int openForAppending(const std::filesystem::path& path, AbsentFile absent = AbsentFile::fail);

// Opens path for reading without blocking (a named pipe or device with no
// writer does not hold the run up) and checks it is a regular file. Returns the
// descriptor, or -1 with errno set (EISDIR for a directory, EINVAL for any
// other file that is not regular). The descriptor is blocking again on return.
int openRegularFileForReading(const std::filesystem::path& path);

// Writes all of bytes, retrying short and interrupted writes; 0 or the errno.
int writeAll(int descriptor, std::string_view bytes);

// The largest input file read whole into memory (an islands file, a scan
// result file, a summary table): 256 MiB, some thousand times the largest
// such file of a bacterial genome.
inline constexpr std::size_t longestInputFile = std::size_t{256} << 20;

// The whole text of an input file a command names (an islands file, a scan
// result file, a summary table): nothing when there is no such file; a Failure
// naming it when it is a folder, a pipe or a device (which could block or
// never end), is longer than longestInputFile (naming its size) or cannot be
// read.
std::optional<std::string> readInputFile(const std::filesystem::path& path);

// Reads from descriptor to its end, but at most limit bytes, appending to text;
// 0 or the errno of a failed read.
int readUpTo(int descriptor, std::size_t limit, std::string& text);

// The file as the user knows it, for messages: "./freqOther" is "freqOther".
std::string nameForMessages(const std::filesystem::path& path);

// "Cannot write <file>: <reason>", the one line a failed write ends a run with.
std::string cannotWriteMessage(const std::filesystem::path& path, int errorNumber);

}  // namespace tarnevo
