/*
 * Drives a refresh cycle on the GUI thread: refresh() takes the watched folders, runCycle() chains
 * scan, diagnostics and system status, and publish() stores the results and emits the change
 * signals. m_isScanning stays set from refresh() until the end of publish(), so cycles do not
 * overlap. Panel answers, timer firings and path checks can arrive after the coordinator is gone,
 * so they reach it through a QPointer or the mutex-guarded RevealTarget. The history and count
 * getters hand the stores' and the coordinator's current data to DerivedValues and keep nothing
 * themselves.
 */
#include "ViewModels/DashboardViewModel.h"

#include "Models/JsonCodec.h"
#include "Models/ProofPacket.h"
#include "Services/DataFile.h"
#include "Services/UserDefaults.h"
#include "ViewModels/DerivedValues.h"

#include <QFileInfo>
#include <QLocale>
#include <QPointer>
#include <QTimer>

#include <mutex>
#include <thread>

using namespace Qt::StringLiterals;

// Twenty minutes, handed only to an engine made here; an engine passed to the constructor keeps
// its own setting.
static constexpr qint64 staleUploadThresholdSeconds = 1200;
static constexpr qsizetype proofPacketHistoryLength = 50;

// Needs a default-constructible T, so the engine, which takes a threshold, and the panels and file
// reveal, which come from factory functions, are handled separately in the constructor.
template <typename T> static std::unique_ptr<T> orMake(std::unique_ptr<T> given)
{
    return given ? std::move(given) : std::make_unique<T>();
}

// Shared between the coordinator and its path-checking threads. Each thread holds a reference, so
// the mutex outlives the coordinator if a check is still running; the pointer may be read or
// written only with the mutex held.
struct DashboardViewModel::RevealTarget
{
    std::mutex mutex;
    DashboardViewModel *coordinator = nullptr;
};

// Members are initialised in declaration order, which is the order the stores load in.
DashboardViewModel::DashboardViewModel(
    std::unique_ptr<WatchlistStore> watchlist, std::unique_ptr<ScanHistoryStore> historyStore,
    std::unique_ptr<ICloudScanEngine> engine, std::unique_ptr<PlatformDiagnosticsService> diagnosticsService,
    std::unique_ptr<SystemStatusService> systemStatusService, std::unique_ptr<IncidentStore> incidentStore,
    std::unique_ptr<GuardrailNotificationService> notificationService, std::unique_ptr<FilePanels> panels,
    std::unique_ptr<FileReveal> fileReveal, TimerFactory timerFactory, Clock clock, QObject *parent)
    : QObject(parent), m_watchlist(orMake(std::move(watchlist))),
      m_historyStore(orMake(std::move(historyStore))),
      m_engine(engine ? std::move(engine) : std::make_unique<ICloudScanEngine>(staleUploadThresholdSeconds)),
      m_diagnosticsService(orMake(std::move(diagnosticsService))),
      m_systemStatusService(orMake(std::move(systemStatusService))),
      m_incidentStore(orMake(std::move(incidentStore))),
      m_notificationService(orMake(std::move(notificationService))),
      m_panels(panels ? std::move(panels) : systemFilePanels()),
      m_fileReveal(fileReveal ? std::move(fileReveal) : systemFileReveal()),
      m_timerFactory(std::move(timerFactory)), m_clock(std::move(clock)),
      m_revealTarget(std::make_shared<RevealTarget>()), m_report(SyncHealthReport::empty()),
      m_systemStatus(m_systemStatusService->emptySnapshot())
{
    m_revealTarget->coordinator = this;
    // Fills the incident list before the first scan. No signal is needed, since nothing can be
    // connected to an object still under construction.
    m_incidents = m_incidentStore->records();

    UserDefaults::storeNotificationsEnabledIfAbsent();
}

DashboardViewModel::~DashboardViewModel()
{
    {
        // Waits for a reveal thread that is just posting its call. Threads that take the lock
        // later find null and post nothing.
        const std::lock_guard lock(m_revealTarget->mutex);
        m_revealTarget->coordinator = nullptr;
    }
    m_refreshTimer.reset();
}

void DashboardViewModel::refresh()
{
    // A request made during a cycle is dropped, not queued. The flag is set before the cycle is
    // posted, so two calls in the same turn still start only one.
    if (m_isScanning)
        return;
    m_isScanning = true;
    emit isScanningChanged();

    // Folders and previous verdict are fixed here for the whole cycle: a folder added while it
    // runs is first scanned by the next one, and the notice compares against the verdict stored
    // when this cycle was requested.
    const QList<WatchFolder> folders = m_watchlist->folders();
    const std::optional<bool> previousSafe = UserDefaults::lastKnownSafeToClose();

    // The cycle starts on a later turn, so this returns before any result exists.
    QMetaObject::invokeMethod(
        this, [this, folders, previousSafe] { runCycle(folders, previousSafe); }, Qt::QueuedConnection);
}

