#include "scan/sample_profile_cache.hpp"

#include <sys/mman.h>

#include <algorithm>
#include <bit>
#include <cassert>
#include <cmath>
#include <cstdlib>
#include <mutex>
#include <new>
#include <utility>

#include "composition/vector_clones.hpp"

namespace tarnevo {
namespace {

constexpr double microUnits = 1e6;
constexpr std::uint64_t empty = 0;

std::uint64_t keyOf(int start)
{
    return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(start)) + 1) << 32;
}

// profile[i] = N / 10^6 for the N in units[i]: the correctly rounded quotient,
// the very double the profile's own rounding makes (and the reader of a
// profile file gives back). No branch in the loop: it runs in vector registers.
TARNEVO_VECTOR_CLONES
void decode(const std::uint16_t* __restrict units, std::size_t words, double* __restrict profile)
{
    for (std::size_t i = 0; i < words; ++i) profile[i] = static_cast<double>(units[i]) / microUnits;
}

// The N of each value into units; false when one is not a whole number of
// micro-units from 0 to 65,535 that reads back as the value itself. No branch
// in the loop either: the value given back is compared bit for bit, so a
// value out of range (its N wraps around 16 bits) fails like an inexact one.
// Every value must be finite and below 2,000 in magnitude, so that its N fits
// 32 bits; a profile's values lie between 0 and 2.
TARNEVO_VECTOR_CLONES
bool encode(const double* __restrict profile, std::size_t words, std::uint16_t* __restrict units)
{
    std::uint64_t differing = 0;
    for (std::size_t i = 0; i < words; ++i) {
        const auto n = static_cast<std::int32_t>(profile[i] * microUnits + 0.5);
        units[i] = static_cast<std::uint16_t>(n);
        differing |= std::bit_cast<std::uint64_t>(static_cast<double>(units[i]) / microUnits) ^
                     std::bit_cast<std::uint64_t>(profile[i]);
    }
    return differing == 0;
}

constexpr std::size_t hugePage = std::size_t{2} << 20;

// Pools outlive their caches: one spare pool is kept for the next cache, so
// that a run of several scans pays for the pages once. A fresh pool has every
// page touched by the thread that makes it: threads that fill pages side by
// side wait for each other in the system, far longer than one thread takes to
// touch them all.
class PoolStore {
public:
    PoolStore() = default;
    PoolStore(const PoolStore&) = delete;
    PoolStore& operator=(const PoolStore&) = delete;
    ~PoolStore() { std::free(spare_); }

    std::uint16_t* take(std::size_t bytes)
    {
        {
            const std::lock_guard guard(lock_);
            if (spare_ && spareBytes_ >= bytes) return std::exchange(spare_, nullptr);
        }
        bytes = std::max<std::size_t>((bytes + hugePage - 1) / hugePage, 1) * hugePage;
        void* pool = std::aligned_alloc(hugePage, bytes);
        if (pool == nullptr) throw std::bad_alloc();
        ::madvise(pool, bytes, MADV_HUGEPAGE);  // advice only: without it the cache works as well
        for (std::size_t at = 0; at < bytes; at += 4096) static_cast<volatile char*>(pool)[at] = 0;
        const std::lock_guard guard(lock_);
        sizes_.emplace_back(static_cast<std::uint16_t*>(pool), bytes);
        return static_cast<std::uint16_t*>(pool);
    }

    void give(std::uint16_t* pool)
    {
        const std::lock_guard guard(lock_);
        const auto size = std::find_if(sizes_.begin(), sizes_.end(), [&](const auto& entry) { return entry.first == pool; });
        if (!spare_) {
            spare_ = pool;
            spareBytes_ = size->second;
            return;
        }
        sizes_.erase(size);
        std::free(pool);
    }

private:
    std::mutex lock_;
    std::uint16_t* spare_ = nullptr;
    std::size_t spareBytes_ = 0;
    std::vector<std::pair<std::uint16_t*, std::size_t>> sizes_;  // every pool made and not freed, with its bytes
};

PoolStore& pools()
{
    static PoolStore store;
    return store;
}

std::uint16_t* allocatePool(std::size_t units)
{
    return pools().take(units * sizeof(std::uint16_t));
}

}  // namespace

void SampleProfileCache::Free::operator()(std::uint16_t* pool) const noexcept
{
    pools().give(pool);
}

