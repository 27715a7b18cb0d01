// The profile value parser on arbitrary text: it never reads past the text or
// the values, stops at the first value it cannot read, leaves the entries after
// it untouched, and reads back exactly what formatProfileValue wrote.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string_view>
#include <vector>

#include "composition/profile_codec.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0) return 0;
    const std::size_t capacity = data[0] % 64;  // how many values the caller has room for
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
    constexpr double untouched = -12345.0;
    std::vector<double> values(capacity, untouched);
    const std::size_t read = tarnevo::parseProfileValues(text, values);
    if (read > capacity) std::abort();
    for (std::size_t i = read; i < capacity; ++i)
        if (values[i] != untouched) std::abort();

    // Every value read, written again as a profile line, reads back the same.
    for (std::size_t i = 0; i < read; ++i) {
        if (std::isnan(values[i])) continue;
        char line[400];
        const char* end = tarnevo::formatProfileValue(values[i], line);
        double again = untouched;
        tarnevo::parseProfileValues(std::string_view(line, static_cast<std::size_t>(end - line)),
                                    std::span<double>(&again, 1));
        if (again != tarnevo::profileValueAsRead(values[i])) std::abort();
    }
    return 0;
}
