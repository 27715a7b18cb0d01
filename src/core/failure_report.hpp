// The one place a front end's entry point turns what a run threw into its
// exit status and the line that says why, on standard error.
#pragma once

#include <exception>
#include <ostream>
#include <string_view>

namespace tarnevo {

// Writes the message of thrown on err after flushing standard output, and
// returns the exit status: the Failure's, or runFailedStatus. voice is who
// speaks: the program and its command ("tarnevo run"), written with ": "
// before the message, or empty for the dialogue, whose messages are its own
// texts and shown as they are. What is not a Failure is said in the voice, or
// as "tarnevo" without one: "tarnevo run: not enough memory for these
// parameters". A Failure with an empty message (a signal's end) prints
// nothing. Exceptions that are not std::exception are thrown on.
int reportFailure(std::exception_ptr thrown, std::ostream& err, std::string_view voice);

// Runs body and returns its status, or reportFailure's for what it throws.
template <typename Body>
int statusOf(Body&& body, std::ostream& err, std::string_view voice)
{
    try {
        return body();
    } catch (...) {
        return reportFailure(std::current_exception(), err, voice);
    }
}

}  // namespace tarnevo
