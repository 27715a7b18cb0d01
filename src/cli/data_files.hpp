// The data files shipped with the program (data/ of the sources), found
// without configuration: an installed program finds them in share/tarnevo
// beside its bin folder (`make install` puts them in PREFIX/share/tarnevo),
// a program in a build folder in that folder's share/tarnevo, where CMake
// copies them when it configures the build.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

namespace tarnevo {

// The profile HMMs of the mobility-gene families (Pfam-A 29.0).
inline constexpr std::string_view mobilityHmmFileName = "mobility-genes.hmm.gz";

// The file `name` of PROGRAM_FOLDER/../share/tarnevo, else of
// PROGRAM_FOLDER/share/tarnevo; nothing when neither is a regular file.
std::optional<std::filesystem::path> shippedDataFile(const std::filesystem::path& program, std::string_view name);

// The running program's own file (/proc/self/exe resolved); empty when the
// system does not say.
std::filesystem::path runningProgram();

}  // namespace tarnevo
