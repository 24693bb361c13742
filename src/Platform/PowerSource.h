#pragma once

#include <QList>

#include <memory>
#include <optional>

// Charge in whole percent (not clamped) and charging state of the first usable
// power source; both absent when no battery was found.
struct BatteryStatus
{
    std::optional<int> percent;
    std::optional<bool> charging;

    friend bool operator==(const BatteryStatus &, const BatteryStatus &) = default;
};

// What one power source says of itself; a value it does not give is absent.
struct PowerSourceDescription
{
    std::optional<qint64> currentCapacity;
    std::optional<qint64> maxCapacity;
    std::optional<bool> isCharging;
};

// The first source with both capacities and a maximum of at least 1, rounded
// half away from zero.
BatteryStatus batteryStatusFrom(const QList<PowerSourceDescription> &sources);

// The machine's power sources, in their listing order.
class PowerSource
{
public:
    virtual ~PowerSource() = default;
    virtual QList<PowerSourceDescription> powerSources() const = 0;
    BatteryStatus batteryStatus() const { return batteryStatusFrom(powerSources()); }
};

std::shared_ptr<PowerSource> systemPowerSource();
