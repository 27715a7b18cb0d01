// Atomic file replacement: a result file is written whole under a temporary
// name in its own folder and then renamed onto its name, so a reader sees
// either the old file or the complete new one, never a part. A symbolic link at
// the name is replaced by the new file; the file it pointed to is left alone.
//
// Atomic folder replacement: a result folder (a genome's, with its record
// folders) is written whole under a temporary name beside the old one and
// swapped in by one rename, so the folder is either the old one, whole, or
// the new one, whole; files of an earlier run never mix with the new ones.
#pragma once

#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "core/owned_file.hpp"

namespace tarnevo {

// Whether a file is flushed to disk before it is renamed onto its name
// (fsync), or left for the caller to flush with the others (syncFileSystemOf).
enum class Durability { flushEachFile, flushedByCaller };

// Writes content to file as described above. The new file gets the usual mode
// of a created file (0666 less the umask). On any failure (the folder cannot be
// written, the disk is full, the name is taken by a folder, ...) throws a
// Failure "Cannot write FILE: REASON" and leaves no temporary file behind; an
// existing file of that name is then unchanged.
void writeFileAtomically(const std::filesystem::path& file, std::string_view content);

// The same for the file called name (one component) inside folder, found
// through the folder's descriptor.
void writeFileAtomically(const Folder& folder, std::string_view name, std::string_view content,
                         Durability durability = Durability::flushEachFile);

// One file of a folder written by replaceFolderAtomically: its path inside the
// folder ("islands.bed", "chr1/KL-first.txt"), relative, '/' separated, with
// no "." or ".." component, and its whole text.
struct FolderFile {
    std::string path;
    std::string text;
};

// Called before each file is written and once more, after the flush, before
// the swap; it may throw to give the writing up (an interruption), which
// removes the temporary folder as any failure does.
using WritingCheckpoint = std::function<void()>;

// Called with the folder that lies at the name when the swap comes, which
// may be another than the one there when the writing began; throws a Failure
// to keep that folder and give the writing up.
using ReplacedFolderCheck = std::function<void(const Folder& old)>;

// Writes files into a new folder of a temporary name (".tarnevo-tmp-PID-N")
// inside parent, flushes them all to disk with one syncfs, then swaps it in
// for name: a rename onto an absent name, or an exchange of the two names
// (renameat2 RENAME_EXCHANGE, or on file systems without it a rename of the
// old folder aside first) after which the old folder is removed. Whatever
// lay at name before (a folder of an earlier run, a symbolic link, a file) is
// replaced as a whole; a link's target is never touched. A folder there is
// first given to mayReplace, when one is given, and once more after the
// swap has moved it aside and before it is removed; a refusal the second time
// swaps it back. The folder of parent is flushed last, so the swap itself is
// on disk when this returns. On any failure throws a Failure "Cannot write
// PATH: REASON" naming the file or folder (or mayReplace's own), removes the
// temporary folder and leaves name as it was.
//
// The temporary folder is locked (flock) while this call lives, so that a
// later writer tells it from one a process left behind when it died; see
// removeAbandonedTemporaries. Writers that share a parent call both under the
// parent's FolderLock.
void replaceFolderAtomically(const Folder& parent, std::string_view name, std::span<const FolderFile> files,
                             const WritingCheckpoint& checkpoint = {}, const ReplacedFolderCheck& mayReplace = {});

// Removes the temporary folders of replaceFolderAtomically in parent whose
// writer is gone (killed before it could clean up): those nobody holds
// locked. To be called under the parent's FolderLock, so that no writer is
// between making its temporary folder and locking it. Returns how many went.
int removeAbandonedTemporaries(const Folder& parent);

}  // namespace tarnevo
