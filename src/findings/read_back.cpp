/*
 * Passes values through the same rounding and start rule that a file would apply, without touching
 * a file. P-values go through text and back; island bounds become a flat list of integers that is
 * checked and then paired up again. The functions share no state.
 */
#include "findings/read_back.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdlib>
#include <limits>

#include "core/failure.hpp"

namespace tarnevo {

std::string formatDefault(double value)
{
    // Long enough for any double in the general notation.
    std::array<char, 400> buffer;
    // The general notation with precision 6 is the one printf's %g and an
    // output stream's default both use.
    const auto result =
        std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::general, 6);
    // to_chars writes no terminating zero, so result.ptr marks the end of the text.
    return {buffer.data(), result.ptr};
}

double pValueAsRead(double pValue)
{
    // The reader's conversion (strtod, as an input stream's) of the written
    // digits: correctly rounded, so the line's value comes back exactly.
    const std::string written = formatDefault(pValue);
    return std::strtod(written.c_str(), nullptr);
}

SignificantWindow windowAsRead(const SignificantWindow& window)
{
    // Only the P-value passes through text: 0.000123456789 is written as 0.000123457 and comes
    // back as that.
    return {window.size, window.centre, pValueAsRead(window.pValue)};
}

std::int64_t writtenIslandStart(std::int64_t start)
{
    return start == 0 ? 1 : start;
}

std::int64_t mergeStartOf(std::int64_t writtenStart)
{
    // Not an exact inverse of writtenIslandStart: a start that really was 1 also becomes 0.
    return writtenStart == 1 ? 0 : writtenStart;
}

std::optional<std::string> islandPairsProblem(const std::vector<int>& integers, int genomeLength)
{
    if (integers.size() % 2 != 0)
        return "it holds an odd number of integers (" + std::to_string(integers.size()) +
               "), not start and end pairs";
    const std::size_t islands = integers.size() / 2;
    for (std::size_t i = 0; i < islands; ++i) {
        const int start = integers[2 * i];
        const int end = integers[2 * i + 1];
        const std::string which = "island " + std::to_string(i + 1) + " (" + std::to_string(start) + " to " +
                                  std::to_string(end) + ")";
        if (start > end) return which + " starts after its end";
        if (start < 0 || start > genomeLength)
            return which + " starts outside the genome of " + std::to_string(genomeLength) + " letters";
        // The last end is exempt here because makeIslandList clamps it afterwards.
        if (i + 1 < islands && end > genomeLength)
            return which + " ends outside the genome of " + std::to_string(genomeLength) + " letters";
        // integers[2 * i - 1] is the end of the island before. Ends are exclusive, so islands may
        // touch: 10 to 20 followed by 20 to 30 passes, 19 to 30 does not.
        if (i > 0 && start < integers[2 * i - 1])
            return which + " is out of order or overlaps the island before it";
    }
    return std::nullopt;
}

IslandList islandsAsRead(const std::vector<Island>& islands, int recordLength)
{
    std::vector<int> integers;
    for (const Island& island : islands) {
        integers.push_back(static_cast<int>(writtenIslandStart(island.start)));
        integers.push_back(static_cast<int>(std::min<std::int64_t>(island.end, std::numeric_limits<int>::max())));
    }
    // The check must come before the clamp: in a record of 1000 letters, a last island 1100 to
    // 1200 would otherwise turn into 1100 to 1000.
    if (const auto problem = islandPairsProblem(integers, recordLength))
        throw Failure("first-phase islands: " + *problem);
    // Only the bounds survive; windows and bestPValue fall back to their defaults. In a record of
    // 1000 letters, an island 0 to 1200 comes back as 1 to 1000.
    return makeIslandList(integers, recordLength);
}

}  // namespace tarnevo
