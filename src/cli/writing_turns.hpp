// The order in which the genomes of one `tarnevo run`, worked on at once,
// write: one genome at a time and in the order given, each its folder and then
// its row of the folder's table, so that the table lists them in that order
// and at any moment a signal may end the run, the folders written are those
// of the table's rows, as in a run of one genome after the other.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <mutex>

namespace tarnevo {

class WritingTurns {
public:
    // Waits until every genome before genome (0 the first) has had its turn.
    void await(std::size_t genome);
    // Genome's turn is over: the next genome may write.
    void pass(std::size_t genome);

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::size_t current_ = 0;
};

// A genome's turn, for the thread that works on it. While it lives, the
// files this thread writes under DeferredSignals (cli/deferred_signals.hpp)
// wait for the turn first; the turn is passed as it goes.
class GenomeTurn {
public:
    GenomeTurn(WritingTurns& turns, std::size_t genome);
    ~GenomeTurn();
    GenomeTurn(const GenomeTurn&) = delete;
    GenomeTurn& operator=(const GenomeTurn&) = delete;

    // Waits for the turn, once; later calls return at once.
    void take();
    // How long take() waited, so that a genome's writing time leaves it out.
    double waitedSeconds() const { return waitedSeconds_; }

private:
    WritingTurns& turns_;
    std::size_t genome_;
    bool taken_ = false;
    double waitedSeconds_ = 0;
    GenomeTurn* outer_;
};

// Takes the turn of the genome the calling thread works on, if any.
void takeWritingTurn();

}  // namespace tarnevo
