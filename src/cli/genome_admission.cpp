#include "cli/genome_admission.hpp"

#include <system_error>
#include <utility>

namespace tarnevo {

GenomeAdmission::GenomeAdmission(std::vector<std::uintmax_t> sizes, std::uintmax_t bound)
    : sizes_(std::move(sizes)), bound_(bound)
{
}

bool mayStart(std::uintmax_t size, std::uintmax_t inWork, std::size_t genomesInWork, std::uintmax_t bound)
{
    return genomesInWork == 0 || (size <= bound && inWork <= bound - size);
}

// Admission in the order given is what keeps the writing turns from waiting
// on each other: every genome in work comes before the one that waits, so the
// first of them can always write, finish and free its bytes.
std::optional<std::size_t> GenomeAdmission::admit()
{
    std::unique_lock lock(mutex_);
    freed_.wait(lock, [&] {
        return next_ == sizes_.size() || mayStart(sizes_[next_], inWork_, genomesInWork_, bound_);
    });
    if (next_ == sizes_.size()) return std::nullopt;
    inWork_ += sizes_[next_];
    ++genomesInWork_;
    return next_++;
}

void GenomeAdmission::release(std::size_t genome)
{
    {
        const std::lock_guard lock(mutex_);
        inWork_ -= sizes_[genome];
        --genomesInWork_;
    }
    freed_.notify_all();
}

std::uintmax_t inputBytes(const std::filesystem::path& genome)
{
    std::error_code error;
    if (!std::filesystem::is_regular_file(genome, error)) return 0;
    const std::uintmax_t size = std::filesystem::file_size(genome, error);
    return error ? 0 : size;
}

}  // namespace tarnevo
