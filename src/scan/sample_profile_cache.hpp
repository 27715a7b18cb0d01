// SampleProfileCache: the profiles of sample windows already made during one
// window size of one scan, for the scans whose sample starts recur. Up to
// largestSingleDrawRange a sample start is (124 d) mod m for a 15-bit draw d,
// so at most 32,768 starts occur however many windows are sampled; a genome of
// 1 to 4 megabases draws most of them many times over.
//
// Every value a profile hands over is a whole number N of micro-units read
// back as N / 10^6, so an entry keeps the N of each word as 16 bits and gives
// back the very same doubles. A profile with an N above 65,535 is not kept.
//
// The cache serves one sample sequence, one window size and one profile model:
// its owner makes a fresh one for each. Lookups and insertions may come from
// any number of threads at once without a lock: an entry is written whole into
// a slot of the pool that only its writer holds, then published in the table
// by one store of its start and place together, so a reader either misses it
// or sees it complete. Slots never empty again until restart, so a probe that
// meets an empty slot has seen every entry of its start.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace tarnevo {

class SampleProfileCache {
public:
    // At most this many bytes of profiles, whatever k.
    static constexpr std::size_t poolBytes = std::size_t{16} << 20;
    // No more distinct starts than this ever occur: one per 15-bit draw.
    static constexpr std::size_t largestEntryCount = 32768;

    // A cache for profiles of wordCount values (4^k), empty until restart.
    // Holds at most min(largestEntryCount, poolBytes / (2 · wordCount))
    // profiles; the table of starts takes 16 bytes per profile more. The
    // pool (in pages of 2 MiB where the system allows) is kept for the sizes
    // that follow, and one pool no cache holds any longer is kept for the next
    // cache of the run: 16 MiB at most, besides the pools in use.
    explicit SampleProfileCache(std::size_t wordCount);

    // Forgets every entry, for samples starting below startRange (a new
    // window size): at most that many entries. No other call may run meanwhile.
    void restart(int startRange);

    // The entry of the sample at start, or nullptr when it is not cached (yet).
    using Entry = const std::uint16_t*;
    Entry entry(int start) const;
    // Asks the processor to fetch an entry before it is copied.
    void prefetch(Entry entry) const;
    // The entry's profile into profile (wordCount values).
    void copy(Entry entry, std::span<double> profile) const;

    // Copies the cached profile of the sample at start into profile and
    // returns true, or returns false when it is not cached (yet).
    bool find(int start, std::span<double> profile) const;

    // Keeps profile (values as handed over, each N / 10^6) for start, unless
    // the pool is full, one of its values does not fit 16 bits, or another
    // thread has kept it meanwhile.
    void keep(int start, std::span<const double> profile);

    // keep in two steps, for a start just found missing: stage writes the
    // entry where no other thread looks, publish makes it visible. Publishing a window's entries together spares
    // each sample the wait of an atomic operation behind the stores of its
    // profile.
    struct Staged {
        int start;
        std::uint32_t entry;
    };
    std::optional<Staged> stage(int start, std::span<const double> profile);
    void publish(const Staged& staged);

    std::size_t capacity() const { return capacity_; }  // for the present size
    std::size_t entries() const;

private:
    std::size_t home(int start) const;

    std::size_t words_;
    std::size_t poolEntries_;  // what the pool holds
    std::size_t capacity_ = 0;  // what the present size may fill
    std::vector<std::atomic<std::uint64_t>> table_;  // 0: empty; else (start + 1) << 32 | pool entry
    struct Free {
        void operator()(std::uint16_t* pool) const noexcept;
    };
    std::unique_ptr<std::uint16_t[], Free> pool_;  // poolEntries_ · words_ micro-unit counts
    std::atomic<std::size_t> taken_{0};              // pool entries handed to writers so far
};

}  // namespace tarnevo
