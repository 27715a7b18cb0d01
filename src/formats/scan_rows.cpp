#include "formats/scan_rows.hpp"

#include <istream>
#include <limits>

namespace tarnevo {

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

bool readScanRow(std::istream& in, ScanRow& row)
{
    int windowSize = 0;
    double centre = 0;
    double pValue = 0;
    if (!(in >> windowSize >> centre >> pValue)) return false;
    if (!truncatesToInt(centre)) return false;  // a position no int can hold ends the table
    row = ScanRow{windowSize, static_cast<int>(centre), pValue};
    return true;
}

}  // namespace tarnevo
