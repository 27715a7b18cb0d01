/*
 * Wraps the POSIX file calls so that names inside a folder are looked up from its open descriptor,
 * and what a name holds is checked before its content is used. A Folder from openFolder is the
 * starting point: openFolderIn steps down from it one component at a time, and the listing,
 * removal, locking and flushing functions take the Folder itself. Failures mostly travel as errno,
 * either returned or left set beside an empty Folder or -1, so a caller must read it before its
 * next system call. The waiting FolderLock and readInputFile throw a Failure instead.
 */
#include "core/owned_file.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <string>
#include <vector>
#include <limits>
#include <system_error>

#include "core/failure.hpp"

namespace tarnevo {

void UniqueDescriptor::reset() noexcept
{
    // The result of this close is dropped, so a writer that must learn of a late write error calls
    // close() before its owner goes.
    if (descriptor_ >= 0) ::close(descriptor_);
    descriptor_ = -1;
}

int UniqueDescriptor::close() noexcept
{
    if (descriptor_ < 0) return 0;
    // release() empties the member before the close runs, so the destructor cannot close the same
    // number again after the system has given it to another file.
    const int closed = ::close(release());
    // After EINTR Linux has closed the descriptor all the same; nothing to retry.
    return closed == 0 || errno == EINTR ? 0 : errno;
}

namespace {

constexpr int folderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// mkdir -p: every missing folder of path, from the top down.
int makeFolders(const std::filesystem::path& path)
{
    // The deepest folder is tried first and the parents only on ENOENT. With only "a" there,
    // "a/b/c" fails, the call for "a/b" makes that folder, and the last line makes "a/b/c". EEXIST
    // counts as success even when a file has the name; the O_DIRECTORY open that follows refuses
    // it.
    if (::mkdir(path.c_str(), 0777) == 0 || errno == EEXIST) return 0;
    if (errno != ENOENT) return errno;
    const std::filesystem::path parent = path.parent_path();
    // Ends the recursion: a single relative name has an empty parent, and the root is its own.
    if (parent.empty() || parent == path) return ENOENT;
    if (const int error = makeFolders(parent); error != 0) return error;
    // EEXIST is expected here too: another process may have made the folder meanwhile, or the path
    // is "a/b/", whose parent "a/b" was the same folder.
    return ::mkdir(path.c_str(), 0777) == 0 || errno == EEXIST ? 0 : errno;
}

}  // namespace

Folder openFolder(const std::filesystem::path& path, AbsentFolder absent)
{
    const std::filesystem::path opened = path.empty() ? std::filesystem::path(".") : path;
    if (absent == AbsentFolder::create) {
        if (const int error = makeFolders(opened.lexically_normal()); error != 0) {
            errno = error;
            return {};
        }
    }
    // The user's path may pass through links; only its insides are held by descriptor.
    UniqueDescriptor descriptor(::open(opened.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!descriptor) return {};
    // Keeps the path as given, even when empty, so that names joined to it read "x" and not "./x".
    return Folder(std::move(descriptor), path);
}

Folder openFolderIn(const Folder& parent, std::string_view name, AbsentFolder absent)
{
    const std::string component(name);
    if (absent == AbsentFolder::create && ::mkdirat(parent.descriptor(), component.c_str(), 0777) != 0 &&
        errno != EEXIST)
        return {};
    UniqueDescriptor descriptor(::openat(parent.descriptor(), component.c_str(), folderFlags));
    if (!descriptor) return {};
    return Folder(std::move(descriptor), parent.path() / component);
}

NameKind kindOfNameIn(const Folder& folder, std::string_view name)
{
    struct stat status {};
    if (::fstatat(folder.descriptor(), std::string(name).c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0)
        return NameKind::absent;
    if (S_ISREG(status.st_mode)) return NameKind::regularFile;
    if (S_ISLNK(status.st_mode)) return NameKind::symbolicLink;
    if (S_ISDIR(status.st_mode)) return NameKind::directory;
    return NameKind::other;
}

int entriesOf(const Folder& folder, std::vector<std::string>& entries)
{
    // fdopendir takes its descriptor over and closedir closes it, so it gets a duplicate and the
    // Folder stays open. The duplicate shares the read position with the original, hence the
    // rewind: without it a second listing would start at the end.
    const int copy = ::fcntl(folder.descriptor(), F_DUPFD_CLOEXEC, 0);
    if (copy < 0) return errno;
    DIR* listing = ::fdopendir(copy);
    if (listing == nullptr) {
        const int error = errno;
        ::close(copy);
        return error;
    }
    ::rewinddir(listing);
    while (const dirent* entry = ::readdir(listing)) {
        const std::string_view entryName = entry->d_name;
        if (entryName != "." && entryName != "..") entries.emplace_back(entryName);
    }
    ::closedir(listing);
    return 0;
}

bool isEmptyFolder(const Folder& folder)
{
    std::vector<std::string> entries;
    return entriesOf(folder, entries) == 0 && entries.empty();
}

int removeTreeIn(const Folder& folder, std::string_view name)
{
    const std::string component(name);
    // Trying unlinkat first needs no look at the kind beforehand, which could be out of date by
    // the time of the removal.
    if (::unlinkat(folder.descriptor(), component.c_str(), 0) == 0) return 0;
    if (errno != EISDIR && errno != EPERM) return errno;  // Linux says EISDIR, POSIX allows EPERM
    const Folder inside = openFolderIn(folder, name);
    if (!inside) return errno;
    // The entries first, read whole before any is removed; then the folder.
    std::vector<std::string> entries;
    if (const int error = entriesOf(inside, entries); error != 0) return error;
    int first = 0;
    // One failure does not stop the rest: if the second of three entries fails with EACCES, the
    // third is still removed and EACCES is returned.
    for (const std::string& entry : entries)
        if (const int error = removeTreeIn(inside, entry); error != 0 && first == 0) first = error;
    // Returning here reports the real cause, not the ENOTEMPTY that removing the folder would now
    // give.
    if (first != 0) return first;
    return ::unlinkat(folder.descriptor(), component.c_str(), AT_REMOVEDIR) == 0 ? 0 : errno;
}

// Opening "." anew, not duplicating the descriptor, makes two locks on one folder exclude each
// other even within a process. Taking a second one while holding the first would therefore wait
// forever.
FolderLock::FolderLock(const Folder& folder)
    : descriptor_(::openat(folder.descriptor(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC))
{
    if (!descriptor_) throw Failure(cannotWriteMessage(folder.path(), errno));
    while (::flock(descriptor_.get(), LOCK_EX) != 0)
        if (errno != EINTR) throw Failure("Cannot lock " + nameForMessages(folder.path()) + ": " +
                                          systemReason(errno));
    held_ = true;
}

FolderLock::FolderLock(const Folder& folder, IfFree)
    : descriptor_(::openat(folder.descriptor(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC))
{
    // A failed open also ends as not held, without a throw, so false does not prove that somebody
    // else has the lock.
    held_ = descriptor_ && ::flock(descriptor_.get(), LOCK_EX | LOCK_NB) == 0;
}

FolderLock::~FolderLock()
{
    // Unlocks explicitly because a child process forked meanwhile shares the open description, and
    // closing this copy alone would leave the lock in place.
    if (held_) ::flock(descriptor_.get(), LOCK_UN);
}

int syncFileSystemOf(const Folder& folder)
{
    return ::syncfs(folder.descriptor()) == 0 ? 0 : errno;
}

int syncFolder(const Folder& folder)
{
    return ::fsync(folder.descriptor()) == 0 ? 0 : errno;
}

NameKind kindOfName(const std::filesystem::path& path)
{
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0) return NameKind::absent;
    if (S_ISREG(status.st_mode)) return NameKind::regularFile;
    if (S_ISLNK(status.st_mode)) return NameKind::symbolicLink;
    if (S_ISDIR(status.st_mode)) return NameKind::directory;
    return NameKind::other;
}

std::optional<std::string> describeForeignFile(const std::filesystem::path& path)
{
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0) return std::nullopt;
    if (S_ISREG(status.st_mode) || S_ISLNK(status.st_mode)) return std::nullopt;
    if (S_ISDIR(status.st_mode)) return "a directory";
    if (S_ISFIFO(status.st_mode)) return "a named pipe";
    if (S_ISSOCK(status.st_mode)) return "a socket";
    if (S_ISCHR(status.st_mode) || S_ISBLK(status.st_mode)) return "a device";
    return "not a regular file";
}

int removeOwnFile(const std::filesystem::path& path)
{
    switch (kindOfName(path)) {
        case NameKind::absent:
            // Let unlink tell why: no such file, or a folder on the way missing.
            break;
        case NameKind::regularFile:
        case NameKind::symbolicLink:
            break;
        case NameKind::directory:
            return EISDIR;
        case NameKind::other:
            return EEXIST;
    }
    // Should a folder take the name after the check above, unlink still refuses it.
    return ::unlink(path.c_str()) == 0 ? 0 : errno;
}

int createNewFile(const std::filesystem::path& path)
{
    return ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
}

namespace {

// Keeps descriptor when it refers to a regular file; otherwise closes it and
// gives -1 with errno set as the openers above say.
int keepIfRegular(int descriptor)
{
    // Passes a failed open through with its errno untouched, so the openers can nest the open call
    // directly.
    if (descriptor < 0) return -1;
    struct stat status {};
    int error = 0;
    if (::fstat(descriptor, &status) != 0)
        error = errno;
    else if (S_ISDIR(status.st_mode))
        error = EISDIR;
    else if (!S_ISREG(status.st_mode))
        error = EINVAL;
    if (error == 0) return descriptor;
    ::close(descriptor);
    // Set last, since close may have changed errno.
    errno = error;
    return -1;
}

}  // namespace

int openForAppending(const std::filesystem::path& path, AbsentFile absent)
{
    const int create = absent == AbsentFile::create ? O_CREAT : 0;
    // O_NONBLOCK makes opening a pipe without a reader fail at once instead of waiting; the flag
    // is cleared again below, once the file is known to be regular.
    const int descriptor =
        keepIfRegular(::open(path.c_str(), O_WRONLY | O_APPEND | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | create, 0666));
    if (descriptor >= 0) ::fcntl(descriptor, F_SETFL, ::fcntl(descriptor, F_GETFL) & ~O_NONBLOCK);
    return descriptor;
}

int openRegularFileForReading(const std::filesystem::path& path)
{
    // Without O_NOFOLLOW an input may be a symbolic link; the check for a regular file then
    // applies to its target.
    const int descriptor = keepIfRegular(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (descriptor >= 0) ::fcntl(descriptor, F_SETFL, ::fcntl(descriptor, F_GETFL) & ~O_NONBLOCK);
    return descriptor;
}

int writeAll(int descriptor, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t written = ::write(descriptor, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        // After 4 of 10 bytes are taken, the next round offers the remaining 6. On an error, the
        // part already written stays in the file.
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return 0;
}

int readUpTo(int descriptor, std::size_t limit, std::string& text)
{
    char chunk[1 << 16];
    while (limit > 0) {
        // The smaller of the two sizes keeps the total within limit: for 70000, full reads take
        // 65536 bytes and then 4464.
        const ssize_t got = ::read(descriptor, chunk, std::min(sizeof chunk, limit));
        if (got < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        if (got == 0) break;
        text.append(chunk, static_cast<std::size_t>(got));
        limit -= static_cast<std::size_t>(got);
    }
    return 0;
}

std::string nameForMessages(const std::filesystem::path& path)
{
    const std::filesystem::path normal = path.lexically_normal();
    return normal.empty() ? path.string() : normal.string();
}

std::string cannotWriteMessage(const std::filesystem::path& path, int errorNumber)
{
    return "Cannot write " + nameForMessages(path) + ": " + systemReason(errorNumber);
}

std::optional<std::string> readInputFile(const std::filesystem::path& path)
{
    const UniqueDescriptor file(openRegularFileForReading(path));
    if (file.get() < 0) {
        const int error = errno;
        // A link whose target is missing also gives ENOENT and so counts as no file.
        if (error == ENOENT) return std::nullopt;
        // EINVAL is how keepIfRegular marks a pipe or device; the system's own text for it would
        // tell the user nothing.
        throw Failure(nameForMessages(path) + ": " +
                      (error == EINVAL ? std::string("not a regular file") : systemReason(error)));
    }
    const auto tooLong = [&](std::uintmax_t size) {
        return Failure(nameForMessages(path) + ": " + std::to_string(size) + " bytes; files of at most " +
                       std::to_string(longestInputFile) + " bytes are read");
    };
    struct stat status {};
    // Refuses an oversized file before any of it is read; if fstat fails, the bounded read below
    // still holds the limit.
    if (::fstat(file.get(), &status) == 0 && static_cast<std::uintmax_t>(status.st_size) > longestInputFile)
        throw tooLong(static_cast<std::uintmax_t>(status.st_size));
    std::string text;
    // One byte past the bound tells a file that grew while it was read.
    if (const int error = readUpTo(file.get(), longestInputFile + 1, text); error != 0)
        throw Failure(nameForMessages(path) + ": " + systemReason(error));
    // A text of exactly 268435456 bytes passes, one byte more is refused. The size named here is
    // what was read, not the file's full length.
    if (text.size() > longestInputFile) throw tooLong(text.size());
    return text;
}

}  // namespace tarnevo
