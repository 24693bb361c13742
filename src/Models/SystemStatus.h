#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QString>

#include <optional>

// One sample of the machine's state. Every measurement that could not be taken
// is absent; capturedAt, thermalState, memoryTotalBytes, lowPowerMode and
// uptimeSeconds are always there.
struct SystemStatusSnapshot
{
    QDateTime capturedAt;
    std::optional<double> cpuUsagePercent;
    std::optional<double> load1m;
    std::optional<double> load5m;
    std::optional<double> load15m;
    std::optional<double> cpuTemperatureC;
    QString thermalState;
    std::optional<quint64> memoryUsedBytes;
    quint64 memoryTotalBytes = 0;
    std::optional<qint64> diskFreeBytes;
    std::optional<qint64> diskTotalBytes;
    std::optional<int> batteryPercent;
    std::optional<bool> batteryCharging;
    bool lowPowerMode = false;
    std::optional<bool> networkReachable;
    double uptimeSeconds = 0;

    // The snapshot that stands before the first capture: every optional absent, the
    // thermal state "Unknown", and the machine's values as its maker read them.
    static SystemStatusSnapshot empty(const QDateTime &capturedAt, quint64 memoryTotalBytes,
                                      bool lowPowerMode, double uptimeSeconds);

    friend bool operator==(const SystemStatusSnapshot &, const SystemStatusSnapshot &) = default;
    // Absent values are left out, not written as null.
    QJsonObject toJson() const;
    static std::optional<SystemStatusSnapshot> fromJson(const QJsonValue &value);
};

size_t qHash(const SystemStatusSnapshot &snapshot, size_t seed = 0) noexcept;
