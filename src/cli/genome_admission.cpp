#include "cli/genome_admission.hpp"

#include <system_error>
#include <utility>

namespace tarnevo {

GenomeAdmission::GenomeAdmission(std::vector<std::uintmax_t> sizes, std::uintmax_t bound)
    : sizes_(std::move(sizes)), bound_(bound)
{
}

// Admission in the order given is what keeps the writing turns from waiting
// on each other: every genome in work comes before the one that waits, so the
// first of them can always write, finish and free its bytes.
std::optional<std::size_t> GenomeAdmission::admitLocked()
{
    if (next_ == sizes_.size()) return std::nullopt;
    const std::uintmax_t size = sizes_[next_];
    if (genomesInWork_ > 0 && (size > bound_ || inWork_ > bound_ - size)) return std::nullopt;
    inWork_ += size;
    ++genomesInWork_;
    return next_++;
}

std::optional<std::size_t> GenomeAdmission::tryAdmit()
{
    const std::lock_guard lock(mutex_);
    return admitLocked();
}

std::optional<std::size_t> GenomeAdmission::admit()
{
    std::unique_lock lock(mutex_);
    std::optional<std::size_t> genome;
    freed_.wait(lock, [&] {
        genome = admitLocked();
        return genome || next_ == sizes_.size();
    });
    return genome;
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

bool GenomeAdmission::done() const
{
    const std::lock_guard lock(mutex_);
    return next_ == sizes_.size();
}

std::uintmax_t inputBytes(const std::filesystem::path& genome)
{
    std::error_code error;
    if (!std::filesystem::is_regular_file(genome, error)) return 0;
    const std::uintmax_t size = std::filesystem::file_size(genome, error);
    return error ? 0 : size;
}

}  // namespace tarnevo
