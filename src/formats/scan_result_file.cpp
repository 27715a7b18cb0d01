#include "formats/scan_result_file.hpp"

#include <array>
#include <cerrno>
#include <charconv>
#include <istream>
#include <limits>
#include <system_error>

#include "core/failure.hpp"
#include "core/owned_file.hpp"
#include "core/text_lines.hpp"

namespace tarnevo {

namespace {

// Long enough for any double in fixed notation (a whole number of up to
// 309 digits).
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

std::string formatScanLine(const SignificantWindow& window)
{
    std::string line = std::to_string(window.size);
    line += '\t';
    line += formatCentre(window.centre);
    line += '\t';
    line += formatDefault(window.pValue);
    line += '\n';
    return line;
}

std::vector<SignificantWindow> parseScanResult(std::string_view text, const std::string& fileName)
{
    constexpr std::int64_t largest = 2147483647;
    std::vector<SignificantWindow> windows;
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
        windows.push_back({static_cast<int>(size), centre, pValue});
    });
    return windows;
}

namespace {

// Truncation toward zero lands in the int range exactly when the value lies
// strictly between INT_MIN - 1 and INT_MAX + 1; both bounds are exact doubles.
bool truncatesToInt(double value)
{
    constexpr double below = static_cast<double>(std::numeric_limits<int>::min()) - 1.0;
    constexpr double above = static_cast<double>(std::numeric_limits<int>::max()) + 1.0;
    return value > below && value < above;
}

}  // namespace

bool readScanWindow(std::istream& in, SignificantWindow& window)
{
    int size = 0;
    double centre = 0;
    double pValue = 0;
    if (!(in >> size >> centre >> pValue)) return false;
    if (!truncatesToInt(centre)) return false;  // a position no int can hold ends the table
    window = SignificantWindow{size, centre, pValue};
    return true;
}

void appendScanLine(const std::filesystem::path& file, const SignificantWindow& window)
{
    UniqueDescriptor stream(openForAppending(file, AbsentFile::create));
    int error = stream ? 0 : errno;
    if (error == 0) error = writeAll(stream.get(), formatScanLine(window));
    if (const int closed = stream.close(); error == 0) error = closed;
    if (error == 0) return;
    // A result file that lacks a window must not be left looking whole.
    removeOwnFile(file);
    throw Failure(cannotWriteMessage(file, error));
}

}  // namespace tarnevo
