#include "composition/genome_sequence.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>

namespace tarnevo {

namespace {


bool isBase(char c)
{
    switch (c) {
        case 'A':
        case 'C':
        case 'G':
        case 'T':
        case 'a':
        case 'c':
        case 'g':
        case 't':
            return true;
        default:
            return false;
    }
}

// Appends the bases of the descriptor's bytes, from where it stands to its
// end, in one pass: a pipe or a named pipe reads as well as a file. Returns 0,
// or the errno of a failed read.
int appendBases(int descriptor, std::string& letters)
{
    char chunk[1 << 16];
    for (;;) {
        const ssize_t got = ::read(descriptor, chunk, sizeof chunk);
        if (got < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        if (got == 0) return 0;
        for (const char c : std::string_view(chunk, static_cast<std::size_t>(got)))
            if (isBase(c)) letters += c;
    }
}

}  // namespace

std::optional<GenomeSequence> readGenomeFile(const std::filesystem::path& file)
{
    const int descriptor = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) return std::nullopt;
    struct stat status {};
    int error = ::fstat(descriptor, &status) == 0 ? 0 : errno;
    if (error == 0 && S_ISDIR(status.st_mode)) error = EISDIR;
    GenomeSequence genome;
    // A regular file's size bounds its bases: one allocation, at most.
    if (error == 0 && S_ISREG(status.st_mode) && status.st_size > 0)
        genome.letters.reserve(static_cast<std::size_t>(status.st_size));
    if (error == 0) error = appendBases(descriptor, genome.letters);
    ::close(descriptor);
    if (error != 0) {
        errno = error;
        return std::nullopt;
    }
    genome.letters.shrink_to_fit();
    return genome;
}

}  // namespace tarnevo
