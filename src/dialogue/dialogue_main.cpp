// The dialogue as a whole program: the real console, clock, working directory
// and operations wired into it, and the run's end turned into the exit status.
#include "dialogue/dialogue_main.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <filesystem>
#include <iostream>

#include "core/failure.hpp"
#include "core/failure_report.hpp"
#include "core/owned_file.hpp"
#include "dialogue/dialogue.hpp"
#include "dialogue/interruption.hpp"
#include "dialogue/scan_operations.hpp"

namespace tarnevo {

namespace {

constexpr char anotherSession[] = "another Tarnevo session is working in this folder";

// One session per folder: an exclusive lock on the working folder itself (no
// lock file to leave behind), held until the process ends, when the system
// lets it go. Taken before anything is deleted or written.
UniqueDescriptor lockWorkingFolder()
{
    UniqueDescriptor folder(::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder) return folder;  // a folder that cannot be read is not locked; its files fail on their own
    if (::flock(folder.get(), LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) throw Failure(anotherSession);
    return folder;
}

}  // namespace

int runDialogueProgram()
{
    Console console{std::cin, std::cout, std::cerr, isatty(STDOUT_FILENO) == 1, isatty(STDIN_FILENO) == 1};
    installInterruptionHandlers();
    // The dialogue's failures are its own texts: they are shown as they are.
    return statusOf(
        [&] {
            const UniqueDescriptor folderLock = lockWorkingFolder();
            Environment environment{console, [] { return static_cast<std::uint32_t>(std::time(nullptr)); },
                                    std::filesystem::path()};
            ScanOperations operations(environment);
            const int status = runDialogue(console, operations);
            std::cout << std::flush;
            return status;
        },
        std::cerr, "");
}

}  // namespace tarnevo
