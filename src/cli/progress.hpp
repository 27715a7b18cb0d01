// What `tarnevo run` says on standard error while it works. On a terminal one
// progress line is redrawn in place, at most ten times a second. After each
// genome a summary line, and notes and warnings as they come. With --verbose
// besides one line per phase as it starts and the details of the scan (the
// null model fitted for each window size); with --quiet, only warnings.
// Standard output stays empty, for pipes.
#pragma once

#include <chrono>
#include <iosfwd>
#include <string>

namespace tarnevo {

class Progress {
public:
    enum class Mode { terminal, log, quiet };
    Progress(std::ostream& err, Mode mode, bool verbose = false) : err_(err), mode_(mode), verbose_(verbose) {}

    void phaseStarted(const std::string& genome, const std::string& phase, long long windows);
    void window(const std::string& record, int size);
    void phaseFinished();
    // A line of its own (a note or the genome's summary), unless quiet.
    void line(const std::string& text);
    // A detail of the scan: a line of its own under --verbose only.
    void detail(const std::string& text);
    // A warning: a line of its own even when quiet (evidence not searched,
    // records skipped, a stream read without its end marker).
    void warning(const std::string& text);

private:
    using Clock = std::chrono::steady_clock;
    void draw(bool force);
    void clearLine();

    std::ostream& err_;
    Mode mode_;
    bool verbose_;
    std::string genome_;
    std::string phase_;
    std::string record_;
    int size_ = 0;
    long long done_ = 0;
    long long total_ = 0;
    Clock::time_point started_{};
    Clock::time_point drawn_{};
    bool lineShown_ = false;
};

}  // namespace tarnevo
