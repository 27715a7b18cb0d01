#include "formats/scan_result_file.hpp"

#include <array>
#include <cerrno>
#include <charconv>
#include <system_error>

#include "core/failure.hpp"
#include "core/owned_file.hpp"

namespace tarnevo {

namespace {

// Long enough for any double in either notation ("-1.7976931348623157e+308",
// or a whole number of up to 309 digits in fixed notation).
using NumberBuffer = std::array<char, 400>;

}  // namespace

std::string formatCentre(double centre)
{
    NumberBuffer buffer;
    // Shortest fixed notation that reads back as the same double: 1234567, 700.5.
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), centre, std::chars_format::fixed);
    return {buffer.data(), result.ptr};
}

std::string formatDefault(double value)
{
    NumberBuffer buffer;
    // The general notation with precision 6 is the one printf's %g and an
    // output stream's default both use.
    const auto result =
        std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::general, 6);
    return {buffer.data(), result.ptr};
}

std::string formatScanRecord(const ScanRecord& record)
{
    std::string line = std::to_string(record.windowSize);
    line += '\t';
    line += formatCentre(record.windowCentre);
    line += '\t';
    line += formatDefault(record.pValue);
    line += '\n';
    return line;
}

void appendScanRecord(const std::filesystem::path& file, const ScanRecord& record)
{
    UniqueDescriptor stream(openForAppending(file, AbsentFile::create));
    int error = stream ? 0 : errno;
    if (error == 0) error = writeAll(stream.get(), formatScanRecord(record));
    if (const int closed = stream.close(); error == 0) error = closed;
    if (error == 0) return;
    // A result file that lacks a record must not be left looking whole.
    removeOwnFile(file);
    throw Failure(cannotWriteMessage(file, error));
}

}  // namespace tarnevo
