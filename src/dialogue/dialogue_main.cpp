// The dialogue as a whole program: the real console, clock, working directory
// and operations wired into it, and the run's end turned into the exit status.
#include "dialogue/dialogue_main.hpp"

#include <unistd.h>

#include <ctime>
#include <exception>
#include <filesystem>
#include <iostream>
#include <new>

#include "core/failure.hpp"
#include "dialogue/dialogue.hpp"
#include "dialogue/scan_operations.hpp"

namespace tarnevo {

int runDialogueProgram()
{
    Console console{std::cin, std::cout, std::cerr, isatty(STDOUT_FILENO) == 1};
    try {
        Environment environment{console, [] { return static_cast<std::uint32_t>(std::time(nullptr)); },
                                std::filesystem::path(".")};
        ScanOperations operations(environment);
        const int status = runDialogue(console, operations);
        std::cout << std::flush;
        return status;
    } catch (const Failure& failure) {
        std::cout << std::flush;
        if (*failure.what() != '\0') std::cerr << failure.what() << '\n' << std::flush;
        return failure.status();
    } catch (const std::bad_alloc&) {
        std::cout << std::flush;
        std::cerr << "tarnevo: not enough memory for these parameters\n";
        return 1;
    } catch (const std::exception& error) {
        std::cout << std::flush;
        std::cerr << "tarnevo: " << error.what() << '\n';
        return 1;
    }
}

}  // namespace tarnevo
