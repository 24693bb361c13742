#pragma once

// A machine of the test's own: every answer is a public member, nominal and absent unless
// the test sets it. Set the members before the machine is asked.

#include "Platform/MachineInfo.h"

#include <QMutex>

class FakeMachineInfo final : public MachineInfo
{
public:
    ThermalState thermal = ThermalState::nominal;
    bool lowPower = false;
    quint64 memory = 0;
    double uptime = 0;
    std::optional<LoadAverages> loads;
    std::optional<VolumeCapacity> volume;
    bool token = false;

    ThermalState thermalState() const override { return thermal; }
    bool isLowPowerModeEnabled() const override { return lowPower; }
    quint64 physicalMemoryBytes() const override { return memory; }
    double uptimeSeconds() const override { return uptime; }
    std::optional<LoadAverages> loadAverages() const override { return loads; }
    std::optional<VolumeCapacity> volumeCapacity(const QString &path) const override
    {
        QMutexLocker lock(&m_mutex);
        m_askedVolume = path;
        return volume;
    }
    bool hasCloudIdentityToken() const override { return token; }

    // The path of the last volume asked about.
    QString askedVolume() const
    {
        QMutexLocker lock(&m_mutex);
        return m_askedVolume;
    }

private:
    mutable QMutex m_mutex;
    mutable QString m_askedVolume;
};