void DashboardViewModel::runCycle(const QList<WatchFolder> &folders, std::optional<bool> previousSafe)
{
    // Each step runs on its service's own executor; only the continuations run here.
    m_engine->scan(folders).then(this, [this, folders, previousSafe](SyncHealthReport report) {
        // The steps are nested because each later one needs earlier results, which the lambdas
        // carry by value. Passing this as context brings every continuation back to the
        // coordinator's thread, so publish() can change members without a lock.
        m_diagnosticsService->collect(report, folders)
            .then(this, [this, report, previousSafe](QList<DiagnosticFinding> findings) {
                m_systemStatusService->capture().then(
                    this, [this, report, findings, previousSafe](SystemStatusSnapshot status) {
                        publish(report, findings, status, previousSafe);
                    });
            });
    });
}

void DashboardViewModel::publish(const SyncHealthReport &report, const QList<DiagnosticFinding> &findings,
                                 const SystemStatusSnapshot &status, std::optional<bool> previousSafe)
{
    // Each signal follows directly on its own field, so a directly connected slot finds that field
    // new while those further down still hold the previous cycle's values.
    m_report = report;
    emit reportChanged();
    m_historyStore->record(report);
    m_diagnostics = findings;
    emit diagnosticsChanged();
    m_diagnosticsUpdatedAt = m_clock();
    emit diagnosticsUpdatedAtChanged();
    m_systemStatus = status;
    emit systemStatusChanged();
    // The merge must come before records(), or m_incidents would miss what this scan found.
    m_incidentStore->merge(findings, report.generatedAt);
    m_incidents = m_incidentStore->records();
    emit incidentsChanged();
    // Cleared only after all results are in place. A slot that calls refresh() on one of the
    // earlier signals therefore starts nothing, while one reacting to this signal can start the
    // next cycle.
    m_isScanning = false;
    emit isScanningChanged();

    // Not awaited: the verdict notice goes out on a later turn.
    QMetaObject::invokeMethod(
        this,
        [this, previousSafe, report] { m_notificationService->notifyStatusTransition(previousSafe, report); },
        Qt::QueuedConnection);
}

std::unique_ptr<QObject> DashboardViewModel::makeRefreshTimer(std::chrono::milliseconds interval,
                                                              std::function<void()> onFire)
{
    // Has no parent, so the returned pointer is the sole owner.
    auto timer = std::make_unique<QTimer>();
    timer->setObjectName(u"refreshTimer"_s);
    timer->setSingleShot(false);
    // A coarse timer this long rounds its firing to the nearest second, which can come early.
    timer->setTimerType(Qt::PreciseTimer);
    timer->setInterval(interval);
    // The timer is also the connection's context, so destroying it ends the callbacks.
    QObject::connect(timer.get(), &QTimer::timeout, timer.get(), std::move(onFire));
    timer->start();
    return timer;
}

void DashboardViewModel::configureRefreshTimer()
{
    // Drops the old timer before arming a new one, so two never run side by side.
    m_refreshTimer.reset();
    const QPointer<DashboardViewModel> weak(this);
    // The pointer is tested twice because the coordinator can go away before the firing or between
    // the firing and the queued call.
    m_refreshTimer = m_timerFactory(refreshInterval, [weak] {
        // A firing is handled on a later turn, and not at all once the coordinator is gone.
        if (!weak)
            return;
        QMetaObject::invokeMethod(
            weak.data(),
            [weak] {
                if (weak)
                    weak->refresh();
            },
            Qt::QueuedConnection);
    });
}

void DashboardViewModel::startAutoRefreshIfNeeded()
{
    // The timer first fires a full interval (90 s) after arming, so the refresh() below supplies
    // the first result.
    if (!m_hasStartedAutoRefresh) {
        m_hasStartedAutoRefresh = true;
        configureRefreshTimer();
    }
    refresh();
}

void DashboardViewModel::markIncidentResolved(const IncidentRecord &incident)
{
    m_incidentStore->markResolved(incident);
    // m_incidents is a separate list, so it must be read again after the store changes. The signal
    // goes out even if the list came back the same.
    m_incidents = m_incidentStore->records();
    emit incidentsChanged();
}

void DashboardViewModel::reopenIncident(const IncidentRecord &incident)
{
    m_incidentStore->reopen(incident);
    m_incidents = m_incidentStore->records();
    emit incidentsChanged();
}

QList<ScanSnapshot> DashboardViewModel::recentHistory() const
{
    // Read straight from the store, which has no change signal here. publish() records a new
    // report after reportChanged and before diagnosticsChanged, so the history is up to date by
    // the later signals.
    return DerivedValues::recentHistory(m_historyStore->snapshots());
}

QList<ScanSnapshot> DashboardViewModel::fullHistory() const
{
    return DerivedValues::fullHistory(m_historyStore->snapshots());
}

