/*
 * Rethrows a captured exception to sort it by type, and turns it into at most one message on err
 * and an exit status.
 */
#include "core/failure_report.hpp"

#include <iostream>
#include <new>
#include <string>

#include "core/failure.hpp"

namespace tarnevo {

int reportFailure(std::exception_ptr thrown, std::ostream& err, std::string_view voice)
{
    std::cout << std::flush;  // what the run said before reaches its reader first
    const std::string speaker(voice.empty() ? std::string_view("tarnevo") : voice);
    // Failure and bad_alloc both derive from std::exception, so its handler has to come last.
    try {
        std::rethrow_exception(thrown);
    } catch (const Failure& failure) {
        if (*failure.what() != '\0')
            err << (voice.empty() ? "" : speaker + ": ") << failure.what() << '\n' << std::flush;
        return failure.status();
    } catch (const std::bad_alloc&) {
        err << speaker << ": not enough memory for these parameters\n" << std::flush;
    } catch (const std::exception& error) {
        err << speaker << ": " << error.what() << '\n' << std::flush;
    }
    // Standard exceptions other than Failure carry no status of their own.
    return runFailedStatus;
}

}  // namespace tarnevo
