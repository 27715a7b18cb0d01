// The FASTA/FASTQ reader (plain or gzip) on arbitrary bytes: it either reads
// records that keep their promises or throws a Failure.
#include <cstdint>
#include <cstdlib>

#include "core/failure.hpp"
#include "formats/sequence_file.hpp"
#include "memory_file.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const tarnevo::fuzzing::MemoryFile file(data, size);
    try {
        const tarnevo::SequenceFile sequences = tarnevo::readSequenceFile(file.descriptor(), "fuzz input");
        for (const tarnevo::SequenceRecord& record : sequences.records) {
            if (record.letters.empty() || record.name.empty()) std::abort();
            if (record.writtenLength < record.baseCount()) std::abort();
            for (const char c : record.letters)
                if (std::string_view("ACGTacgt").find(c) == std::string_view::npos) std::abort();
            if (record.writtenEnd(record.baseCount()) > record.writtenLength) std::abort();
        }
    } catch (const tarnevo::Failure&) {
    }
    return 0;
}
