#include "core/stop_cleanup.hpp"

#include <limits.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cstring>

namespace tarnevo {
namespace {

// Fixed slots, so that the handler reads them without locks or allocation.
// A slot is free, being filled (not yet for the handler), or entered. More
// tools and files than slots at once (far more than the threads a run has)
// go unentered: they are still killed and removed on every other way out.
enum SlotState : int { freeSlot = 0, filling = 1, entered = 2 };
constexpr int slotCount = 256;

struct GroupSlot {
    std::atomic<int> state{freeSlot};
    pid_t group = 0;
};

struct FileSlot {
    std::atomic<int> state{freeSlot};
    char path[PATH_MAX] = {};
};

std::array<GroupSlot, slotCount> groups;
std::atomic<int> entering{0};
static_assert(std::atomic<int>::is_always_lock_free);
std::array<FileSlot, slotCount> files;

template <typename Slots>
int takeSlot(Slots& slots)
{
    for (int i = 0; i < slotCount; ++i) {
        int expected = freeSlot;
        if (slots[static_cast<std::size_t>(i)].state.compare_exchange_strong(expected, filling)) return i;
    }
    return -1;
}

template <typename Slots>
void freeSlotOf(Slots& slots, int slot)
{
    if (slot >= 0) slots[static_cast<std::size_t>(slot)].state.store(freeSlot);
}

}  // namespace

GroupKilledAtStop::GroupKilledAtStop(pid_t group) noexcept : slot_(takeSlot(groups))
{
    if (slot_ < 0) return;
    groups[static_cast<std::size_t>(slot_)].group = group;
    groups[static_cast<std::size_t>(slot_)].state.store(entered);
}

GroupKilledAtStop::~GroupKilledAtStop() { freeSlotOf(groups, slot_); }

FileRemovedAtStop::FileRemovedAtStop(const std::string& path) noexcept : slot_(-1)
{
    if (path.size() >= PATH_MAX) return;
    slot_ = takeSlot(files);
    if (slot_ < 0) return;
    FileSlot& slot = files[static_cast<std::size_t>(slot_)];
    std::memcpy(slot.path, path.c_str(), path.size() + 1);
    slot.state.store(entered);
}

FileRemovedAtStop::~FileRemovedAtStop() { freeSlotOf(files, slot_); }

EnteringAtStop::EnteringAtStop() noexcept
{
    sigset_t stops;
    sigemptyset(&stops);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&stops, signal);
    ::pthread_sigmask(SIG_BLOCK, &stops, &previous_);
    entering.fetch_add(1);
}

EnteringAtStop::~EnteringAtStop()
{
    entering.fetch_sub(1);
    ::pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
}

void cleanUpForStop() noexcept
{
    // The threads making an entry cannot be interrupted by this signal, and
    // finish in a moment; the wait is bounded all the same.
    for (long spin = 0; entering.load() > 0 && spin < 100000000; ++spin) {
    }
    for (GroupSlot& slot : groups)
        if (slot.state.load() == entered && slot.group > 0) ::kill(-slot.group, SIGKILL);
    for (FileSlot& slot : files)
        if (slot.state.load() == entered) ::unlink(slot.path);
}

}  // namespace tarnevo
