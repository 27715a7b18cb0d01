// Atomic file replacement: a result file is written whole under a temporary
// name in its own folder and then renamed onto its name, so a reader sees
// either the old file or the complete new one, never a part. A symbolic link at
// the name is replaced by the new file; the file it pointed to is left alone.
#pragma once

#include <filesystem>
#include <string_view>

namespace tarnevo {

// Writes content to file as described above. The new file gets the usual mode
// of a created file (0666 less the umask). On any failure (the folder cannot be
// written, the disk is full, the name is taken by a folder, ...) throws a
// Failure "Cannot write FILE: REASON" and leaves no temporary file behind; an
// existing file of that name is then unchanged.
void writeFileAtomically(const std::filesystem::path& file, std::string_view content);

}  // namespace tarnevo
