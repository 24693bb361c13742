#pragma once

#include "Models/Clock.h"
#include "Models/SystemStatus.h"
#include "Platform/CommandRunner.h"
#include "Platform/MachineInfo.h"
#include "Platform/PowerSource.h"
#include "Services/CloudProbeHost.h"

#include <QDir>
#include <QFuture>
#include <QStringList>
#include <QThreadPool>

#include <memory>
#include <mutex>
#include <optional>

// Samples the machine: processor load and usage, temperature, thermal state,
// memory, disk, battery, reachability of the cloud host, Low Power Mode and
// uptime. Holds nothing between captures; each runs on the service's own
// single thread, so its child processes never block the caller.
class SystemStatusService final
{
    Q_DISABLE_COPY_MOVE(SystemStatusService)

public:
    static QStringList defaultTemperatureTools();

    explicit SystemStatusService(std::shared_ptr<CommandRunner> runner = systemCommandRunner(),
                                 std::shared_ptr<MachineInfo> machine = systemMachineInfo(),
                                 std::shared_ptr<PowerSource> power = systemPowerSource(),
                                 Clock clock = systemNow, QString probeHost = cloudProbeHost(),
                                 QStringList temperatureTools = defaultTemperatureTools(),
                                 QString homePath = QDir::homePath());
    ~SystemStatusService();

    // One snapshot; a measurement that cannot be taken is absent, never an error.
    QFuture<SystemStatusSnapshot> capture();

    // The snapshot that stands before the first capture, with this sampler's clock and
    // machine: made once, on first use, and then kept as long as the sampler, which the
    // coordinator keeps for the life of the process.
    const SystemStatusSnapshot &emptySnapshot() const;

    // The readers of the tools' text, each giving absent (or 0) for what it cannot read.
    // User plus system share from top's "CPU usage:" line.
    static std::optional<double> cpuUsageFromTop(const QString &text);
    // The first run of digits and full stops as a decimal number.
    static std::optional<double> temperatureFrom(const QString &text);
    // Active + wired + compressed pages times the page size of vm_stat's header.
    static std::optional<quint64> memoryUsedFromVmStat(const QString &text);
    static std::optional<qint64> parsePageSize(const QString &line);
    static quint64 parsePageCount(const QString &line);
    // "Not Reachable" false, else "Reachable" true, else absent.
    static std::optional<bool> reachabilityFrom(const QString &text);

private:
    SystemStatusSnapshot takeSnapshot() const;
    std::optional<double> cpuUsagePercent() const;
    std::optional<double> cpuTemperatureIfAvailable() const;
    std::optional<quint64> memoryUsed() const;
    std::optional<bool> networkReachableToICloud() const;

    std::shared_ptr<CommandRunner> m_runner;
    std::shared_ptr<MachineInfo> m_machine;
    std::shared_ptr<PowerSource> m_power;
    Clock m_clock;
    QString m_probeHost;
    QStringList m_temperatureTools;
    QString m_homePath;
    mutable std::once_flag m_emptyMade;
    mutable std::optional<SystemStatusSnapshot> m_empty;
    // Last, so that it is destroyed first: its destructor waits for a running capture.
    QThreadPool m_executor;
};
