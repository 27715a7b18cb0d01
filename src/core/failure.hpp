// Failure: the one way a run ends before its time. It carries the exit status
// the process should end with and the line (or lines) that say why; only the
// front end's entry point (core/failure_report.hpp), and the tests, catch it
// and write the message.
//
// How a message is worded, everywhere: it names the value, what was expected
// and where; a place in a file is "FILE:LINE: " (placeInFile); the system's
// reason for a failed call is systemReason's text; a message ends without a
// period; and it carries no program name: the command line puts "tarnevo
// COMMAND: " before it where it is reported, and the dialogue shows it as is.
#pragma once

#include <stdexcept>
#include <string>
#include <system_error>

namespace tarnevo {

// Conventional exit statuses of Tarnevo's command lines.
inline constexpr int runFailedStatus = 1;   // the run started and could not finish
inline constexpr int usageErrorStatus = 2;  // the command line itself is wrong

class Failure : public std::runtime_error {
public:
    explicit Failure(const std::string& message, int status = runFailedStatus)
        : std::runtime_error(message), status_(status)
    {
    }

    int status() const noexcept { return status_; }

private:
    int status_;
};

// The system's reason for a failed call, from its errno: "No such file or directory".
inline std::string systemReason(int errorNumber)
{
    return std::generic_category().message(errorNumber);
}

// A line of a file as messages name it: "islands.bed:12".
inline std::string placeInFile(const std::string& file, long long line)
{
    return file + ":" + std::to_string(line);
}

}  // namespace tarnevo
