// The fuzzer's input as a file: an anonymous in-memory file (memfd) that a
// reader taking a path opens through /proc/self/fd, or reads by descriptor.
#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace tarnevo::fuzzing {

class MemoryFile {
public:
    MemoryFile(const std::uint8_t* data, std::size_t size) : descriptor_(memfd_create("fuzz-input", MFD_CLOEXEC))
    {
        if (descriptor_ < 0) std::abort();
        for (std::size_t written = 0; written < size;) {
            const ssize_t put = ::write(descriptor_, data + written, size - written);
            if (put <= 0) std::abort();
            written += static_cast<std::size_t>(put);
        }
        if (::lseek(descriptor_, 0, SEEK_SET) != 0) std::abort();
    }
    ~MemoryFile() { ::close(descriptor_); }
    MemoryFile(const MemoryFile&) = delete;
    MemoryFile& operator=(const MemoryFile&) = delete;

    int descriptor() const { return descriptor_; }
    std::string path() const { return "/proc/self/fd/" + std::to_string(descriptor_); }

private:
    int descriptor_;
};

}  // namespace tarnevo::fuzzing
