/*
 * Provides the dialogue's screen clearing, name resolution, file removal and system error lines,
 * working on the Console or Environment passed in and keeping no state of its own.
 */
#include "dialogue/environment.hpp"

#include "core/failure.hpp"
#include "core/owned_file.hpp"

#include <ostream>
#include <system_error>

namespace tarnevo {

void clearScreen(Console& console)
{
    if (!console.isTerminal) return;
    console.out << "\x1b[2J\x1b[H" << std::flush;
}

std::filesystem::path Environment::pathOf(std::string_view name) const
{
    // An absolute name replaces directory altogether; a relative one is appended to it.
    return directory / std::filesystem::path(name);
}

void reportSystemError(Console& console, std::string_view text, int errorNumber)
{
    console.err << text << ": " << systemReason(errorNumber) << '\n' << std::flush;
}

int removeFile(const Environment& environment, std::string_view name)
{
    return removeOwnFile(environment.pathOf(name));
}

}  // namespace tarnevo
