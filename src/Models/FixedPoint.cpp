#include "Models/FixedPoint.h"

#include <charconv>

QString fixedPoint(double value, int decimals)
{
    // Large enough for any double in fixed form with a few decimals.
    char buffer[400];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    if (result.ec != std::errc())
        return {};
    return QString::fromLatin1(buffer, result.ptr - buffer);
}
