// Standard error shared by the genomes of one `tarnevo run` worked on at
// once. Each genome writes into a stream of its own; the first genome not yet
// finished goes straight through, and what the genomes after it write is kept
// until it is finished, so that the log reads line for line as a run of one
// genome after the other does, and the genome being shown is always live.
#pragma once

#include <cstddef>
#include <mutex>
#include <ostream>
#include <streambuf>
#include <string>
#include <string_view>
#include <vector>

namespace tarnevo {

class OrderedLog {
public:
    OrderedLog(std::ostream& err, std::size_t genomes);
    OrderedLog(const OrderedLog&) = delete;
    OrderedLog& operator=(const OrderedLog&) = delete;

    // A genome's stream: its text reaches the log at every flush (Progress
    // flushes after each line), and the genome is finished when it goes.
    class GenomeStream {
    public:
        GenomeStream(OrderedLog& log, std::size_t genome);
        ~GenomeStream();
        GenomeStream(const GenomeStream&) = delete;
        GenomeStream& operator=(const GenomeStream&) = delete;

        std::ostream& stream() { return stream_; }

    private:
        class Buffer final : public std::streambuf {
        public:
            Buffer(OrderedLog& log, std::size_t genome) : log_(log), genome_(genome) {}

        protected:
            int_type overflow(int_type c) override;
            std::streamsize xsputn(const char* text, std::streamsize count) override;
            int sync() override;

        private:
            OrderedLog& log_;
            std::size_t genome_;
            std::string pending_;
        };

        OrderedLog& log_;
        std::size_t genome_;
        Buffer buffer_;
        std::ostream stream_;
    };

private:
    void write(std::size_t genome, std::string_view text);
    void finish(std::size_t genome);

    std::mutex mutex_;
    std::ostream& err_;
    std::size_t shown_ = 0;           // the genome whose text goes straight through
    std::vector<std::string> kept_;   // what the genomes after it wrote meanwhile
    std::vector<bool> finished_;
};

}  // namespace tarnevo
