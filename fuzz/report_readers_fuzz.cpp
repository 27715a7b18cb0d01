// The readers of `tarnevo report` on arbitrary text: the scan result rows and
// the islands of a dialogue session. Whatever they accept lies in the ranges
// they promise, so that the report's window and island arithmetic cannot
// overflow; whatever they refuse, they refuse with a Failure. The first byte
// picks the reader.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "core/failure.hpp"
#include "formats/islands_file.hpp"
#include "formats/scan_result_file.hpp"

namespace {

constexpr std::int64_t largest = 2147483647;

void scanRecords(std::string_view text)
{
    std::vector<tarnevo::SignificantWindow> records;
    try {
        records = tarnevo::parseScanResult(text, "rows");
    } catch (const tarnevo::Failure&) {
        return;
    }
    for (const tarnevo::SignificantWindow& record : records) {
        if (record.size < 1) std::abort();
        if (!(record.centre >= 0 && record.centre <= static_cast<double>(largest))) std::abort();
        if (!(record.pValue >= 0 && record.pValue <= 1)) std::abort();
        // What the dialogue writes of a record it reads back.
        const std::vector<tarnevo::SignificantWindow> again =
            tarnevo::parseScanResult(tarnevo::formatScanLine(record), "again");
        if (again.size() != 1 || again[0].size != record.size ||
            again[0].centre != record.centre)
            std::abort();
    }
}

void islandLines(std::string_view text)
{
    std::vector<tarnevo::Island> islands;
    try {
        islands = tarnevo::parseIslandLines(text, "islands");
    } catch (const tarnevo::Failure&) {
        return;
    }
    for (const tarnevo::Island& island : islands)
        if (island.start < 0 || island.start > island.end || island.end > largest) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1) return 0;
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
    if (data[0] % 2 == 0)
        scanRecords(text);
    else
        islandLines(text);
    return 0;
}
