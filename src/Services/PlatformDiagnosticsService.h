#pragma once

#include "Models/Clock.h"
#include "Models/Diagnostics.h"
#include "Models/Domain.h"
#include "Platform/CloudFileSystem.h"
#include "Platform/CommandRunner.h"
#include "Platform/MachineInfo.h"
#include "Platform/PowerSource.h"
#include "Platform/RunningApplications.h"
#include "Services/CloudProbeHost.h"

#include <QDir>
#include <QFuture>
#include <QMutex>
#include <QThreadPool>

#include <memory>
#include <stop_token>

class QObject;

// Turns one refresh's scan result and watchlist into the sorted findings about the
// cloud drive, Finder, network, storage, power, performance and the system. Holds
// nothing between calls; every collect reads the machine afresh on the service's
// own serial executor. Made and destroyed on the GUI thread, which answers the one
// question about running applications.
class PlatformDiagnosticsService final
{
    Q_DISABLE_COPY_MOVE(PlatformDiagnosticsService)

public:
    explicit PlatformDiagnosticsService(
        std::shared_ptr<CommandRunner> runner = systemCommandRunner(),
        std::shared_ptr<PowerSource> powerSource = systemPowerSource(),
        std::shared_ptr<MachineInfo> machine = systemMachineInfo(),
        std::shared_ptr<RunningApplications> applications = systemRunningApplications(),
        QString homePath = QDir::homePath(), QString probeHost = cloudProbeHost(), Clock clock = systemNow,
        std::shared_ptr<const CloudFileSystem> fileSystem = systemCloudFileSystem());
    ~PlatformDiagnosticsService();

    // Never fails; the findings come sorted in the one findings order.
    QFuture<QList<DiagnosticFinding>> collect(SyncHealthReport report, QList<WatchFolder> watchFolders);

private:
    QList<DiagnosticFinding> collectNow(const SyncHealthReport &report,
                                        const QList<WatchFolder> &watchFolders);
    QList<DiagnosticFinding> iCloudFindings(const SyncHealthReport &report,
                                            const QList<WatchFolder> &watchFolders);
    QList<DiagnosticFinding> finderFindings(const SyncHealthReport &report,
                                            const QList<WatchFolder> &watchFolders);
    QList<DiagnosticFinding> networkFindings();
    QList<DiagnosticFinding> storageFindings();
    QList<DiagnosticFinding> powerFindings(const SyncHealthReport &report);
    QList<DiagnosticFinding> performanceFindings();
    QList<DiagnosticFinding> systemFindings(const SyncHealthReport &report);

    int runningFinderCount();
    bool itemExists(const QString &path) const;

    std::shared_ptr<CommandRunner> m_runner;
    std::shared_ptr<PowerSource> m_powerSource;
    std::shared_ptr<MachineInfo> m_machine;
    std::shared_ptr<RunningApplications> m_applications;
    QString m_homePath;
    QString m_probeHost;
    Clock m_clock;
    std::shared_ptr<const CloudFileSystem> m_fileSystem;
    std::stop_source m_stop;

    // Guards the GUI-thread context against the executor while the service goes away.
    QMutex m_mainContextMutex;
    std::unique_ptr<QObject> m_mainContext;
    QThreadPool m_executor;
};
