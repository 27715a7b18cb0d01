// ProfileFile: composition profiles as text, one value per line exactly as
// printf's "%lf\n" writes it (fixed, six decimals), 4^k lines per profile, the
// profiles of a file back to back. Values are formatted and parsed without the
// C library's printf and scanf, byte for byte and bit for bit the same.
#pragma once

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "composition/distance_measure.hpp"
#include "composition/kmer_dictionary.hpp"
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

// Longest line formatProfileValue writes for a profile value (values never exceed 2).
inline constexpr std::size_t profileLineCapacity = 32;

// Appends value as "%lf\n" would write it and returns the end of what it wrote.
// out must have room for the line: 350 bytes cover any finite double.
char* formatProfileValue(double value, char* out);

// Reads the values of a profile file in order, as whitespace-separated decimal
// numbers, into values[0], values[1], ...; stops at the first value that cannot
// be read (or when values is full), leaving that entry and all later ones as
// they were. Returns how many were read, or nothing when the file cannot be
// opened or is not a regular file (it is opened without blocking, so a named
// pipe does not hold the run up). Never reads more than values.size() lines
// of the longest form formatProfileValue writes, however long the file is.
// buffer is scratch the caller keeps, so no read allocates once warm.
std::optional<std::size_t> readProfileValues(const std::filesystem::path& path, std::span<double> values,
                                             std::string& buffer);

// The values of a profile file's text, by the rule readProfileValues states;
// returns how many were read.
std::size_t parseProfileValues(std::string_view text, std::span<double> values);

// The value a profile file gives back for value: what formatProfileValue
// writes, read as readProfileValues reads it. Handing profiles over in memory
// through this rounds them bit for bit as the round trip through a file does.
double profileValueAsRead(double value);

// computeProfile followed by profileValueAsRead on every value, bit for bit,
// in fewer operations: the divisions by the prefix and suffix counts and by the
// window's words become multiplications by reciprocals made once per window.
// The product differs from the exact quotient by a few units in the last
// place, far less than the 1.1e-6 of a micro-unit kept away from a rounding
// tie; a value nearer a tie than that is made exactly and rounded the slow way.
void computeProfileAsRead(int windowLength, ProfileModel model, ProfileScratch& scratch, std::span<double> profile);

// units / 10^6 for a whole number of micro-units from 0 to 10^7, correctly
// rounded, as computeProfileAsRead makes its values: the double the reader
// gives back for a line of that many micro-units.
double profileMicroUnitsAsValue(double units);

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
