/*
 * Locates shipped data files from the executable's own path; a failed lookup gives an empty value,
 * not an exception.
 */
#include "cli/data_files.hpp"

#include <system_error>

namespace tarnevo {

std::optional<std::filesystem::path> shippedDataFile(const std::filesystem::path& program, std::string_view name)
{
    // An empty path would make both candidates below relative to the current folder.
    if (program.empty()) return std::nullopt;
    const std::filesystem::path folder = program.parent_path();
    // For /usr/bin/tarnevo this tries /usr/share/tarnevo, then /usr/bin/share/tarnevo.
    for (const std::filesystem::path& candidate :
         {folder.parent_path() / "share" / "tarnevo" / name, folder / "share" / "tarnevo" / name}) {
        std::error_code error;
        if (std::filesystem::is_regular_file(candidate, error)) return candidate;
    }
    return std::nullopt;
}

std::filesystem::path runningProgram()
{
    std::error_code error;
    std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::filesystem::path() : program;
}

}  // namespace tarnevo
