// Failure: the one way a run ends before its time. It carries the exit status
// the process should end with and the line (or lines) that say why; only the
// front end's entry point, and the tests, catch it and write the message.
#pragma once

#include <stdexcept>
#include <string>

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

}  // namespace tarnevo
