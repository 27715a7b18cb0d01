// The plain genome reader on arbitrary bytes: it keeps every base, in order
// and case, and nothing else.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "formats/plain_genome_file.hpp"
#include "memory_file.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const tarnevo::fuzzing::MemoryFile file(data, size);
    const auto genome = tarnevo::readGenomeFile(file.path());
    if (!genome) std::abort();
    std::string expected;
    for (std::size_t i = 0; i < size; ++i) {
        const char c = static_cast<char>(data[i]);
        if (std::string_view("ACGTacgt").find(c) != std::string_view::npos) expected += c;
    }
    if (genome->letters != expected) std::abort();
    return 0;
}
