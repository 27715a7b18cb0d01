// The summary table reader on arbitrary bytes: a table it accepts holds rows
// that the writer writes again, and what the writer writes reads back to the
// same line (the writer rounds the GC fraction and the seconds, so the first
// row written is the fixed point). Whatever it refuses, it refuses with a
// Failure, never by reading past its bounds.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/failure.hpp"
#include "reports/summary_table.hpp"
#include "memory_file.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const tarnevo::fuzzing::MemoryFile file(data, size);
    std::vector<tarnevo::SummaryRow> rows;
    try {
        rows = tarnevo::readSummaryTable(file.path());
    } catch (const tarnevo::Failure&) {
        return 0;
    }
    for (const tarnevo::SummaryRow& row : rows) {
        const std::string line = tarnevo::formatSummaryRow(row);
        if (line.empty() || line.back() != '\n') std::abort();
        const tarnevo::SummaryRow again =
            tarnevo::parseSummaryRow(std::string_view(line).substr(0, line.size() - 1), "again");
        if (tarnevo::formatSummaryRow(again) != line) std::abort();
    }
    return 0;
}
