#include "composition/profile_file.hpp"

#include <charconv>
#include <cstring>

namespace tarnevo {

ProfileFile::ProfileFile(const std::filesystem::path& path, const char* mode) : file_(std::fopen(path.c_str(), mode))
{
}

void ProfileFile::write(std::string_view bytes)
{
    if (file_ && !bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), file_.get());
}

char* formatProfileValue(double value, char* out)
{
    // std::to_chars with a precision writes what printf writes for "%.6f" in the
    // C locale: the exact binary value rounded to six decimals, an exact tie going
    // to the even digit, as glibc does.
    constexpr std::size_t room = 349;  // the longest finite double in fixed notation, sign included
    const auto [end, error] = std::to_chars(out, out + room, value, std::chars_format::fixed, 6);
    (void)error;  // cannot fail: room covers every double
    *end = '\n';
    return end + 1;
}

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

bool isDecimalStart(char c) { return (c >= '0' && c <= '9') || c == '.'; }

// Reads the whole file into buffer, reusing its capacity. False when the file
// cannot be opened; read errors end the data where they happen.
bool readWholeFile(const std::filesystem::path& path, std::string& buffer)
{
    struct Closer {
        void operator()(std::FILE* file) const { std::fclose(file); }
    };
    const std::unique_ptr<std::FILE, Closer> file(std::fopen(path.c_str(), "r"));
    if (!file) return false;
    buffer.clear();
    long size = 0;
    if (std::fseek(file.get(), 0, SEEK_END) == 0) size = std::ftell(file.get());
    std::rewind(file.get());
    if (size > 0) {
        buffer.resize(static_cast<std::size_t>(size));
        buffer.resize(std::fread(buffer.data(), 1, buffer.size(), file.get()));
    }
    // Whatever the size said, take anything that is still there (a growing file).
    char chunk[4096];
    for (std::size_t got; (got = std::fread(chunk, 1, sizeof chunk, file.get())) > 0;) buffer.append(chunk, got);
    return true;
}

}  // namespace

std::optional<std::size_t> readProfileValues(const std::filesystem::path& path, std::span<double> values,
                                             std::string& buffer)
{
    if (!readWholeFile(path, buffer)) return std::nullopt;
    const char* next = buffer.data();
    const char* const end = buffer.data() + buffer.size();
    std::size_t read = 0;
    while (read < values.size()) {
        while (next != end && isBlank(*next)) ++next;
        // Formatted extraction takes an optional sign and then digits or a point;
        // it knows no "inf" or "nan", and from_chars takes no plus sign.
        const char* number = next;
        if (number != end && *number == '+') ++number;
        const char* digits = number != end && *number == '-' ? number + 1 : number;
        if (digits == end || !isDecimalStart(*digits) || (*number == '-' && next != number)) break;
        double value = 0;
        const auto [stop, error] = std::from_chars(number, end, value);
        if (error != std::errc{}) break;  // no number, or out of range: the entry keeps its value
        values[read++] = value;
        next = stop;
    }
    return read;
}

}  // namespace tarnevo