SampleProfileCache::SampleProfileCache(std::size_t wordCount)
    : words_(std::max<std::size_t>(wordCount, 1)),
      poolEntries_(std::min(largestEntryCount, poolBytes / (sizeof(std::uint16_t) * words_))),
      // Twice as many slots as entries: a probe never meets a full table and stays short.
      table_(std::bit_ceil(std::max<std::size_t>(2 * poolEntries_, 2))),
      pool_(allocatePool(poolEntries_ * words_))
{
    for (std::atomic<std::uint64_t>& slot : table_) slot.store(empty, std::memory_order_relaxed);
}

void SampleProfileCache::restart(int startRange)
{
    for (std::atomic<std::uint64_t>& slot : table_) slot.store(empty, std::memory_order_relaxed);
    taken_.store(0, std::memory_order_relaxed);
    capacity_ = std::min(poolEntries_, static_cast<std::size_t>(std::max(startRange, 0)));
}

std::size_t SampleProfileCache::home(int start) const
{
    // Fibonacci hashing: starts on a grid of 124 spread over the table.
    const std::uint64_t mixed = static_cast<std::uint64_t>(static_cast<std::uint32_t>(start)) * 0x9E3779B97F4A7C15u;
    return static_cast<std::size_t>(mixed >> 32) & (table_.size() - 1);
}

SampleProfileCache::Entry SampleProfileCache::entry(int start) const
{
    if (capacity_ == 0) return nullptr;
    const std::uint64_t key = keyOf(start);
    for (std::size_t slot = home(start);; slot = (slot + 1) & (table_.size() - 1)) {
        const std::uint64_t published = table_[slot].load(std::memory_order_acquire);
        if (published == empty) return nullptr;
        if ((published & ~std::uint64_t{0xFFFFFFFFu}) == key) return pool_.get() + (published & 0xFFFFFFFFu) * words_;
    }
}

void SampleProfileCache::prefetch(Entry entry) const
{
    constexpr std::size_t line = 64;
    const char* const first = reinterpret_cast<const char*>(entry);
    const std::size_t bytes = words_ * sizeof(std::uint16_t);
    for (std::size_t at = 0; at < bytes; at += line) __builtin_prefetch(first + at);
    __builtin_prefetch(first + bytes - 1);
}

void SampleProfileCache::copy(Entry entry, std::span<double> profile) const
{
    decode(entry, words_, profile.data());
}

bool SampleProfileCache::find(int start, std::span<double> profile) const
{
    if (profile.size() != words_) return false;
    const Entry found = entry(start);
    if (found) copy(found, profile);
    return found != nullptr;
}

void SampleProfileCache::keep(int start, std::span<const double> profile)
{
    if (entry(start)) return;  // kept already: a pool entry is not spent on it twice
    if (const std::optional<Staged> staged = stage(start, profile)) publish(*staged);
}

std::optional<SampleProfileCache::Staged> SampleProfileCache::stage(int start, std::span<const double> profile)
{
    if (profile.size() != words_ || taken_.load(std::memory_order_relaxed) >= capacity_) return std::nullopt;
    const std::size_t entry = taken_.fetch_add(1, std::memory_order_relaxed);
    if (entry >= capacity_) return std::nullopt;
    assert(std::all_of(profile.begin(), profile.end(), [](double value) { return std::abs(value) < 2000; }));
    if (!encode(profile.data(), words_, pool_.get() + entry * words_)) return std::nullopt;  // the entry stays unused
    return Staged{start, static_cast<std::uint32_t>(entry)};
}

void SampleProfileCache::publish(const Staged& staged)
{
    // A plain store, no atomic read-modify-write: two threads that find the
    // same slot empty at once both store, and the entry stored first is lost,
    // which costs a profile made again, never a wrong one. Each slot always
    // holds a start together with its own entry, written before it.
    const std::uint64_t key = keyOf(staged.start);
    for (std::size_t slot = home(staged.start);; slot = (slot + 1) & (table_.size() - 1)) {
        const std::uint64_t seen = table_[slot].load(std::memory_order_relaxed);
        if (seen == empty) {
            table_[slot].store(key | staged.entry, std::memory_order_release);
            return;
        }
        if ((seen & ~std::uint64_t{0xFFFFFFFFu}) == key) return;  // kept by another thread meanwhile
    }
}

std::size_t SampleProfileCache::entries() const
{
    std::size_t kept = 0;
    for (const std::atomic<std::uint64_t>& slot : table_) kept += slot.load(std::memory_order_relaxed) != empty;
    return kept;
}

}  // namespace tarnevo
