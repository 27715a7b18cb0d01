#include "formats/profile_file.hpp"

#include <algorithm>
#include <cassert>
#include <cstdint>

#include "composition/kmer_codes.hpp"
#include "core/failure.hpp"

namespace tarnevo {

ProfileFile::ProfileFile(const std::filesystem::path& path, ProfileFileMode mode)
    : path_(path),
      file_(mode == ProfileFileMode::createNew ? createNewFile(path) : openForAppending(path))
{
}

void ProfileFile::write(std::string_view bytes)
{
    if (!file_ || bytes.empty()) return;
    if (const int error = writeAll(file_.get(), bytes); error != 0) throw Failure(cannotWriteMessage(path_, error));
}

void ProfileFile::close()
{
    if (const int error = file_.close(); error != 0) throw Failure(cannotWriteMessage(path_, error));
}

namespace {

// Reads the file into buffer, reusing its capacity, but no more than limit
// bytes. False when the file cannot be opened or is not a regular file; a read
// error ends the data where it happens.
bool readRegularFile(const std::filesystem::path& path, std::size_t limit, std::string& buffer)
{
    const UniqueDescriptor file(openRegularFileForReading(path));
    if (!file) return false;
    buffer.clear();
    readUpTo(file.get(), limit, buffer);
    return true;
}

}  // namespace

std::optional<std::size_t> readProfileValues(const std::filesystem::path& path, std::span<double> values,
                                             std::string& buffer)
{
    if (!readRegularFile(path, values.size() * longestProfileLine, buffer)) return std::nullopt;
    return parseProfileValues(buffer, values);
}

namespace {

// The line of 0; the line of every value below 10, as profiles hold, is as long.
constexpr std::string_view zeroLine = "0.000000\n";

// Room for one profile's lines of values below 10, and for one line of the
// longest form past them; reached once per run, then only reused.
std::size_t profileTextRoom(std::size_t lines)
{
    return lines * zeroLine.size() + longestProfileLine;
}

}  // namespace

void writeCountedProfile(int windowLength, ProfileFile& file, KmerDictionary& dictionary,
                         DistanceMeasure measure, ProfileScratch& scratch)
{
    const int k = scratch.kmerLength;
    assert(dictionary.kmerLength() == k && dictionary.size() == scratch.counts.size());
    const int wordsInWindow = windowLength - k + 1;
    if (wordsInWindow > 0) {
        // Adding (not storing) keeps a caller that did not reset seeing what the
        // word-by-word walk would have left: the sum of both windows' counts.
        for (std::size_t code = 0; code < scratch.counts.size(); ++code)
            dictionary.nodeOfCode(code).count += static_cast<int>(scratch.counts[code]);
        if (measure.usesMarkovModel()) {
            countPrefixesAndSuffixes(scratch.counts, scratch.prefixHits, scratch.suffixHits);
            const std::uint32_t suffixMask = codeMask(k - 1);
            for (std::uint32_t code = 0; code < scratch.counts.size(); ++code) {
                KmerNode& node = dictionary.nodeOfCode(code);
                node.prefixCount += static_cast<int>(scratch.prefixHits[code >> 2]);
                node.suffixCount += static_cast<int>(scratch.suffixHits[code & suffixMask]);
            }
        }
    }
    writeProfileValues(dictionary, wordsInWindow, file, scratch.text);
}

void writeProfileValues(const KmerDictionary& dictionary, int wordsInWindow, ProfileFile& file,
                        std::string& text)
{
    const std::size_t room = profileTextRoom(dictionary.size());
    if (text.size() < room) text.resize(room);
    char* const start = text.data();
    char* const end = start + room;
    char* out = start;
    if (wordsInWindow <= 0) {
        // No word to divide by: a window shorter than k has the empty profile.
        for (std::size_t code = 0; code < dictionary.size(); ++code)
            out = std::copy(zeroLine.begin(), zeroLine.end(), out);
    } else {
        const double w = wordsInWindow;
        for (std::size_t code = 0; code < dictionary.size(); ++code) {
            // Only after a longer line (a value of 10 or more, from counters
            // that were not reset) can the room run short: what is there goes
            // out first.
            if (static_cast<std::size_t>(end - out) < longestProfileLine) {
                file.write(std::string_view(start, static_cast<std::size_t>(out - start)));
                out = start;
            }
            const KmerNode& node = dictionary.nodeOfCode(code);
            if (node.count == 0 && node.prefixCount > 0 && node.suffixCount > 0) {  // +0, the commonest line
                out = std::copy(zeroLine.begin(), zeroLine.end(), out);
                continue;
            }
            const double c = node.count;
            out = formatProfileValue(profileValue(c, node.suffixCount, node.prefixCount, w), out);
        }
    }
    file.write(std::string_view(start, static_cast<std::size_t>(out - start)));
}

}  // namespace tarnevo
