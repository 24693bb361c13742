#pragma once

#include "Models/Clock.h"
#include "Models/Domain.h"
#include "Platform/CloudFileSystem.h"

#include <QFuture>
#include <QList>
#include <QThreadPool>

#include <memory>
#include <stop_token>

// Scans the watch folders through the per-file cloud state and judges them into one
// health report. Scans run one at a time on the engine's own thread; each is independent.
class ICloudScanEngine final
{
public:
    explicit ICloudScanEngine(qint64 staleUploadThresholdSeconds = 1200, Clock clock = systemNow,
                              std::shared_ptr<const CloudFileSystem> fileSystem = systemCloudFileSystem());
    ~ICloudScanEngine();
    Q_DISABLE_COPY_MOVE(ICloudScanEngine)

    // The report for these folders, in watchlist order. Never fails.
    QFuture<SyncHealthReport> scan(QList<WatchFolder> folders);

    qint64 staleUploadThreshold() const { return m_staleUploadThreshold; }
    // The file system the scans read.
    const std::shared_ptr<const CloudFileSystem> &fileSystem() const { return m_fileSystem; }

    // The rules the report is made of.
    static QList<SyncBlocker> deduplicate(const QList<SyncBlocker> &blockers);
    static qint64 penalty(const QList<SyncBlocker> &blockers);
    static HealthState healthState(qint64 score, const QList<SyncBlocker> &blockers);
    static bool blockerSort(const SyncBlocker &lhs, const SyncBlocker &rhs);
    static qint64 localReadinessScore(const ScanMetrics &metrics);
    static QList<RecommendedAction> recommendedActions(const QList<SyncBlocker> &blockers,
                                                       const ScanMetrics &metrics);
    static QString summaryText(HealthState status, const QList<SyncBlocker> &blockers,
                               const ScanMetrics &metrics);
    // Code point by code point, case-sensitive, no locale.
    static bool plainTextLess(const QString &lhs, const QString &rhs);

private:
    SyncHealthReport scanNow(const QList<WatchFolder> &folders) const;

    const qint64 m_staleUploadThreshold;
    const Clock m_clock;
    const std::shared_ptr<const CloudFileSystem> m_fileSystem;
    // Asked to stop when the engine goes, so that its end never waits on a walk.
    std::stop_source m_stop;
    QThreadPool m_executor;
};
