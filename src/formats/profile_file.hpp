// ProfileFile: composition profiles as text, one value per line as the profile
// number codec writes it (composition/profile_codec: printf's "%lf\n"), 4^k
// lines per profile, the profiles of a file back to back.
#pragma once

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "composition/distance_measure.hpp"
#include "composition/kmer_dictionary.hpp"
#include "composition/profile_codec.hpp"
#include "composition/window_profile.hpp"
#include "core/owned_file.hpp"

namespace tarnevo {

// How a profile file is opened for writing.
enum class ProfileFileMode {
    createNew,      // a new file: nothing may be at the name (O_CREAT | O_EXCL)
    appendExisting  // the end of a regular file this run created, never through a link
};

// One profile file open for writing. Every write goes straight to the file and
// is checked, and so is the close: a failure throws a Failure "Cannot write
// <file>: <reason>" (status 1).
class ProfileFile {
public:
    // Opens as mode says; check isOpen(), and errno for why not.
    ProfileFile(const std::filesystem::path& path, ProfileFileMode mode);

    bool isOpen() const { return static_cast<bool>(file_); }
    void write(std::string_view bytes);
    void close();

private:
    std::filesystem::path path_;
    UniqueDescriptor file_;
};

// Reads the values of a profile file in order, as parseProfileValues reads
// them. Returns how many were read, or nothing when the file cannot be
// opened or is not a regular file (it is opened without blocking, so a named
// pipe does not hold the run up). Never reads more than values.size() lines
// of the longest form formatProfileValue writes (longestProfileLine), however
// long the file is.
// buffer is scratch the caller keeps, so no read allocates once warm.
std::optional<std::size_t> readProfileValues(const std::filesystem::path& path, std::span<double> values,
                                             std::string& buffer);

// Appends one profile of 4^k lines to file for a window of windowLength letters
// whose word counts are in scratch.counts (counted by code, case-blind), adding
// them to the dictionary's counters: the counters it leaves are exactly those
// the word-by-word walk would leave. The caller resets the counters first
// (resetCounts), as the scans do before every profile. A window shorter than k
// writes 4^k lines of 0.000000.
void writeCountedProfile(int windowLength, ProfileFile& file, KmerDictionary& dictionary,
                         DistanceMeasure measure, ProfileScratch& scratch);

// Writes every node's value, one "%lf\n" line each, in lexical order.
void writeProfileValues(const KmerDictionary& dictionary, int wordsInWindow, ProfileFile& file,
                        std::string& text);

}  // namespace tarnevo
