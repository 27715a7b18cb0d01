#include "core/failure_report.hpp"

#include <new>

#include "core/failure.hpp"

namespace tarnevo {

int reportFailure(std::exception_ptr thrown, std::ostream& err)
{
    std::cout << std::flush;  // what the run said before reaches its reader first
    try {
        std::rethrow_exception(thrown);
    } catch (const Failure& failure) {
        if (*failure.what() != '\0') err << failure.what() << '\n' << std::flush;
        return failure.status();
    } catch (const std::bad_alloc&) {
        err << "tarnevo: not enough memory for these parameters\n" << std::flush;
    } catch (const std::exception& error) {
        err << "tarnevo: " << error.what() << '\n' << std::flush;
    }
    return runFailedStatus;
}

}  // namespace tarnevo
