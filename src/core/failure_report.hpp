// The one place a front end's entry point turns what a run threw into its
// exit status and the line that says why, on standard error.
#pragma once

#include <exception>
#include <iostream>

namespace tarnevo {

// Writes the message of thrown (a Failure's own line, or "tarnevo: " and the
// reason of anything else) on err after flushing standard output, and returns
// the exit status: the Failure's, or runFailedStatus. A Failure with an empty
// message (a signal's end) prints nothing. Exceptions that are not
// std::exception are thrown on.
int reportFailure(std::exception_ptr thrown, std::ostream& err = std::cerr);

// Runs body and returns its status, or reportFailure's for what it throws.
template <typename Body>
int statusOf(Body&& body, std::ostream& err = std::cerr)
{
    try {
        return body();
    } catch (...) {
        return reportFailure(std::current_exception(), err);
    }
}

}  // namespace tarnevo
