// What the dialogue touches outside itself: the console's three streams, the
// clock that seeds the sample generator, and the working directory where all
// of the session's fixed file names live. main wires the real ones; tests pass
// string streams, a fixed clock and a scratch directory.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <iosfwd>
#include <string>
#include <string_view>

namespace tarnevo {

// The dialogue's streams. isTerminal tells whether out is a terminal, which
// decides whether clearing the screen writes anything.
struct Console {
    std::istream& in;
    std::ostream& out;
    std::ostream& err;
    bool isTerminal = false;
    bool inputIsTerminal = false;  // whether in is read from a terminal, where a bad answer is asked again
};

// Clears the screen with ESC[2J ESC[H when out is a terminal; writes nothing on
// a pipe, a file or a string stream.
void clearScreen(Console& console);

// Calendar time in whole seconds; read only to seed the sample generator.
using SecondsClock = std::function<std::uint32_t()>;

struct Environment {
    Console& console;
    SecondsClock clock;
    std::filesystem::path directory;  // working directory of the run

    // A name typed by the user or fixed by the program, resolved as the process
    // would resolve it with this directory as its current one.
    std::filesystem::path pathOf(std::string_view name) const;
};

// The system's error report: text, a colon, a blank, the reason for errorNumber
// and a line end, on the error stream.
void reportSystemError(Console& console, std::string_view text, int errorNumber);

// Deletes a regular file or symbolic link of the working directory, never a
// directory or any other kind of file (removeOwnFile, owned_file.hpp). Returns
// 0, or the errno of the failure.
int removeFile(const Environment& environment, std::string_view name);

}  // namespace tarnevo
