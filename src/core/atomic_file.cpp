#include "core/atomic_file.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <string>
#include <system_error>

#include "core/failure.hpp"
#include "core/owned_file.hpp"

namespace tarnevo {

namespace {

[[noreturn]] void fail(const std::filesystem::path& file, int errorNumber)
{
    throw Failure(cannotWriteMessage(file, errorNumber));
}

// The temporary file: a descriptor and a name, both given up unless the
// rename has made the file the real one.
class TemporaryFile {
public:
    explicit TemporaryFile(const std::filesystem::path& file)
    {
        static std::atomic<unsigned> counter{0};
        for (int attempt = 0; attempt < 100; ++attempt) {
            path_ = file;
            path_ += ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
            descriptor_ = UniqueDescriptor(::open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
            if (descriptor_) return;
            if (errno != EEXIST) fail(file, errno);
        }
        fail(file, EEXIST);
    }
    ~TemporaryFile()
    {
        descriptor_.reset();
        if (!committed_) ::unlink(path_.c_str());
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    // Writes everything, retrying short writes; returns 0 or the errno.
    int write(std::string_view content) { return writeAll(descriptor_.get(), content); }

    // Flushes to disk, closes and renames onto file; returns 0 or the errno.
    int commit(const std::filesystem::path& file)
    {
        if (::fsync(descriptor_.get()) != 0) return errno;
        if (const int error = descriptor_.close(); error != 0) return error;
        if (std::rename(path_.c_str(), file.c_str()) != 0) return errno;
        committed_ = true;
        return 0;
    }

private:
    std::filesystem::path path_;
    UniqueDescriptor descriptor_;
    bool committed_ = false;
};

}  // namespace

void writeFileAtomically(const std::filesystem::path& file, std::string_view content)
{
    TemporaryFile temporary(file);
    if (const int error = temporary.write(content); error != 0) fail(file, error);
    if (const int error = temporary.commit(file); error != 0) fail(file, error);
}

}  // namespace tarnevo
