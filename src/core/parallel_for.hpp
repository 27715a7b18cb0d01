// parallelFor: the one way Tarnevo spreads work over threads. The body runs
// once for each index 0..count-1 on min(threads, count) threads; the worker
// number (0..threads-1, worker 0 being the calling thread) lets a body keep
// scratch of its own per thread. Indexes are handed out in increasing order,
// each to the next free worker, so a body whose result depends only on its
// index gives the same results at every thread count.
//
// Failures: whatever a body throws, of any type, is carried to the caller once
// every thread is joined. After a throw no further index is handed out; of
// the indexes that threw, the lowest one's exception is the one rethrown (all
// indexes below it have run by then, so it is the same at every thread count).
// The threads are kept between calls and reused (a call that finds none
// waiting starts new ones), so that the many short calls of a scan do not
// start and join their threads each time; the variant given a ThreadStarter
// starts and joins its own.
//
// A thread that cannot start (the system refuses one under a limit on
// processes or address space) is a ThreadStartFailure "cannot start N
// threads: REASON; try fewer with -t", thrown after the threads that did
// start are joined.
#pragma once

#include <cstddef>
#include <functional>
#include <thread>

#include "core/failure.hpp"

namespace tarnevo {

// The Failure of a thread that could not start, so that a front end may say
// which genome it was working on.
class ThreadStartFailure : public Failure {
public:
    using Failure::Failure;
};

using ParallelBody = std::function<void(std::size_t index, int worker)>;

// Starts one thread running the given work; throws std::system_error when the
// system refuses it, as std::thread's constructor does.
using ThreadStarter = std::function<std::thread(std::function<void()> work)>;

void parallelFor(std::size_t count, int threads, const ParallelBody& body);

// The same, with the threads started through `start`: a caller that must see
// a refused thread start (its tests) passes a starter that refuses one.
void parallelFor(std::size_t count, int threads, const ParallelBody& body, const ThreadStarter& start);

}  // namespace tarnevo
