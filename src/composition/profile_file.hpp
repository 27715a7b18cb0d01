// ProfileFile: composition profiles as text, one value per line exactly as
// printf's "%lf\n" writes it (fixed, six decimals), 4^k lines per profile, the
// profiles of a file back to back. Values are formatted and parsed without the
// C library's printf and scanf, byte for byte and bit for bit the same.
#pragma once

#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace tarnevo {

class ProfileFile {
public:
    // Opens with a C mode ("w+" for freqOutgp, "a+" for freqOther); check isOpen().
    ProfileFile(const std::filesystem::path& path, const char* mode);

    bool isOpen() const { return file_ != nullptr; }
    void write(std::string_view bytes);  // write errors are not checked
    void close() { file_.reset(); }

private:
    struct Closer {
        void operator()(std::FILE* file) const { std::fclose(file); }
    };
    std::unique_ptr<std::FILE, Closer> file_;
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
// opened. buffer is scratch the caller keeps, so no read allocates once warm.
std::optional<std::size_t> readProfileValues(const std::filesystem::path& path, std::span<double> values,
                                             std::string& buffer);

}  // namespace tarnevo
