/*
 * Keeps one status text on the terminal, built from counters that the start of a phase resets and
 * each window advances. Notes and warnings first wipe that text, so they begin on an empty line,
 * and lineShown_ remembers whether there is anything to wipe. A phase must be started before its
 * windows are reported, because the total and the start time come from there.
 */
#include "cli/progress.hpp"

#include <cstdio>
#include <ostream>

namespace tarnevo {
namespace {

std::string clockText(double seconds)
{
    // Rounds before splitting into minutes and seconds, so 59.6 becomes 60 and prints as "1:00",
    // not "0:60".
    const auto whole = static_cast<long long>(seconds + 0.5);
    char text[32];
    std::snprintf(text, sizeof text, "%lld:%02lld", whole / 60, whole % 60);
    return text;
}

}  // namespace

void Progress::phaseStarted(const std::string& genome, const std::string& phase, long long windows)
{
    genome_ = genome;
    phase_ = phase;
    total_ = windows;
    done_ = 0;
    record_.clear();
    size_ = 0;
    started_ = Clock::now();
    if (mode_ == Mode::log && verbose_) err_ << "tarnevo: " << genome << ": " << phase << ", " << windows << " windows\n" << std::flush;
    if (mode_ == Mode::terminal) draw(true);
}

void Progress::window(const std::string& record, int size)
{
    ++done_;
    record_ = record;
    size_ = size;
    if (mode_ == Mode::terminal) draw(false);
}

void Progress::phaseFinished()
{
    if (mode_ == Mode::terminal) draw(true);
}

void Progress::line(const std::string& text)
{
    if (mode_ == Mode::quiet) return;
    clearLine();
    err_ << text << '\n' << std::flush;
}

void Progress::detail(const std::string& text)
{
    if (verbose_) line(text);
}

void Progress::warning(const std::string& text)
{
    if (mode_ != Mode::quiet) clearLine();
    err_ << text << '\n' << std::flush;
}

void Progress::draw(bool force)
{
    const auto now = Clock::now();
    // An unforced redraw within 100 ms of the last is dropped, but the counters have already
    // moved, so the next drawn line catches up.
    if (!force && now - drawn_ < std::chrono::milliseconds(100)) return;
    drawn_ = now;
    const double elapsed = std::chrono::duration<double>(now - started_).count();
    std::string text = genome_ + (record_.empty() ? "" : " " + record_) + " " + phase_;
    if (size_ > 0) text += " window " + std::to_string(size_);
    text += ": " + std::to_string(done_) + "/" + std::to_string(total_) + " windows, " + clockText(elapsed);
    // With 10 of 40 windows done in 30 s, the rest takes 30 * 30 / 10 = 90 s: "1:30 left".
    if (done_ > 0 && total_ > done_) text += ", " + clockText(elapsed * double(total_ - done_) / double(done_)) + " left";
    err_ << "\r\x1b[K" << text << std::flush;
    lineShown_ = true;
}

void Progress::clearLine()
{
    if (!lineShown_) return;
    err_ << "\r\x1b[K" << std::flush;
    lineShown_ = false;
}

}  // namespace tarnevo
