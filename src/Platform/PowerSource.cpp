#include "Platform/PowerSource.h"

#include <cmath>
#include <limits>

BatteryStatus batteryStatusFrom(const QList<PowerSourceDescription> &sources)
{
    for (const PowerSourceDescription &source : sources) {
        if (!source.currentCapacity || !source.maxCapacity || *source.maxCapacity < 1)
            continue;
        const double percent =
            std::round(double(*source.currentCapacity) / double(*source.maxCapacity) * 100.0);
        // A figure outside int cannot be shown as a charge; such a source says nothing usable.
        if (!(percent >= double(std::numeric_limits<int>::min()) &&
              percent <= double(std::numeric_limits<int>::max())))
            continue;
        return {int(percent), source.isCharging};
    }
    return {};
}
