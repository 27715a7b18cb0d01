/*
 * Genomes write in index order by one shared counter: a GenomeTurn waits until it equals its index
 * and, when destroyed, sets it to the index after.
 */
#include "cli/writing_turns.hpp"

#include <chrono>

namespace tarnevo {
namespace {

// Null while the thread holds no turn.
thread_local GenomeTurn* threadsTurn = nullptr;

}  // namespace

void WritingTurns::await(std::size_t genome)
{
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return current_ == genome; });
}

void WritingTurns::pass(std::size_t genome)
{
    {
        const std::lock_guard lock(mutex_);
        current_ = genome + 1;
    }
    // Each waiter needs a different index, so waking just one could wake the wrong thread and
    // leave the next genome asleep.
    changed_.notify_all();
}

GenomeTurn::GenomeTurn(WritingTurns& turns, std::size_t genome) : turns_(turns), genome_(genome), outer_(threadsTurn)
{
    threadsTurn = this;
}

GenomeTurn::~GenomeTurn()
{
    threadsTurn = outer_;
    take();  // a genome that wrote nothing still waits its turn, so that the next one keeps its place
    turns_.pass(genome_);
}

void GenomeTurn::take()
{
    if (taken_) return;
    const auto waiting = std::chrono::steady_clock::now();
    turns_.await(genome_);
    waitedSeconds_ = std::chrono::duration<double>(std::chrono::steady_clock::now() - waiting).count();
    taken_ = true;
}

void takeWritingTurn()
{
    if (threadsTurn != nullptr) threadsTurn->take();
}

}  // namespace tarnevo
