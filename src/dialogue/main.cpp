// Tarnevo's entry point: wires the real console, clock, working directory and
// operations into the dialogue, and turns the run's end into the exit status.
#include <unistd.h>

#include <ctime>
#include <exception>
#include <filesystem>
#include <iostream>
#include <new>

#include "core/failure.hpp"
#include "dialogue/dialogue.hpp"
#include "dialogue/scan_operations.hpp"

int main()
{
    // Unsynced, std::cout keeps its own buffer, so each way out below flushes it before an error
    // is printed or a status returned.
    std::ios::sync_with_stdio(false);
    tarnevo::Console console{std::cin, std::cout, std::cerr, isatty(STDOUT_FILENO) == 1};
    try {
        tarnevo::Environment environment{console, [] { return static_cast<std::uint32_t>(std::time(nullptr)); },
                                         std::filesystem::path(".")};
        tarnevo::ScanOperations operations(environment);
        const int status = tarnevo::runDialogue(console, operations);
        std::cout << std::flush;
        return status;
    } catch (const tarnevo::Failure& failure) {
        std::cout << std::flush;
        // An interruption noted between windows arrives here with an empty message: no line is
        // printed, only its status is returned.
        if (*failure.what() != '\0') std::cerr << failure.what() << '\n' << std::flush;
        return failure.status();
    } catch (const std::bad_alloc&) {
        // std::bad_alloc is itself a std::exception, so this handler has to stay ahead of the
        // general one to keep its own wording.
        std::cout << std::flush;
        std::cerr << "tarnevo: not enough memory for these parameters\n";
        return 1;
    } catch (const std::exception& error) {
        std::cout << std::flush;
        std::cerr << "tarnevo: " << error.what() << '\n';
        return 1;
    }
}