std::optional<ScanSnapshot> DashboardViewModel::lastFailedSnapshot() const
{
    return DerivedValues::lastFailedSnapshot(m_historyStore->snapshots());
}

std::optional<ScanSnapshot> DashboardViewModel::lastSafeSnapshot() const
{
    return DerivedValues::lastSafeSnapshot(m_historyStore->snapshots());
}

QString DashboardViewModel::recentStabilityText() const
{
    return DerivedValues::recentStabilityText(m_historyStore->snapshots());
}

qsizetype DashboardViewModel::coverageGapCount() const
{
    return DerivedValues::coverageGapCount(m_report);
}

qsizetype DashboardViewModel::activeIncidentCount() const
{
    // Counts the published list, not the store, so the number agrees with what incidents() returns
    // at that moment.
    return DerivedValues::activeIncidentCount(m_incidents);
}

qsizetype DashboardViewModel::resolvedIncidentCount() const
{
    return DerivedValues::resolvedIncidentCount(m_incidents);
}

qsizetype DashboardViewModel::recurringIncidentCount() const
{
    return DerivedValues::recurringIncidentCount(m_incidents);
}

QList<DiagnosticFinding> DashboardViewModel::diagnostics(DiagnosticDomain domain) const
{
    return DerivedValues::diagnosticsFor(m_diagnostics, domain);
}

QList<SafetyCriterion> DashboardViewModel::safetyCriteria() const
{
    return DerivedValues::safetyCriteria(m_report);
}

void DashboardViewModel::addFolderFromPanel()
{
    const QPointer<DashboardViewModel> weak(this);
    m_panels->chooseFolder(u"Add Critical Folder"_s, u"Add to Watchlist"_s, [weak](std::optional<QUrl> url) {
        if (!weak || !url)
            return;
        // The folder must be in the watchlist before refresh(), which reads the list at once.
        weak->m_watchlist->addFolder(*url);
        weak->refresh();
    });
}

void DashboardViewModel::exportProofPacket()
{
    // Written in the user's locale, digits included, as the user's own clock reads.
    const QString suggestedName = u"syncwarden-proof-"_s +
                                  QLocale().toString(m_clock().toLocalTime(), u"yyyy-MM-dd-HHmm"_s) +
                                  u".json"_s;
    const QPointer<DashboardViewModel> weak(this);
    m_panels->chooseSaveLocation(u"Export Proof Packet"_s, suggestedName, {u"json"_s},
                                 [weak](std::optional<QUrl> url) {
                                     // The packet is written through a file path, so a URL that is
                                     // not local, or has no path, ends the export without a note.
                                     if (!weak || !url || !url->isLocalFile() || url->toLocalFile().isEmpty())
                                         return;
                                     weak->writeProofPacket(url->toLocalFile());
                                 });
}

void DashboardViewModel::writeProofPacket(const QString &path)
{
    // Read after the panel closed, so it holds whatever was published meanwhile.
    const QList<ScanSnapshot> &snapshots = m_historyStore->snapshots();
    // Values are matched to the packet's fields by position, so their order must follow its
    // declaration. first() may not be asked for more than the list holds: 120 snapshots give 50, 3
    // give 3.
    const ProofPacket packet{
        m_clock(),     m_report,    snapshots.first(std::min(snapshots.size(), proofPacketHistoryLength)),
        m_diagnostics, m_incidents, m_systemStatus,
    };
    QString error;
    if (DataFile::writeAtomically(path, JsonCodec::encodePretty(packet.toJson()), &error))
        setExportNote(u"Proof packet exported to "_s + QFileInfo(path).fileName() + u'.');
    else
        setExportNote(u"Export failed: "_s + error);
}

void DashboardViewModel::setExportNote(const QString &note)
{
    // Emits even when the text is unchanged, so a second export to the same file name is announced
    // again.
    m_exportNote = note;
    emit exportNoteChanged();
}

void DashboardViewModel::revealInFinder(const QString &path)
{
    if (path.isEmpty())
        return;
    // The path may lie on a share that does not answer. It is checked on a thread of its
    // own, which nothing waits for: not the GUI thread, not the coordinator going away.
    std::thread([target = m_revealTarget, fileSystem = m_engine->fileSystem(), path] {
        // A check that gives no answer counts as a missing path: nothing is revealed and no
        // message is shown.
        if (!fileSystem->exists(path).value_or(false))
            return;
        // Held until the call is posted, so the coordinator cannot be destroyed between the null
        // test and the use of the pointer.
        const std::lock_guard lock(target->mutex);
        if (DashboardViewModel *coordinator = target->coordinator) {
            // A posted call dies with the coordinator, should it go first.
            QMetaObject::invokeMethod(
                coordinator, [coordinator, path] { coordinator->m_fileReveal->reveal(path); },
                Qt::QueuedConnection);
        }
    }).detach();
}
