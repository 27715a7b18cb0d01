#include "core/atomic_file.hpp"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <map>
#include <optional>
#include <string>
#include <utility>

#include "core/failure.hpp"

namespace tarnevo {

namespace {

[[noreturn]] void fail(const std::filesystem::path& file, int errorNumber)
{
    throw Failure(cannotWriteMessage(file, errorNumber));
}

// A name for a temporary inside one folder, new for every call in this process.
std::string temporaryName(std::string_view stem)
{
    static std::atomic<unsigned> counter{0};
    return std::string(stem) + std::to_string(::getpid()) + "-" + std::to_string(counter++);
}

// The temporary file: a descriptor and a name in its folder, both given up
// unless the rename has made the file the real one.
class TemporaryFile {
public:
    TemporaryFile(const Folder& folder, std::string_view name) : folder_(folder)
    {
        const std::filesystem::path file = folder.path() / name;
        for (int attempt = 0; attempt < 100; ++attempt) {
            name_ = temporaryName(std::string(name) + ".tmp-");
            descriptor_ = UniqueDescriptor(::openat(folder.descriptor(), name_.c_str(),
                                                    O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
            if (descriptor_) return;
            if (errno != EEXIST) fail(file, errno);
        }
        fail(file, EEXIST);
    }
    ~TemporaryFile()
    {
        descriptor_.reset();
        if (!committed_) ::unlinkat(folder_.descriptor(), name_.c_str(), 0);
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    // Writes everything, retrying short writes; returns 0 or the errno.
    int write(std::string_view content) { return writeAll(descriptor_.get(), content); }

    // Flushes to disk when asked, closes and renames onto name; 0 or the errno.
    int commit(std::string_view name, Durability durability)
    {
        if (durability == Durability::flushEachFile && ::fsync(descriptor_.get()) != 0) return errno;
        if (const int error = descriptor_.close(); error != 0) return error;
        if (::renameat(folder_.descriptor(), name_.c_str(), folder_.descriptor(), std::string(name).c_str()) != 0)
            return errno;
        committed_ = true;
        return 0;
    }

private:
    const Folder& folder_;
    std::string name_;
    UniqueDescriptor descriptor_;
    bool committed_ = false;
};

constexpr std::string_view temporaryFolderStem = ".tarnevo-tmp-";
constexpr std::string_view asideFolderStem = ".tarnevo-old-";

// A new folder of a temporary name inside parent, removed with all it holds
// unless it has been swapped in.
class TemporaryFolder {
public:
    TemporaryFolder(const Folder& parent, const std::filesystem::path& shownAs) : parent_(parent)
    {
        for (int attempt = 0; attempt < 100; ++attempt) {
            name_ = temporaryName(temporaryFolderStem);
            if (::mkdirat(parent.descriptor(), name_.c_str(), 0777) == 0) {
                created_ = true;
                folder_ = openFolderIn(parent, name_);
                if (!folder_) {
                    const int error = errno;
                    removeTreeIn(parent, name_);
                    fail(shownAs, error);
                }
                // Locked while it is being written: the mark of a live writer.
                lock_.emplace(folder_, FolderLock::IfFree{});
                if (!lock_->held()) {
                    const int error = errno;
                    removeTreeIn(parent, name_);
                    fail(shownAs, error);
                }
                return;
            }
            if (errno != EEXIST) fail(shownAs, errno);
        }
        fail(shownAs, EEXIST);
    }
    ~TemporaryFolder()
    {
        if (created_) removeTreeIn(parent_, name_);
    }
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;

    const Folder& folder() const { return folder_; }
    const std::string& name() const { return name_; }
    // The folder is someone else's now (swapped in); the name may hold the old one.
    void release() { created_ = false; }

private:
    const Folder& parent_;
    std::string name_;
    Folder folder_;
    std::optional<FolderLock> lock_;
    bool created_ = false;
};

// Writes text as the new file name inside folder: the folder is fresh, so the
// name is free and no temporary is needed.
void writeNewFile(const Folder& folder, const std::string& name, std::string_view text,
                  const std::filesystem::path& shownAs)
{
    UniqueDescriptor file(
        ::openat(folder.descriptor(), name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
    if (!file) fail(shownAs, errno);
    if (const int error = writeAll(file.get(), text); error != 0) fail(shownAs, error);
    if (const int error = file.close(); error != 0) fail(shownAs, error);
}

// Moves the temporary folder onto name. Returns 0 or the errno; on success the
// temporary name holds whatever lay at name before, or nothing.
int swapIn(const Folder& parent, const std::string& temporary, const std::string& name)
{
    const int at = parent.descriptor();
    if (::renameat2(at, temporary.c_str(), at, name.c_str(), RENAME_NOREPLACE) == 0) return 0;
    if (errno == EEXIST) {
        if (::renameat2(at, temporary.c_str(), at, name.c_str(), RENAME_EXCHANGE) == 0) return 0;
        if (errno != EINVAL && errno != ENOSYS) return errno;
    } else if (errno != EINVAL && errno != ENOSYS) {
        return errno;
    } else if (kindOfNameIn(parent, name) == NameKind::absent) {
        return ::renameat(at, temporary.c_str(), at, name.c_str()) == 0 ? 0 : errno;
    }
    // No exchange on this file system: the old folder goes aside, the new one
    // takes its name, and the old one then takes the temporary's name.
    const std::string aside = temporaryName(asideFolderStem);
    if (::renameat(at, name.c_str(), at, aside.c_str()) != 0) return errno;
    if (::renameat(at, temporary.c_str(), at, name.c_str()) != 0) {
        const int error = errno;
        ::renameat(at, aside.c_str(), at, name.c_str());
        return error;
    }
    return ::renameat(at, aside.c_str(), at, temporary.c_str()) == 0 ? 0 : errno;
}

// Gives the folder at name, if a folder is there, to check, named as shownAs.
void checkFolderAt(const Folder& parent, const std::string& name, const std::filesystem::path& shownAs,
                   const ReplacedFolderCheck& check)
{
    if (kindOfNameIn(parent, name) != NameKind::directory) return;
    UniqueDescriptor descriptor(
        ::openat(parent.descriptor(), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!descriptor) fail(shownAs, errno);
    check(Folder(std::move(descriptor), shownAs));
}

}  // namespace

void writeFileAtomically(const Folder& folder, std::string_view name, std::string_view content,
                         Durability durability)
{
    const std::filesystem::path file = folder.path() / name;
    TemporaryFile temporary(folder, name);
    if (const int error = temporary.write(content); error != 0) fail(file, error);
    if (const int error = temporary.commit(name, durability); error != 0) fail(file, error);
}

void writeFileAtomically(const std::filesystem::path& file, std::string_view content)
{
    const Folder folder = openFolder(file.parent_path());
    if (!folder) fail(file, errno);
    writeFileAtomically(folder, file.filename().string(), content);
}

void replaceFolderAtomically(const Folder& parent, std::string_view name, std::span<const FolderFile> files,
                             const WritingCheckpoint& checkpoint, const ReplacedFolderCheck& mayReplace)
{
    const std::filesystem::path shownAs = parent.path() / name;
    TemporaryFolder temporary(parent, shownAs);
    std::map<std::string, Folder> subfolders;  // by their path inside, "" the folder itself
    for (const FolderFile& file : files) {
        if (checkpoint) checkpoint();
        const std::size_t slash = file.path.rfind('/');
        const std::string inside = slash == std::string::npos ? std::string() : file.path.substr(0, slash);
        const std::string fileName = file.path.substr(slash == std::string::npos ? 0 : slash + 1);
        const Folder* folder = &temporary.folder();
        if (!inside.empty()) {
            auto found = subfolders.find(inside);
            if (found == subfolders.end()) {
                // Each level is made inside the one above it, never through a link.
                const Folder* above = &temporary.folder();
                Folder made;
                std::string walked;
                for (std::size_t from = 0; from <= inside.size();) {
                    const std::size_t to = std::min(inside.find('/', from), inside.size());
                    walked = inside.substr(0, to);
                    made = openFolderIn(*above, std::string_view(inside).substr(from, to - from),
                                        AbsentFolder::create);
                    if (!made) fail(shownAs / walked, errno);
                    found = subfolders.insert_or_assign(walked, std::move(made)).first;
                    above = &found->second;
                    from = to + 1;
                }
            }
            folder = &found->second;
        }
        writeNewFile(*folder, fileName, file.text, shownAs / file.path);
    }
    if (const int error = syncFileSystemOf(temporary.folder()); error != 0) fail(shownAs, error);
    if (checkpoint) checkpoint();  // the last moment to give up: the swap is next
    const std::string target(name);
    // What lies at the name now, not what lay there when the writing began.
    if (mayReplace) checkFolderAt(parent, target, shownAs, mayReplace);
    if (const int error = swapIn(parent, temporary.name(), target); error != 0) fail(shownAs, error);
    if (mayReplace) {
        // A folder put there between the check and the swap is checked aside,
        // before anything removes it, and goes back when refused.
        try {
            checkFolderAt(parent, temporary.name(), shownAs, mayReplace);
        } catch (const Failure&) {
            if (const int error = swapIn(parent, temporary.name(), target); error != 0) {
                temporary.release();  // it holds the refused folder: never removed
                throw Failure("Cannot put the folder " + nameForMessages(shownAs) + " back in its place: " +
                              systemReason(error) + "; it is at " + nameForMessages(parent.path() / temporary.name()));
            }
            throw;
        }
    }
    // The temporary name now holds the old folder, if there was one: it goes
    // with the temporary. The swap reaches the disk with the parent's entries.
    removeTreeIn(parent, temporary.name());
    temporary.release();
    syncFolder(parent);
}

}  // namespace tarnevo

namespace tarnevo {

int removeAbandonedTemporaries(const Folder& parent)
{
    std::vector<std::string> entries;
    if (entriesOf(parent, entries) != 0) return 0;
    int removed = 0;
    for (const std::string& entry : entries) {
        const bool temporary = entry.starts_with(temporaryFolderStem);
        if (!temporary && !entry.starts_with(asideFolderStem)) continue;
        const Folder folder = openFolderIn(parent, entry);
        if (!folder) continue;  // not a folder of ours
        // A live writer holds its temporary folder locked; an aside folder
        // lives only inside a swap, which the caller's lock keeps out.
        if (temporary && !FolderLock(folder, FolderLock::IfFree{}).held()) continue;
        if (removeTreeIn(parent, entry) == 0) ++removed;
    }
    return removed;
}

}  // namespace tarnevo
