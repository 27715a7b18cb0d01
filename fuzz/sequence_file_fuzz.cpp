// Fuzzes the sequence file reader: any bytes, plain or gzip, read through a
// memory-backed descriptor. Rejecting the input with a Failure is fine; a
// crash, a hang, a leak, undefined behaviour or any other exception is not.
// Every record that is accepted must also hold together.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "core/failure.hpp"
#include "formats/sequence_file.hpp"

namespace {

// A descriptor on an anonymous in-memory file holding the bytes.
int memoryFileOf(const std::uint8_t* data, std::size_t size)
{
    const int descriptor = memfd_create("sequence_file_fuzz", MFD_CLOEXEC);
    if (descriptor < 0) std::abort();
    for (std::size_t done = 0; done < size;) {
        const ssize_t wrote = ::write(descriptor, data + done, size - done);
        if (wrote <= 0) std::abort();
        done += static_cast<std::size_t>(wrote);
    }
    if (::lseek(descriptor, 0, SEEK_SET) != 0) std::abort();
    return descriptor;
}

void checkRecord(const tarnevo::SequenceRecord& record)
{
    const std::int64_t bases = record.baseCount();
    if (bases == 0 || record.name.empty() || record.writtenLength < bases) std::abort();
    std::int64_t previous = -1;
    for (std::int64_t i = 0; i < bases; ++i) {
        const std::int64_t position = record.writtenPosition(i);
        if (position <= previous || position >= record.writtenLength) std::abort();
        if (record.writtenEnd(i + 1) != position + 1) std::abort();
        previous = position;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const int descriptor = memoryFileOf(data, size);
    try {
        const tarnevo::SequenceFile file = tarnevo::readSequenceFile(descriptor, "fuzz input");
        for (const tarnevo::SequenceRecord& record : file.records) checkRecord(record);
    } catch (const tarnevo::Failure&) {
        // bad input, rejected with a message: what should happen
    }
    ::close(descriptor);
    return 0;
}
