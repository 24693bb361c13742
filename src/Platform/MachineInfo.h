#pragma once

#include <QString>

#include <memory>
#include <optional>

enum class ThermalState
{
    nominal,
    fair,
    serious,
    critical
};

// "Nominal", "Fair", "Serious", "Critical"; "Unknown" for any other value.
QString thermalStateText(ThermalState state);

// The 1-, 5- and 15-minute load averages.
struct LoadAverages
{
    double oneMinute = 0;
    double fiveMinutes = 0;
    double fifteenMinutes = 0;

    friend bool operator==(const LoadAverages &, const LoadAverages &) = default;
};

// A volume's capacities in bytes; either may be absent by itself.
struct VolumeCapacity
{
    std::optional<qint64> available;
    std::optional<qint64> total;

    friend bool operator==(const VolumeCapacity &, const VolumeCapacity &) = default;
};

// What the operating system tells about the machine and the user session.
// Safe to call from any thread.
class MachineInfo
{
public:
    virtual ~MachineInfo() = default;

    virtual ThermalState thermalState() const = 0;
    virtual bool isLowPowerModeEnabled() const = 0;
    virtual quint64 physicalMemoryBytes() const = 0;
    virtual double uptimeSeconds() const = 0;
    // Absent unless all three samples could be read.
    virtual std::optional<LoadAverages> loadAverages() const = 0;
    // Absent when the volume holding path cannot be asked.
    virtual std::optional<VolumeCapacity> volumeCapacity(const QString &path) const = 0;
    // Whether the user's cloud account identity token is available.
    virtual bool hasCloudIdentityToken() const = 0;
};

std::shared_ptr<MachineInfo> systemMachineInfo();
