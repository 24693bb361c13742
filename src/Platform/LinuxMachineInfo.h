#pragma once

#include "Platform/MachineInfo.h"

// Thermal zones and trip points from sysfs, the platform profile for Low Power
// Mode, /proc/uptime, sysconf, getloadavg and statvfs.
class LinuxMachineInfo final : public MachineInfo
{
public:
    explicit LinuxMachineInfo(
        QString thermalRoot = QStringLiteral("/sys/class/thermal"),
        QString platformProfilePath = QStringLiteral("/sys/firmware/acpi/platform_profile"),
        QString procRoot = QStringLiteral("/proc"));

    ThermalState thermalState() const override;
    bool isLowPowerModeEnabled() const override;
    quint64 physicalMemoryBytes() const override;
    double uptimeSeconds() const override;
    std::optional<LoadAverages> loadAverages() const override;
    std::optional<VolumeCapacity> volumeCapacity(const QString &path) const override;
    bool hasCloudIdentityToken() const override;

private:
    QString m_thermalRoot;
    QString m_platformProfilePath;
    QString m_procRoot;
};
