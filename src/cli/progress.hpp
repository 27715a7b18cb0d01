// What `tarnevo run` says on standard error while it works. On a terminal one
// progress line is redrawn in place, at most ten times a second; otherwise one
// line per genome and phase. After each genome a summary line. With --quiet,
// nothing. Standard output stays empty, for pipes.
#pragma once

#include <chrono>
#include <iosfwd>
#include <string>

namespace tarnevo {

class Progress {
public:
    enum class Mode { terminal, log, quiet };
    Progress(std::ostream& err, Mode mode) : err_(err), mode_(mode) {}

    void phaseStarted(const std::string& genome, const std::string& phase, long long windows);
    void window(const std::string& record, int size);
    void phaseFinished();
    // A line of its own (a note or the genome's summary), unless quiet.
    void line(const std::string& text);
    // A warning: a line of its own, quiet or not.
    void warning(const std::string& text);

private:
    using Clock = std::chrono::steady_clock;
    void draw(bool force);
    void clearLine();

    std::ostream& err_;
    Mode mode_;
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
