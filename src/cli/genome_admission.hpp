// Which genome of one `tarnevo run` may start next. The genomes start in the
// order given, a few at once; a batch of large genomes runs fewer at once, so
// that the genomes held in memory stay within a bound of input bytes instead
// of growing with the number of workers.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <vector>

namespace tarnevo {

class GenomeAdmission {
public:
    // sizes: each genome's input bytes, in the order given. A genome is
    // admitted while the genomes in work with it hold at most bound bytes;
    // one alone is always admitted, whatever its size.
    GenomeAdmission(std::vector<std::uintmax_t> sizes, std::uintmax_t bound);

    // Waits until the next genome, in the order given, may start and returns
    // it; nullopt when every genome has started.
    std::optional<std::size_t> admit();
    // Genome is finished, written or failed: its bytes are free.
    void release(std::size_t genome);

private:
    std::mutex mutex_;
    std::condition_variable freed_;
    std::vector<std::uintmax_t> sizes_;
    std::uintmax_t bound_;
    std::uintmax_t inWork_ = 0;
    std::size_t genomesInWork_ = 0;
    std::size_t next_ = 0;
};

// Whether a genome of size bytes may start beside genomesInWork genomes that
// hold inWork bytes: alone always, else while all of them stay within bound.
bool mayStart(std::uintmax_t size, std::uintmax_t inWork, std::size_t genomesInWork, std::uintmax_t bound);

// The bytes a genome's input file holds on disk, as a measure of the memory
// its run takes; 0 when the file cannot be looked at (its run says why).
std::uintmax_t inputBytes(const std::filesystem::path& genome);

}  // namespace tarnevo
