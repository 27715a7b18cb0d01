/*
 * Serialises under one mutex the log text of genomes that threads write at the same time. A
 * GenomeStream gathers text in its own buffer without a lock; a flush hands it to write, which
 * prints the live genome's text and keeps the others'. Its destructor flushes before it calls
 * finish, which moves the live position on.
 */
#include "cli/ordered_log.hpp"

namespace tarnevo {

OrderedLog::OrderedLog(std::ostream& err, std::size_t genomes) : err_(err), kept_(genomes), finished_(genomes, false) {}

void OrderedLog::write(std::size_t genome, std::string_view text)
{
    const std::lock_guard lock(mutex_);
    if (genome == shown_)
        err_ << text << std::flush;
    else
        kept_[genome] += text;
}

void OrderedLog::finish(std::size_t genome)
{
    const std::lock_guard lock(mutex_);
    finished_[genome] = true;
    // If genome 1 finished first, finishing 0 prints 1's kept text, then 2's so far, and leaves 2
    // live.
    while (shown_ < finished_.size() && finished_[shown_]) {
        if (++shown_ == finished_.size()) break;
        err_ << kept_[shown_];
        std::string().swap(kept_[shown_]);
    }
    err_ << std::flush;
}

OrderedLog::GenomeStream::GenomeStream(OrderedLog& log, std::size_t genome)
    : log_(log), genome_(genome), buffer_(log, genome), stream_(&buffer_)
{
}

OrderedLog::GenomeStream::~GenomeStream()
{
    stream_.flush();
    log_.finish(genome_);
}

OrderedLog::GenomeStream::Buffer::int_type OrderedLog::GenomeStream::Buffer::overflow(int_type c)
{
    if (!traits_type::eq_int_type(c, traits_type::eof())) pending_ += traits_type::to_char_type(c);
    return traits_type::not_eof(c);
}

std::streamsize OrderedLog::GenomeStream::Buffer::xsputn(const char* text, std::streamsize count)
{
    pending_.append(text, static_cast<std::size_t>(count));
    return count;
}

int OrderedLog::GenomeStream::Buffer::sync()
{
    if (!pending_.empty()) log_.write(genome_, pending_);
    pending_.clear();
    return 0;
}

}  // namespace tarnevo
