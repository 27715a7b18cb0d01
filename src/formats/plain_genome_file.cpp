#include "formats/plain_genome_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <string>
#include <string_view>

#include "composition/kmer_codes.hpp"
#include "core/failure.hpp"
#include "core/owned_file.hpp"

namespace tarnevo {

namespace {

[[noreturn]] void failTooLong(const std::filesystem::path& file, const std::string& what)
{
    throw Failure("The sequence file \"" + file.string() + "\" holds more than " + what +
                  "; genome files of at most " + std::to_string(longestPlainGenomeFile) + " bytes and " +
                  std::to_string(longestPlainGenome) + " letters are read.");
}

// Appends the bases of the descriptor's bytes, from where it stands to its
// end, in one pass: a pipe or a named pipe reads as well as a file. Returns 0,
// or the errno of a failed read; an input past the bounds throws.
int appendBases(int descriptor, std::string& letters, const std::filesystem::path& file)
{
    char chunk[1 << 16];
    std::uint64_t bytes = 0;
    for (;;) {
        const ssize_t got = ::read(descriptor, chunk, sizeof chunk);
        if (got < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        if (got == 0) return 0;
        bytes += static_cast<std::uint64_t>(got);
        if (bytes > longestPlainGenomeFile) failTooLong(file, std::to_string(longestPlainGenomeFile) + " bytes");
        // Every byte is stored and only a base moves the end on: no branch
        // that a stretch of other bytes could make the processor mispredict.
        const std::size_t kept = letters.size();
        letters.resize(kept + static_cast<std::size_t>(got));
        char* out = letters.data() + kept;
        for (const char c : std::string_view(chunk, static_cast<std::size_t>(got))) {
            *out = c;
            out += baseCode[static_cast<unsigned char>(c)] != noBase;
        }
        letters.resize(static_cast<std::size_t>(out - letters.data()));
        if (letters.size() > static_cast<std::size_t>(longestPlainGenome))
            failTooLong(file, std::to_string(longestPlainGenome) + " letters");
    }
}

}  // namespace

std::optional<GenomeSequence> readGenomeFile(const std::filesystem::path& file)
{
    UniqueDescriptor descriptor(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
    if (!descriptor) return std::nullopt;
    struct stat status {};
    int error = ::fstat(descriptor.get(), &status) == 0 ? 0 : errno;
    if (error == 0 && S_ISDIR(status.st_mode)) error = EISDIR;
    if (error == 0 && (S_ISCHR(status.st_mode) || S_ISBLK(status.st_mode))) {
        // /dev/zero, /dev/urandom, a disk: never a genome, and possibly without end.
        throw Failure("The sequence file \"" + file.string() +
                      "\" is a device; genomes are read from files and pipes.");
    }
    if (error == 0 && S_ISREG(status.st_mode) && static_cast<std::uint64_t>(status.st_size) > longestPlainGenomeFile)
        failTooLong(file, std::to_string(longestPlainGenomeFile) + " bytes");
    GenomeSequence genome;
    // A regular file's size bounds its bases: one allocation, at most.
    if (error == 0 && S_ISREG(status.st_mode) && status.st_size > 0)
        genome.letters.reserve(static_cast<std::size_t>(status.st_size));
    if (error == 0) error = appendBases(descriptor.get(), genome.letters, file);
    descriptor.reset();
    if (error != 0) {
        errno = error;
        return std::nullopt;
    }
    genome.letters.shrink_to_fit();
    return genome;
}

}  // namespace tarnevo
