#pragma once

#include "Models/Clock.h"
#include "Models/Diagnostics.h"
#include "Models/Domain.h"
#include "Models/Incident.h"
#include "Models/SystemStatus.h"
#include "Platform/FilePanels.h"
#include "Platform/FileReveal.h"
#include "Services/GuardrailNotificationService.h"
#include "Services/ICloudScanEngine.h"
#include "Services/IncidentStore.h"
#include "Services/PlatformDiagnosticsService.h"
#include "Services/ScanHistoryStore.h"
#include "Services/SystemStatusService.h"
#include "Services/WatchlistStore.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

// The one coordinator: owns every store and service, runs the refresh cycle
// (scan, diagnostics, system status, then one publishing step) and publishes the
// state the views observe. Lives on the GUI thread for the whole process.
class DashboardViewModel final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DashboardViewModel)
    Q_PROPERTY(SyncHealthReport report READ report NOTIFY reportChanged)
    Q_PROPERTY(bool isScanning READ isScanning NOTIFY isScanningChanged)
    Q_PROPERTY(std::optional<QString> exportNote READ exportNote NOTIFY exportNoteChanged)
    Q_PROPERTY(QList<DiagnosticFinding> diagnostics READ diagnostics NOTIFY diagnosticsChanged)
    Q_PROPERTY(std::optional<QDateTime> diagnosticsUpdatedAt READ diagnosticsUpdatedAt NOTIFY
                   diagnosticsUpdatedAtChanged)
    Q_PROPERTY(SystemStatusSnapshot systemStatus READ systemStatus NOTIFY systemStatusChanged)
    Q_PROPERTY(QList<IncidentRecord> incidents READ incidents NOTIFY incidentsChanged)

public:
    // Arms a repeating timer calling onFire; destroying the result stops it.
    using TimerFactory = std::function<std::unique_ptr<QObject>(std::chrono::milliseconds interval,
                                                                std::function<void()> onFire)>;

    static constexpr std::chrono::milliseconds refreshInterval{90'000};

    // Every collaborator not given is made here, in the order of the parameters.
    explicit DashboardViewModel(std::unique_ptr<WatchlistStore> watchlist = nullptr,
                                std::unique_ptr<ScanHistoryStore> historyStore = nullptr,
                                std::unique_ptr<ICloudScanEngine> engine = nullptr,
                                std::unique_ptr<PlatformDiagnosticsService> diagnosticsService = nullptr,
                                std::unique_ptr<SystemStatusService> systemStatusService = nullptr,
                                std::unique_ptr<IncidentStore> incidentStore = nullptr,
                                std::unique_ptr<GuardrailNotificationService> notificationService = nullptr,
                                std::unique_ptr<FilePanels> panels = nullptr,
                                std::unique_ptr<FileReveal> fileReveal = nullptr,
                                TimerFactory timerFactory = makeRefreshTimer, Clock clock = systemNow,
                                QObject *parent = nullptr);
    ~DashboardViewModel() override;

    const SyncHealthReport &report() const { return m_report; }
    bool isScanning() const { return m_isScanning; }
    const std::optional<QString> &exportNote() const { return m_exportNote; }
    const QList<DiagnosticFinding> &diagnostics() const { return m_diagnostics; }
    const std::optional<QDateTime> &diagnosticsUpdatedAt() const { return m_diagnosticsUpdatedAt; }
    const SystemStatusSnapshot &systemStatus() const { return m_systemStatus; }
    const QList<IncidentRecord> &incidents() const { return m_incidents; }

    WatchlistStore *watchlist() const { return m_watchlist.get(); }
    ScanHistoryStore *historyStore() const { return m_historyStore.get(); }

    // Computed afresh on every call.
    QList<ScanSnapshot> recentHistory() const;
    QList<ScanSnapshot> fullHistory() const;
    std::optional<ScanSnapshot> lastFailedSnapshot() const;
    std::optional<ScanSnapshot> lastSafeSnapshot() const;
    QString recentStabilityText() const;
    qsizetype coverageGapCount() const;
    qsizetype activeIncidentCount() const;
    qsizetype resolvedIncidentCount() const;
    qsizetype recurringIncidentCount() const;
    QList<DiagnosticFinding> diagnostics(DiagnosticDomain domain) const;
    QList<SafetyCriterion> safetyCriteria() const;

    // The real timer: a repeating QTimer on this thread's event loop.
    static std::unique_ptr<QObject> makeRefreshTimer(std::chrono::milliseconds interval,
                                                     std::function<void()> onFire);

public slots:
    // Starts one cycle unless one runs; returns before any result exists.
    void refresh();
    // Arms the refresh timer on the first call, then refreshes on every call.
    void startAutoRefreshIfNeeded();
    void markIncidentResolved(const IncidentRecord &incident);
    void reopenIncident(const IncidentRecord &incident);
    void addFolderFromPanel();
    void exportProofPacket();
    void revealInFinder(const QString &path);

signals:
    void reportChanged();
    void isScanningChanged();
    void exportNoteChanged();
    void diagnosticsChanged();
    void diagnosticsUpdatedAtChanged();
    void systemStatusChanged();
    void incidentsChanged();

private:
    void runCycle(const QList<WatchFolder> &folders, std::optional<bool> previousSafe);
    void publish(const SyncHealthReport &report, const QList<DiagnosticFinding> &findings,
                 const SystemStatusSnapshot &status, std::optional<bool> previousSafe);
    void configureRefreshTimer();
    void setExportNote(const QString &note);
    void writeProofPacket(const QString &path);

    // Collaborators, made in this order.
    std::unique_ptr<WatchlistStore> m_watchlist;
    std::unique_ptr<ScanHistoryStore> m_historyStore;
    std::unique_ptr<ICloudScanEngine> m_engine;
    std::unique_ptr<PlatformDiagnosticsService> m_diagnosticsService;
    std::unique_ptr<SystemStatusService> m_systemStatusService;
    std::unique_ptr<IncidentStore> m_incidentStore;
    std::unique_ptr<GuardrailNotificationService> m_notificationService;
    std::unique_ptr<FilePanels> m_panels;
    std::unique_ptr<FileReveal> m_fileReveal;
    TimerFactory m_timerFactory;
    Clock m_clock;
    // The coordinator while it lives, for the path checks of reveals, which it does not wait for.
    struct RevealTarget;
    std::shared_ptr<RevealTarget> m_revealTarget;

    SyncHealthReport m_report;
    bool m_isScanning = false;
    std::optional<QString> m_exportNote;
    QList<DiagnosticFinding> m_diagnostics;
    std::optional<QDateTime> m_diagnosticsUpdatedAt;
    SystemStatusSnapshot m_systemStatus;
    QList<IncidentRecord> m_incidents;
    std::unique_ptr<QObject> m_refreshTimer;
    bool m_hasStartedAutoRefresh = false;
};
