#include "formats/scan_result_file.hpp"

#include <array>
#include <cerrno>
#include <charconv>
#include <system_error>

#include "core/failure.hpp"
#include "core/owned_file.hpp"
#include "core/text_lines.hpp"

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
    const auto result =
        std::to_chars(buffer.data(), buffer.data() + buffer.size(), centre, std::chars_format::fixed);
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

std::vector<ScanRecord> parseScanRecords(std::string_view text, const std::string& fileName)
{
    constexpr std::int64_t largest = 2147483647;
    std::vector<ScanRecord> records;
    const std::string expected = "a scan result row: window size, centre, P-value";
    forEachTableRow(text, fileName, 3, expected, [&](auto fields, const RowFailure& fail) {
        std::int64_t size = 0;
        double centre = 0, pValue = 0;
        if (!parseWholeField(fields[0], size) || size < 1 || size > largest)
            throw fail("the window size \"" + std::string(fields[0]) + "\" is not a whole number from 1 to " +
                       std::to_string(largest));
        if (!parseFiniteField(fields[1], centre) || centre < 0 || centre > static_cast<double>(largest))
            throw fail("the centre \"" + std::string(fields[1]) + "\" is not a number from 0 to " +
                       std::to_string(largest));
        if (!parseFiniteField(fields[2], pValue) || pValue < 0 || pValue > 1)
            throw fail("the P-value \"" + std::string(fields[2]) + "\" is not a number from 0 to 1");
        records.push_back({static_cast<int>(size), centre, pValue});
    });
    return records;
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
