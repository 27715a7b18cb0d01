// The scan result row reader on arbitrary text: rows come out three fields at a
// time until the first that cannot be read, and a failed read leaves the row
// as it was. (A false row ends the table by the callers' rule; the stream may
// still hold fields after it, as after a centre outside the int range.)
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>

#include "formats/scan_result_file.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    tarnevo::SignificantWindow row;
    std::size_t rows = 0;
    while (tarnevo::readScanWindow(in, row)) {
        if (++rows > size) std::abort();  // each row takes at least one byte per field
    }
    const tarnevo::SignificantWindow before = row;
    if (!tarnevo::readScanWindow(in, row) &&
        (row.size != before.size || std::memcmp(&row.centre, &before.centre, sizeof row.centre) != 0 ||
         std::memcmp(&row.pValue, &before.pValue, sizeof row.pValue) != 0))
        std::abort();  // a failed read changed the row
    return 0;
}
