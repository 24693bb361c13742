/*
 * Drives one DashboardViewModel per test through refresh cycles, exports, reveals and teardown,
 * and checks the state, signals and files it leaves. The stores are real and work in a temporary
 * folder, while the file panels, the reveal, the notification center and the refresh timer are
 * fakes that a test answers or fires by hand. A test writes its JSON or file attributes first,
 * because the stores load on construction, then builds the coordinator with make(), acts on it and
 * lets waitForCycle() run the event loop until scanning ends. The fakes belong to the coordinator
 * and are reached through raw pointers, so those pointers are good just as long as it lives.
 */
#include "CloudFixture.h"
#include "FileFixture.h"
#include "fakes/FakeCommandRunner.h"
#include "fakes/FakeFilePanels.h"
#include "fakes/FakeFileReveal.h"
#include "fakes/FakeNotificationCenter.h"

#include "Models/JsonCodec.h"
#include "Models/ProofPacket.h"
#include "Platform/LinuxCloudFileSystem.h"
#include "Services/DataFile.h"
#include "Services/GuardrailNotificationService.h"
#include "Services/ICloudScanEngine.h"
#include "Services/IncidentStore.h"
#include "Services/PlatformDiagnosticsService.h"
#include "Services/ScanHistoryStore.h"
#include "Services/SystemStatusService.h"
#include "Services/WatchlistStore.h"
#include "ViewModels/DashboardViewModel.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QLocale>
#include <QScopeGuard>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <cstring>

#include <sys/xattr.h>

using namespace Qt::StringLiterals;

namespace {

// Milliseconds. This is an upper bound and not a delay: waitForCycle() returns as soon as the scan
// ends, so a generous value costs time only when a cycle hangs.
constexpr int cycleTimeout = 60'000;

// Returned by value through guaranteed elision, since QSettings cannot be copied. Separate
// QSettings objects for the same organization and application share their values within a process,
// so a temporary made here sees at once what the coordinator has stored.
QSettings userDefaults()
{
    return QSettings(u"tarnfield"_s, u"Syncwarden"_s);
}

// Timers the test fires by hand.
struct FakeTimers
{
    // Counts calls to the factory, not firings. A second arming would show up here as 2.
    int armed = 0;
    std::chrono::milliseconds interval{0};
    std::function<void()> fire;
    // Watches the timer object without owning it. QPointer turns null when the object is
    // destroyed, which is how a test sees that teardown released the timer.
    QPointer<QObject> handle;

    // The returned function captures this, so the FakeTimers must stay at its address for as long
    // as a coordinator may arm a timer. The fixture keeps it as a member and resets it by
    // assignment, which leaves the address unchanged.
    DashboardViewModel::TimerFactory factory()
    {
        return [this](std::chrono::milliseconds wanted, std::function<void()> onFire) {
            ++armed;
            interval = wanted;
            fire = std::move(onFire);
            // A plain QObject is enough as a handle, because the firing goes through the stored
            // callback. Ownership passes to the caller, and the QPointer taken just before the
            // return keeps a view of it.
            auto timer = std::make_unique<QObject>();
            handle = timer.get();
            return timer;
        };
    }
};

// Age counts refresh intervals back from 09:00:00 UTC: age 0 is 09:00:00, age 1 is 08:58:30 and
// age 2 is 08:57:00. Appending by rising age therefore gives a list with the newest first. The id
// is new on every call, so two snapshots of the same age still differ.
ScanSnapshot snapshot(int age, bool safe)
{
    ScanSnapshot result;
    result.id = QUuid::createUuid();
    result.timestamp = QDateTime(QDate(2026, 2, 3), QTime(9, 0), Qt::UTC).addSecs(-90 * age);
    result.score = safe ? 100 : 30;
    result.status = safe ? HealthState::safe : HealthState::danger;
    result.safeToClose = safe;
    return result;
}

// Builds a record whose times are fixed: first seen at 08:00 UTC and last seen one hour later, at
// 09:00. The fingerprint comes from the lowercased title, so "Slow DNS" gives "network::slow dns",
// and two records with the same title share a fingerprint while their ids differ.
IncidentRecord incident(const QString &title, bool resolved, qint64 occurrences)
{
    IncidentRecord record;
    record.id = QUuid::createUuid();
    record.domain = DiagnosticDomain::network;
    record.severity = DiagnosticSeverity::warning;
    record.title = title;
    record.fingerprint = u"network::"_s + title.toLower();
    record.lastDetail = u"detail"_s;
    record.firstSeen = QDateTime(QDate(2026, 2, 1), QTime(8, 0), Qt::UTC);
    record.lastSeen = record.firstSeen.addSecs(3600);
    record.occurrences = occurrences;
    record.isResolved = resolved;
    // The resolution time is set just for resolved records, so the flag and the time agree when
    // the record is encoded and read back.
    if (resolved)
        record.resolvedAt = record.lastSeen;
    return record;
}

// Creates the parent folder first, because QFile does not create folders. WriteOnly truncates, so
// an existing file is replaced. The file is closed when the function returns, so a coordinator
// built afterwards reads the full content.
void writeJson(const QString &path, const QJsonArray &array)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    // In a helper, QVERIFY records the failure and returns from the helper alone; the calling test
    // goes on running.
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(JsonCodec::encodePretty(array));
}

// Gives an empty array when the file is absent or holds no JSON array, so a caller that needs
// content must also check the size.
QJsonArray readJsonArray(const QString &path)
{
    // The stores' saves may still be under way when a cycle ends. Without this wait the read could
    // see the file from before the save, or none.
    FileFixture::waitForWrites();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).array();
}

// Writes the state as extended attributes on the file itself. lsetxattr does not follow a symbolic
// link, and flags of 0 create the attribute or replace it.
void setCloudState(const QString &path, const QList<std::pair<const char *, const char *>> &attributes)
{
    const QByteArray name = QFile::encodeName(path);
    // qstrlen leaves out the terminating null, so "1" is stored as one byte. On failure the
    // message is the attribute's name, which tells which of the pairs was refused.
    for (const auto &[key, value] : attributes)
        QVERIFY2(::lsetxattr(name.constData(), key, value, qstrlen(value), 0) == 0, key);
}

// Keeps the report's order. Callers that do not depend on that order turn the result into a set.
QStringList folderPaths(const SyncHealthReport &report)
{
    QStringList paths;
    for (const FolderHealth &health : report.folderHealth)
        paths.append(health.folder.path);
    return paths;
}

} // namespace

// Qt Test runs the private slots in order of declaration. A slot whose name ends in _data supplies
// the rows for the slot of the same name, and init() and cleanup() run around each row, so rows do
// not share a folder, settings or a clock.
class TestDashboardViewModel final : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void constructionPublishesInitialState();
    void defaultCollaboratorsUseTheDataFolder();
    void notificationSettingDefaultsToOn_data();
    void notificationSettingDefaultsToOn();
    void cyclePublishesInOrderThenNotifies();
    void refreshWhileScanningIsDropped();
    void watchlistChangeDuringCycleWaitsForNextCycle();
    void timerArmedOnceFiresOnLaterTurn();
    void realTimerFirstFiresAfterInterval();
    void timerDoesNothingAfterCoordinatorIsGone();
    void destroyedDuringCycle();
    void incidentActionsPublishAtOnce();
    void derivedValuesFollowTheStores();
    void addFolderFromPanel_data();
    void addFolderFromPanel();
    void exportProofPacket();
    void suggestedFileName_data();
    void suggestedFileName();
    void exportSlicesHistory_data();
    void exportSlicesHistory();
    void exportFailureIsReported_data();
    void exportFailureIsReported();
    void exportCancelledKeepsNote();
    void revealOnlyExistingItems();
    void revealOfAPathThatDoesNotAnswerWaitsForIt();
    void revealThatOutlivesTheCoordinatorDoesNothing();
    void wholeCycleOnFixtureHome();

private:
    // realTools: the machine's own tools and clock.
    std::unique_ptr<DashboardViewModel> make(bool realTools = false,
                                             std::shared_ptr<const CloudFileSystem> fileSystem = nullptr);
    QString path(const QString &name) const { return m_tmp->filePath(name); }
    // The cloud drive's root below the fake home. It is not created by init(), so in most tests a
    // new watchlist starts without folders.
    QString cloudRoot() const { return path(u"home/Library/Mobile Documents/com~apple~CloudDocs"_s); }
    void waitForCycle(DashboardViewModel &coordinator);

    // Holds the fake home, the stores' data folder and the export targets of a test. It is
    // released in cleanup(), after the test's local coordinator has been destroyed.
    FileFixture::TemporaryDir m_tmp;
    // This and the two pointers below it borrow objects that the latest coordinator from make()
    // owns. They dangle once that coordinator is reset.
    FakeFilePanels *m_panels = nullptr;
    FakeFileReveal *m_reveal = nullptr;
    SystemStatusService *m_statusService = nullptr;
    FakeTimers m_timers;
    // The clock of a coordinator made without the real tools. It reads this member at the moment
    // of each call, so a test can move time forward after construction.
    QDateTime m_now;
};

// Starts each row from an empty home, cleared settings, unarmed timers and a clock at 09:05:42 UTC
// on 3 February 2026. The cleared settings matter to the tests that check whether a key is absent.
void TestDashboardViewModel::init()
{
    m_tmp = FileFixture::temporaryDir(u"coordinator"_s);
    QVERIFY(m_tmp->isValid());
    QVERIFY(QDir().mkpath(path(u"home"_s)));
    // The settings live outside the temporary folder, so they would otherwise carry a stored
    // verdict or notification switch from one test into the next.
    userDefaults().clear();
    m_timers = FakeTimers();
    m_now = QDateTime(QDate(2026, 2, 3), QTime(9, 5, 42), Qt::UTC);
}

// The pointers are cleared because their owner, a local of the test function, is gone by now.
void TestDashboardViewModel::cleanup()
{
    m_panels = nullptr;
    m_reveal = nullptr;
    m_statusService = nullptr;
    m_tmp.reset();
}

// Assembles a coordinator around the temporary folder. The fakes and the status service are kept
// as raw pointers before their owners are moved into it, since afterwards the unique_ptr variables
// are empty. Calling it again points the members at the newer coordinator's fakes.
std::unique_ptr<DashboardViewModel>
TestDashboardViewModel::make(bool realTools, std::shared_ptr<const CloudFileSystem> fileSystem)
{
    const QString home = path(u"home"_s);
    auto panels = std::make_unique<FakeFilePanels>();
    auto reveal = std::make_unique<FakeFileReveal>();
    m_panels = panels.get();
    m_reveal = reveal.get();
    // Without the real tools every tool fails to start: the diagnostics and the sampler then
    // answer from the machine's files alone, quickly and the same on every machine.
    const std::shared_ptr<CommandRunner> runner =
        realTools ? systemCommandRunner()
                  : std::shared_ptr<CommandRunner>(std::make_shared<FakeCommandRunner>());
    // The whole-machine run uses the real clock, as the engine does.
    const Clock clock = realTools ? Clock(systemNow) : Clock([this] { return m_now; });
    // Made ahead of the constructor call so that its address can be kept. Tests compare published
    // status with this service's emptySnapshot().
    auto statusService = std::make_unique<SystemStatusService>(
        runner, systemMachineInfo(), systemPowerSource(), systemNow, cloudProbeHost(), QStringList(), home);
    m_statusService = statusService.get();
    return std::make_unique<DashboardViewModel>(
        std::make_unique<WatchlistStore>(path(u"data/watchlist.json"_s), home),
        std::make_unique<ScanHistoryStore>(path(u"data/history.json"_s)),
        std::make_unique<ICloudScanEngine>(1200, systemNow, std::move(fileSystem)),
        std::make_unique<PlatformDiagnosticsService>(runner, systemPowerSource(), systemMachineInfo(),
                                                     systemRunningApplications(), home),
        std::move(statusService), std::make_unique<IncidentStore>(path(u"data/incidents.json"_s)),
        std::make_unique<GuardrailNotificationService>(std::make_unique<FakeNotificationCenter>()),
        std::move(panels), std::move(reveal), m_timers.factory(), clock);
}

// Spins the event loop, which the cycle needs in order to deliver its results to this thread.
// Returns at once when no scan runs, so it may also be called after an action that starts none. It
// must follow a refresh() that has already set the scanning flag.
void TestDashboardViewModel::waitForCycle(DashboardViewModel &coordinator)
{
    QTRY_VERIFY_WITH_TIMEOUT(!coordinator.isScanning(), cycleTimeout);
}

// Stored incidents are visible straight after construction, while the report, diagnostics and
// history stay empty until a cycle runs.
void TestDashboardViewModel::constructionPublishesInitialState()
{
    const QList<IncidentRecord> stored{incident(u"Slow DNS"_s, false, 2), incident(u"No route"_s, true, 1)};
    writeJson(path(u"data/incidents.json"_s), encodeRecordList(stored));

    const auto coordinator = make();
    QCOMPARE(coordinator->report(), SyncHealthReport::empty());
    QVERIFY(!coordinator->isScanning());
    QVERIFY(!coordinator->exportNote());
    QVERIFY(coordinator->diagnostics().isEmpty());
    QVERIFY(!coordinator->diagnosticsUpdatedAt());
    // The sampler's snapshot of before the first capture.
    QCOMPARE(coordinator->systemStatus(), m_statusService->emptySnapshot());
    QCOMPARE(coordinator->systemStatus().memoryTotalBytes, systemMachineInfo()->physicalMemoryBytes());
    QCOMPARE(coordinator->incidents().size(), 2);
    // Compared as sets, because this test makes no demand on the order in which the store lists a
    // resolved and an open incident.
    QCOMPARE(QSet<QUuid>({coordinator->incidents()[0].id, coordinator->incidents()[1].id}),
             QSet<QUuid>({stored[0].id, stored[1].id}));
    // Construction starts nothing.
    QCOMPARE(m_timers.armed, 0);
    // Gives queued work a chance to run. A scan or a save started late by the constructor would
    // show in the checks that follow.
    QTest::qWait(50);
    QVERIFY(!coordinator->isScanning());
    QVERIFY(coordinator->historyStore()->snapshots().isEmpty());
    QVERIFY(!QFile::exists(path(u"data/history.json"_s)));
}

void TestDashboardViewModel::defaultCollaboratorsUseTheDataFolder()
{
    // What the application entry does: no arguments, every store on its default file.
    const QList<IncidentRecord> stored{incident(u"Slow DNS"_s, false, 2)};
    // The files must exist before the coordinator is constructed, because the checks read its
    // incidents and history right away, without running the event loop.
    writeJson(DataFile::defaultPath(u"incidents.json"_s), encodeRecordList(stored));
    const QList<ScanSnapshot> history{snapshot(0, true)};
    writeJson(DataFile::defaultPath(u"history.json"_s), encodeRecordList(history));

    DashboardViewModel coordinator;
    QCOMPARE(coordinator.incidents(), stored);
    QCOMPARE(coordinator.historyStore()->snapshots(), history);
    QVERIFY(coordinator.watchlist());
    QVERIFY(!coordinator.isScanning());
    // Shows that the default constructor also writes the notification switch as on, under the same
    // settings name that userDefaults() opens.
    QVERIFY(userDefaults().value(u"guardrailNotificationsEnabled"_s).toBool());

    QFile::remove(DataFile::defaultPath(u"incidents.json"_s));
    QFile::remove(DataFile::defaultPath(u"history.json"_s));
}

// An invalid QVariant stands for a key that was never written. The false row is the one that
// separates filling in a missing value from overwriting a stored one.
void TestDashboardViewModel::notificationSettingDefaultsToOn_data()
{
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<bool>("expected");
    QTest::newRow("absent") << QVariant() << true;
    QTest::newRow("false stays") << QVariant(false) << false;
    QTest::newRow("true stays") << QVariant(true) << true;
}

void TestDashboardViewModel::notificationSettingDefaultsToOn()
{
    QFETCH(QVariant, stored);
    QFETCH(bool, expected);
    // Skipped for the invalid row, since writing the value would create the key whose absence is
    // being tested.
    if (stored.isValid())
        userDefaults().setValue(u"guardrailNotificationsEnabled"_s, stored);
    const auto coordinator = make();
    QSettings settings = userDefaults();
    // The key has to exist afterwards even in the absent row: the coordinator stores the default
    // rather than just assuming it on reading.
    QVERIFY(settings.contains(u"guardrailNotificationsEnabled"_s));
    QCOMPARE(settings.value(u"guardrailNotificationsEnabled"_s).toBool(), expected);
    // Construction does not touch the stored verdict.
    QVERIFY(!settings.contains(u"lastKnownSafeToClose"_s));
}

// Logs the signals of one cycle and compares the whole sequence, so a missing, repeated or
// misplaced signal fails. Sender and receiver share a thread, so the handlers run inside the emit
// and see the coordinator exactly as it stands at that step.
void TestDashboardViewModel::cyclePublishesInOrderThenNotifies()
{
    const auto coordinator = make();
    DashboardViewModel &vm = *coordinator;
    QStringList log;
    // Starts as true so that the later check fails if the idle handler never runs; only that
    // handler can set it to false.
    bool verdictStoredWhenIdle = true;
    connect(&vm, &DashboardViewModel::reportChanged, this, [&] {
        log.append(u"report"_s);
        // The report comes first: the history has not been written yet.
        QVERIFY(vm.isScanning());
        QVERIFY(vm.historyStore()->snapshots().isEmpty());
        QVERIFY(!vm.diagnosticsUpdatedAt());
    });
    connect(vm.historyStore(), &ScanHistoryStore::snapshotsChanged, this, [&] { log.append(u"history"_s); });
    connect(&vm, &DashboardViewModel::diagnosticsChanged, this, [&] { log.append(u"diagnostics"_s); });
    connect(&vm, &DashboardViewModel::diagnosticsUpdatedAtChanged, this,
            [&] { log.append(u"diagnosticsUpdatedAt"_s); });
    connect(&vm, &DashboardViewModel::systemStatusChanged, this, [&] { log.append(u"systemStatus"_s); });
    connect(&vm, &DashboardViewModel::incidentsChanged, this, [&] { log.append(u"incidents"_s); });
    connect(&vm, &DashboardViewModel::isScanningChanged, this, [&] {
        log.append(vm.isScanning() ? u"scanning"_s : u"idle"_s);
        if (!vm.isScanning())
            verdictStoredWhenIdle = userDefaults().contains(u"lastKnownSafeToClose"_s);
    });

    vm.refresh();
    // refresh() returns before any result exists.
    QCOMPARE(log, QStringList{u"scanning"_s});
    QCOMPARE(vm.report(), SyncHealthReport::empty());
    waitForCycle(vm);

    QCOMPARE(log, (QStringList{u"scanning"_s, u"report"_s, u"history"_s, u"diagnostics"_s,
                               u"diagnosticsUpdatedAt"_s, u"systemStatus"_s, u"incidents"_s, u"idle"_s}));
    QVERIFY(vm.report() != SyncHealthReport::empty());
    QCOMPARE(vm.historyStore()->snapshots().size(), 1);
    QVERIFY(vm.diagnosticsUpdatedAt());
    // Exact equality is possible because the injected clock stands still at 09:05:42 during the
    // cycle.
    QCOMPARE(*vm.diagnosticsUpdatedAt(), m_now);
    QVERIFY(vm.systemStatus() != m_statusService->emptySnapshot());
    // The verdict notice comes after the publishing step, on a later turn.
    QVERIFY(!verdictStoredWhenIdle);
    // The settings key appears after the idle signal, so it is polled while the event loop runs,
    // and its value must match the report just published.
    QTRY_VERIFY(userDefaults().contains(u"lastKnownSafeToClose"_s));
    QCOMPARE(userDefaults().value(u"lastKnownSafeToClose"_s).toBool(), vm.report().safeToClose);
}

// Covers two ways a second request can arrive: a direct call, and a queued one that is delivered
// while waitForCycle() runs the event loop. Both are discarded and not remembered for later.
void TestDashboardViewModel::refreshWhileScanningIsDropped()
{
    const auto coordinator = make();
    QSignalSpy scanning(coordinator.get(), &DashboardViewModel::isScanningChanged);
    QSignalSpy reports(coordinator.get(), &DashboardViewModel::reportChanged);

    coordinator->refresh();
    coordinator->refresh();
    QMetaObject::invokeMethod(coordinator.get(), &DashboardViewModel::refresh, Qt::QueuedConnection);
    waitForCycle(*coordinator);
    QCOMPARE(reports.count(), 1);

    // No second cycle follows the dropped requests.
    QTest::qWait(300);
    QVERIFY(!coordinator->isScanning());
    // Two changes make exactly one cycle: scanning on and scanning off. A follow-up cycle would
    // have raised this to 4 or, if still running, 3.
    QCOMPARE(scanning.count(), 2);
    QCOMPARE(reports.count(), 1);
    QCOMPARE(coordinator->historyStore()->snapshots().size(), 1);

    // Once idle, a refresh runs again.
    coordinator->refresh();
    QVERIFY(coordinator->isScanning());
    waitForCycle(*coordinator);
    QCOMPARE(coordinator->historyStore()->snapshots().size(), 2);
}

// A running cycle works on the watchlist as it was when it began. Beta, added while scanning, is
// missing from the first report and appears after a second refresh.
void TestDashboardViewModel::watchlistChangeDuringCycleWaitsForNextCycle()
{
    QVERIFY(QDir().mkpath(path(u"Alpha"_s)));
    QVERIFY(QDir().mkpath(path(u"Beta"_s)));
    const auto coordinator = make();
    WatchlistStore *watchlist = coordinator->watchlist();
    watchlist->addFolder(QUrl::fromLocalFile(path(u"Alpha"_s)));

    coordinator->refresh();
    QVERIFY(coordinator->isScanning());
    watchlist->addFolder(QUrl::fromLocalFile(path(u"Beta"_s)));
    coordinator->refresh(); // the change's refresh is dropped
    waitForCycle(*coordinator);
    // An exact one-element list works here because the fake home has no cloud drive, so the
    // watchlist holds nothing but what the test adds.
    QCOMPARE(folderPaths(coordinator->report()), QStringList{path(u"Alpha"_s)});

    coordinator->refresh();
    waitForCycle(*coordinator);
    const QStringList scanned = folderPaths(coordinator->report());
    QCOMPARE(QSet<QString>(scanned.cbegin(), scanned.cend()),
             QSet<QString>({path(u"Alpha"_s), path(u"Beta"_s)}));
}

// Three appearances give two reports: the first starts a cycle, the second falls into it and is
// dropped, and the third finds the coordinator idle and starts another. The timer is armed by the
// first and left alone by the others.
void TestDashboardViewModel::timerArmedOnceFiresOnLaterTurn()
{
    const auto coordinator = make();
    QSignalSpy reports(coordinator.get(), &DashboardViewModel::reportChanged);

    // The tab shell and the menu-bar panel appear, in any order, many times.
    coordinator->startAutoRefreshIfNeeded();
    QVERIFY(coordinator->isScanning()); // the appearance refreshes at once, not the timer
    coordinator->startAutoRefreshIfNeeded();
    waitForCycle(*coordinator);
    coordinator->startAutoRefreshIfNeeded();
    QVERIFY(coordinator->isScanning());
    waitForCycle(*coordinator);
    QCOMPARE(reports.count(), 2);

    QCOMPARE(m_timers.armed, 1);
    // 90'000 milliseconds is 90 seconds, the value that DashboardViewModel::refreshInterval must
    // reach the factory with.
    QCOMPARE(m_timers.interval, std::chrono::milliseconds(90'000));
    QVERIFY(m_timers.handle);

    // A firing never refreshes directly; the refresh follows on a later turn.
    m_timers.fire();
    // Checked before the event loop runs, so a callback that called refresh() directly would fail
    // here. The next line then lets the queued refresh arrive.
    QVERIFY(!coordinator->isScanning());
    QTRY_VERIFY(coordinator->isScanning());
    waitForCycle(*coordinator);
    QCOMPARE(reports.count(), 3);
    QCOMPARE(m_timers.armed, 1);
}

// Tests the production timer factory without a coordinator. The timer must repeat, be active on
// return and not fire on the first pass of the event loop.
void TestDashboardViewModel::realTimerFirstFiresAfterInterval()
{
    int fired = 0;
    const std::unique_ptr<QObject> handle =
        DashboardViewModel::makeRefreshTimer(DashboardViewModel::refreshInterval, [&fired] { ++fired; });
    auto *timer = qobject_cast<QTimer *>(handle.get());
    QVERIFY(timer);
    QVERIFY(timer->isActive());
    QVERIFY(!timer->isSingleShot());
    QCOMPARE(timer->intervalAsDuration(), std::chrono::milliseconds(90'000));
    QCoreApplication::processEvents();
    QCOMPARE(fired, 0);

    // Armed at any moment within a second, the first firing is a whole interval away, never
    // rounded to an earlier second.
    for (int sample = 0; sample < 10; ++sample) {
        const std::unique_ptr<QObject> armed =
            DashboardViewModel::makeRefreshTimer(DashboardViewModel::refreshInterval, [] {});
        const int remaining = qobject_cast<QTimer *>(armed.get())->remainingTime();
        // The 50 ms below 90'000 allow for the time that passes between arming the timer and
        // reading it.
        QVERIFY2(remaining >= 89'950, qPrintable(QString::number(remaining)));
        QTest::qWait(110);
    }
}

// Simulates a callback that is already on its way when the coordinator is destroyed. The callback
// must notice that its target is gone.
void TestDashboardViewModel::timerDoesNothingAfterCoordinatorIsGone()
{
    auto coordinator = make();
    coordinator->startAutoRefreshIfNeeded();
    waitForCycle(*coordinator);
    // A copy of the callback, taken while the coordinator is alive, to be called after its
    // destruction.
    const std::function<void()> fire = m_timers.fire;
    QVERIFY(m_timers.handle);

    // The handle's becoming null shows that the coordinator owned the timer object and destroyed
    // it, rather than leaving it to run on.
    coordinator.reset();
    // Teardown stops the timer; a late firing does nothing.
    QVERIFY(!m_timers.handle);
    fire();
    // Delivers whatever the late firing may have queued, so that a call into the destroyed object
    // would happen inside this test.
    QCoreApplication::processEvents();
}

void TestDashboardViewModel::destroyedDuringCycle()
{
    // The process may end while a scan runs; nothing of the cycle may outlive the coordinator.
    for (int turns : {0, 1, 5, 20}) {
        auto coordinator = make();
        coordinator->startAutoRefreshIfNeeded();
        for (int i = 0; i < turns; ++i)
            QCoreApplication::processEvents();
        // Only the first round can rely on the scan still running; after some passes of the event
        // loop it may have finished.
        if (turns == 0)
            QVERIFY(coordinator->isScanning());
        coordinator.reset();
        // Leaves time for results from other threads to arrive after their receiver has gone.
        QTest::qWait(20);
    }
}

// Resolving and reopening change the counts and emit incidentsChanged before the call returns,
// which is why no event loop runs between an action and its checks.
void TestDashboardViewModel::incidentActionsPublishAtOnce()
{
    const IncidentRecord open = incident(u"Slow DNS"_s, false, 3);
    writeJson(path(u"data/incidents.json"_s), encodeRecordList(QList<IncidentRecord>{open}));
    const auto coordinator = make();
    QSignalSpy changed(coordinator.get(), &DashboardViewModel::incidentsChanged);
    QCOMPARE(coordinator->activeIncidentCount(), 1);
    QCOMPARE(coordinator->recurringIncidentCount(), 1);

    coordinator->markIncidentResolved(coordinator->incidents().constFirst());
    QCOMPARE(changed.count(), 1);
    QVERIFY(coordinator->incidents().constFirst().isResolved);
    QCOMPARE(coordinator->activeIncidentCount(), 0);
    QCOMPARE(coordinator->resolvedIncidentCount(), 1);
    // The record still has 3 occurrences, so it is being resolved that takes it out of the
    // recurring count.
    QCOMPARE(coordinator->recurringIncidentCount(), 0);

    coordinator->reopenIncident(coordinator->incidents().constFirst());
    QCOMPARE(changed.count(), 2);
    QVERIFY(!coordinator->incidents().constFirst().isResolved);
    QCOMPARE(coordinator->activeIncidentCount(), 1);

    // Neither starts a scan.
    QVERIFY(!coordinator->isScanning());
    QVERIFY(coordinator->historyStore()->snapshots().isEmpty());
}

// Checks the values computed from the history, first on three stored snapshots and then after a
// cycle has added a fourth.
void TestDashboardViewModel::derivedValuesFollowTheStores()
{
    QList<ScanSnapshot> stored;
    for (int age = 0; age < 3; ++age)
        stored.append(snapshot(age, age != 1));
    writeJson(path(u"data/history.json"_s), encodeRecordList(stored));
    const auto coordinator = make();
    // Two of three is 66.67 percent, and the text cuts the fraction off instead of rounding up to
    // 67.
    QCOMPARE(coordinator->recentStabilityText(), u"66% safe in last 3 scans"_s);
    QCOMPARE(coordinator->lastFailedSnapshot(), std::optional<ScanSnapshot>(stored[1]));
    QCOMPARE(coordinator->lastSafeSnapshot(), std::optional<ScanSnapshot>(stored[0]));
    QCOMPARE(coordinator->safetyCriteria().size(), 5);

    // Read again after a cycle: nothing was cached.
    coordinator->refresh();
    waitForCycle(*coordinator);
    QCOMPARE(coordinator->fullHistory().size(), 4);
    QCOMPARE(coordinator->recentHistory().constFirst(),
             coordinator->historyStore()->snapshots().constFirst());
    // Only the ending is compared, because the percentage depends on the new scan's verdict: 3 of
    // 4 would be 75 percent and 2 of 4 would be 50.
    QVERIFY(coordinator->recentStabilityText().endsWith(u" safe in last 4 scans"_s));
}

// A folder that is already watched leaves the count at 1 but still starts a scan. Only cancelling
// leaves the coordinator idle.
void TestDashboardViewModel::addFolderFromPanel_data()
{
    QTest::addColumn<QString>("answer"); // "new", "duplicate" or "cancel"
    QTest::addColumn<int>("folders");
    QTest::addColumn<bool>("refreshes");
    QTest::newRow("new folder") << u"new"_s << 2 << true;
    QTest::newRow("folder already watched") << u"duplicate"_s << 1 << true;
    QTest::newRow("cancelled") << u"cancel"_s << 1 << false;
}

void TestDashboardViewModel::addFolderFromPanel()
{
    QFETCH(QString, answer);
    QFETCH(int, folders);
    QFETCH(bool, refreshes);
    QVERIFY(QDir().mkpath(path(u"Alpha"_s)));
    QVERIFY(QDir().mkpath(path(u"Beta"_s)));
    const auto coordinator = make();
    coordinator->watchlist()->addFolder(QUrl::fromLocalFile(path(u"Alpha"_s)));
    // The first folder's save has to be on disk before the bytes are read, or a later comparison
    // would be against an older state of the file.
    FileFixture::waitForWrites();
    QFile file(path(u"data/watchlist.json"_s));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray before = file.readAll();
    file.close();

    coordinator->addFolderFromPanel();
    QCOMPARE(m_panels->folderRequests.size(), 1);
    QCOMPARE(m_panels->folderRequests[0].title, u"Add Critical Folder"_s);
    QCOMPARE(m_panels->folderRequests[0].promptOrName, u"Add to Watchlist"_s);
    // Nothing happens until the panel answers.
    QVERIFY(!coordinator->isScanning());

    if (answer == "new"_L1)
        m_panels->folderRequests[0].answer(QUrl::fromLocalFile(path(u"Beta"_s)));
    else if (answer == "duplicate"_L1)
        m_panels->folderRequests[0].answer(QUrl::fromLocalFile(path(u"Alpha"_s)));
    else
        m_panels->folderRequests[0].answer(std::nullopt);

    QCOMPARE(coordinator->watchlist()->folders().size(), folders);
    // Read immediately after the answer: the refresh starts inside the panel's callback, not on a
    // later turn.
    QCOMPARE(coordinator->isScanning(), refreshes);
    if (answer == "cancel"_L1) {
        // The file was closed after the first read, so it can be opened again by name and the
        // comparison sees what is on disk now.
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), before);
    }
    waitForCycle(*coordinator);
    if (refreshes)
        QCOMPARE(coordinator->report().folderHealth.size(), folders);
}

// Follows an export from the panel request to the decoded packet, without a scan beforehand. It
// separates two moments: the suggested name is fixed when the panel opens, and the contents are
// stamped when the user answers.
void TestDashboardViewModel::exportProofPacket()
{
    const QList<IncidentRecord> stored{incident(u"Slow DNS"_s, false, 2)};
    writeJson(path(u"data/incidents.json"_s), encodeRecordList(stored));
    const auto coordinator = make();
    QSignalSpy notes(coordinator.get(), &DashboardViewModel::exportNoteChanged);

    // 09:05 local time (tests run in UTC) on 3 February 2026.
    coordinator->exportProofPacket();
    QCOMPARE(m_panels->saveRequests.size(), 1);
    // Kept as a copy, so its answer can be called later in the test without going back to the
    // fake's list.
    const FakeFilePanels::Request request = m_panels->saveRequests[0];
    QCOMPARE(request.title, u"Export Proof Packet"_s);
    QCOMPARE(request.promptOrName, u"syncwarden-proof-2026-02-03-0905.json"_s);
    QCOMPARE(request.suffixes, QStringList{u"json"_s});

    // The user takes a while; the packet is stamped when they confirm.
    m_now = m_now.addSecs(125);
    const QString target = path(u"out/syncwarden-proof-2026-02-03-0905.json"_s);
    QVERIFY(QDir().mkpath(path(u"out"_s)));
    // An earlier file at the target shows that the export replaces its content; a JSON array left
    // in place would decode to an empty object and fail the key check.
    writeJson(target, QJsonArray{u"old content"_s});
    request.answer(QUrl::fromLocalFile(target));

    QCOMPARE(notes.count(), 1);
    // The note names the file without its folder.
    QCOMPARE(coordinator->exportNote(),
             std::optional<QString>(u"Proof packet exported to syncwarden-proof-2026-02-03-0905.json."_s));
    QFile file(target);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QJsonObject object = QJsonDocument::fromJson(file.readAll()).object();
    // QJsonObject lists its keys in sorted order, so the expected list is alphabetical and says
    // nothing about the order of writing. Comparing the complete list also catches an unexpected
    // extra key.
    QCOMPARE(object.keys(), (QStringList{u"diagnostics"_s, u"exportedAt"_s, u"history"_s, u"incidents"_s,
                                         u"report"_s, u"systemStatus"_s}));
    const auto packet = ProofPacket::fromJson(object);
    QVERIFY(packet);
    QCOMPARE(packet->exportedAt, QDateTime(QDate(2026, 2, 3), QTime(9, 7, 47), Qt::UTC));
    // Before the first scan: the empty report and status, no findings, the stored incidents.
    QCOMPARE(packet->report.summary, SyncHealthReport::empty().summary);
    QCOMPARE(packet->report.blockers, SyncHealthReport::empty().blockers);
    QVERIFY(packet->diagnostics.isEmpty());
    QVERIFY(packet->history.isEmpty());
    QCOMPARE(packet->incidents, stored);
    QCOMPARE(packet->systemStatus.thermalState, m_statusService->emptySnapshot().thermalState);
    QCOMPARE(packet->systemStatus.memoryTotalBytes, m_statusService->emptySnapshot().memoryTotalBytes);
}

// The first row drops the seconds: 09:05:42 becomes 0905. The last row expects Arabic-Indic
// digits, so the date and time follow the default locale, while the prefix, hyphens and suffix
// stay as they are.
void TestDashboardViewModel::suggestedFileName_data()
{
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QTime>("time");
    QTest::addColumn<QString>("name");

    const QLocale english(QLocale::English, QLocale::UnitedStates);
    QTest::newRow("morning") << english << QTime(9, 5, 42) << u"syncwarden-proof-2026-02-03-0905.json"_s;
    QTest::newRow("evening on the 24-hour clock")
        << english << QTime(21, 5) << u"syncwarden-proof-2026-02-03-2105.json"_s;
    QTest::newRow("locale with its own digits")
        << QLocale(QLocale::Arabic, QLocale::Egypt) << QTime(9, 5)
        << u"syncwarden-proof-\u0662\u0660\u0662\u0666-\u0660\u0662-\u0660\u0663-"
           u"\u0660\u0669\u0660\u0665.json"_s;
}

void TestDashboardViewModel::suggestedFileName()
{
    QFETCH(QLocale, locale);
    QFETCH(QTime, time);
    QFETCH(QString, name);

    const QLocale before;
    QLocale::setDefault(locale);
    // QCOMPARE returns from the function on failure, so the default locale is put back by a scope
    // guard; otherwise later tests would run with the Arabic one.
    const auto restore = qScopeGuard([&before] { QLocale::setDefault(before); });
    // Built in local time, so the expected name does not depend on the time zone of the machine.
    m_now = QDateTime(QDate(2026, 2, 3), time, Qt::LocalTime);
    const auto coordinator = make();
    coordinator->exportProofPacket();
    QCOMPARE(m_panels->saveRequests.size(), 1);
    QCOMPARE(m_panels->saveRequests[0].promptOrName, name);
}

// The rows lie on both sides of the limit of 50 and on it. The empty history is there to check
// that the key survives with no entries.
void TestDashboardViewModel::exportSlicesHistory_data()
{
    QTest::addColumn<int>("stored");
    QTest::addColumn<int>("exported");
    QTest::newRow("120 export the newest 50") << 120 << 50;
    QTest::newRow("exactly 50") << 50 << 50;
    QTest::newRow("a few") << 3 << 3;
    QTest::newRow("none") << 0 << 0;
}

// The stored list runs from newest to oldest, so the exported part must be its front. With 120
// snapshots that is ages 0 to 49, from 09:00:00 back to 07:46:30.
void TestDashboardViewModel::exportSlicesHistory()
{
    QFETCH(int, stored);
    QFETCH(int, exported);
    QList<ScanSnapshot> history;
    for (int age = 0; age < stored; ++age)
        history.append(snapshot(age, age % 3 != 0));
    writeJson(path(u"data/history.json"_s), encodeRecordList(history));
    const auto coordinator = make();
    QCOMPARE(coordinator->historyStore()->snapshots().size(), stored);

    coordinator->exportProofPacket();
    const QString target = path(u"packet.json"_s);
    m_panels->saveRequests.constLast().answer(QUrl::fromLocalFile(target));

    QFile file(target);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QJsonObject object = QJsonDocument::fromJson(file.readAll()).object();
    // An empty history has to be written as an empty array. A missing key or a null would fail
    // here even if the decoder accepted it.
    QVERIFY(object.value("history"_L1).isArray());
    const auto packet = ProofPacket::fromJson(object);
    QVERIFY(packet);
    QCOMPARE(packet->history, coordinator->historyStore()->snapshots().first(exported));
}

// A limit of 0 lets no byte be written, and 64 lets the write begin and then fail partway. The
// negative value selects the case in which the target's folder is the obstacle.
void TestDashboardViewModel::exportFailureIsReported_data()
{
    QTest::addColumn<int>("limit"); // -1: no limit; the folder cannot be made
    QTest::newRow("folder cannot be made") << -1;
    QTest::newRow("full disk") << 0;
    QTest::newRow("cut short") << 64;
}

void TestDashboardViewModel::exportFailureIsReported()
{
    QFETCH(int, limit);

    const auto coordinator = make();
    QString target = path(u"out/packet.json"_s);
    // Recognizable content for the target, later compared byte for byte to prove that a failed
    // export did not truncate or replace it.
    const QByteArray old = R"(["an earlier packet"])";
    if (limit < 0) {
        // A folder that cannot exist: its parent is a file.
        QFile blocker(path(u"not-a-folder"_s));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        target = path(u"not-a-folder/packet.json"_s);
    } else {
        FileFixture::writeBytes(target, old);
    }

    coordinator->exportProofPacket();
    {
        // The optional lives in its own block so that the limit covers just the export and is gone
        // before the checks below. It stays empty in the folder case.
        std::optional<FileFixture::FileSizeLimit> fileSizeLimit;
        if (limit >= 0) {
            fileSizeLimit.emplace(rlim_t(limit));
            QVERIFY(fileSizeLimit->isActive());
        }
        m_panels->saveRequests.constLast().answer(QUrl::fromLocalFile(target));
    }

    QVERIFY(coordinator->exportNote());
    const QString note = *coordinator->exportNote();
    QVERIFY2(note.startsWith(u"Export failed: "_s), qPrintable(note));
    // Something must follow the prefix, so a failure without a reason does not pass.
    QVERIFY2(note.size() > u"Export failed: "_s.size(), qPrintable(note));
    if (limit < 0) {
        QVERIFY(!QFile::exists(target));
        // No packet file, temporary or final, may turn up in the test's folder instead.
        QCOMPARE(QDir(path(u"."_s)).entryList({u"packet*"_s}), QStringList());
    } else {
        // The old file stays whole and nothing is left beside it.
        QVERIFY2(note.contains(QString::fromLocal8Bit(std::strerror(EFBIG))), qPrintable(note));
        // Together with the folder listing, this requires that the new packet does not go straight
        // into the old file and that a partial file is removed on failure.
        QCOMPARE(FileFixture::readBytes(target), old);
        QCOMPARE(FileFixture::folderEntries(path(u"out"_s)), QStringList{u"packet.json"_s});
    }
}

// The signal spy is created after the first export, so a count of 0 means that cancelling emitted
// nothing, not even a change to the same text.
void TestDashboardViewModel::exportCancelledKeepsNote()
{
    const auto coordinator = make();
    coordinator->exportProofPacket();
    m_panels->saveRequests.constLast().answer(QUrl::fromLocalFile(path(u"first.json"_s)));
    const std::optional<QString> note = coordinator->exportNote();
    QVERIFY(note);
    QSignalSpy notes(coordinator.get(), &DashboardViewModel::exportNoteChanged);

    coordinator->exportProofPacket();
    m_panels->saveRequests.constLast().answer(std::nullopt);
    QCOMPARE(notes.count(), 0);
    QCOMPARE(coordinator->exportNote(), note);
}

// Files and folders are both shown, while a missing path and an empty one are dropped without an
// error.
void TestDashboardViewModel::revealOnlyExistingItems()
{
    const auto coordinator = make();
    const QString file = path(u"Docs/report.txt"_s);
    QVERIFY(QDir().mkpath(path(u"Docs"_s)));
    // Creates an empty file: the temporary QFile is closed at the end of the statement.
    QFile(file).open(QIODevice::WriteOnly);

    coordinator->revealInFinder(file);
    coordinator->revealInFinder(path(u"Docs"_s));
    coordinator->revealInFinder(path(u"Docs/gone.txt"_s));
    coordinator->revealInFinder(QString());
    // Sorted, because the answers need not come back in the order of the calls. The folder sorts
    // ahead of the file inside it, as its path is a prefix of the other.
    const auto revealed = [this] {
        QStringList paths = m_reveal->revealed();
        paths.sort();
        return paths;
    };
    QTRY_COMPARE(revealed(), (QStringList{path(u"Docs"_s), file}));
    // Time for a wrong extra reveal to appear. The poll above stops as soon as the two expected
    // paths are there.
    QTest::qWait(100);
    QCOMPARE(revealed(), (QStringList{path(u"Docs"_s), file}));
}

// The gate holds the file system's read of the share until released. That revealInFinder() returns
// while the gate is closed is itself the proof that the caller does not wait for the read.
void TestDashboardViewModel::revealOfAPathThatDoesNotAnswerWaitsForIt()
{
    // A share that hangs: the GUI thread goes on, and the item shows once the share answers.
    const QString share = path(u"share"_s);
    QVERIFY(QDir().mkpath(share));
    // Declared before the coordinator, so it is destroyed after it and the hook passed to the file
    // system keeps a living gate behind it.
    CloudFixture::ReadGate gate(QFile::encodeName(share));
    const auto coordinator =
        make(false, std::make_shared<LinuxCloudFileSystem>(1, std::chrono::hours(1), gate.hook()));
    coordinator->revealInFinder(share);
    // Makes sure that the read has really begun and is stuck. Without this, the empty list checked
    // next could merely mean that nothing had started yet.
    QVERIFY(gate.waitUntilHeld(std::chrono::seconds(10)));
    QVERIFY(m_reveal->revealed().isEmpty());
    gate.release();
    QTRY_COMPARE(m_reveal->revealed(), QStringList{share});
}

// Same blocked read as in the test before, but the coordinator is destroyed while the read is
// held. There is no value to compare at the end: the test passes if the late answer does no harm.
void TestDashboardViewModel::revealThatOutlivesTheCoordinatorDoesNothing()
{
    // The answer comes after the coordinator has gone; the sanitizer builds catch a touch.
    const QString share = path(u"share"_s);
    QVERIFY(QDir().mkpath(share));
    CloudFixture::ReadGate gate(QFile::encodeName(share));
    auto coordinator =
        make(false, std::make_shared<LinuxCloudFileSystem>(1, std::chrono::hours(1), gate.hook()));
    coordinator->revealInFinder(share);
    QVERIFY(gate.waitUntilHeld(std::chrono::seconds(10)));
    coordinator.reset();
    // The fake was owned by the coordinator and went with it, so the pointer is cleared at once.
    m_reveal = nullptr;
    gate.release();
    // Waits for the read to finish, then the pause below lets an answer queued for this thread be
    // delivered while the test still runs.
    QVERIFY(gate.waitUntilLeft(std::chrono::seconds(10)));
    QTest::qWait(100);
}

// Runs the real diagnostics and clock over three prepared files and follows their states through
// the report, the criteria, the findings and both stored files. The uploaded file is the control:
// it lies in the same folder and must not block closing.
void TestDashboardViewModel::wholeCycleOnFixtureHome()
{
    // A cloud folder with one pending, one conflicted and one uploaded file.
    const QString docs = cloudRoot() + u"/Documents"_s;
    QVERIFY(QDir().mkpath(docs));
    const QString pending = docs + u"/pending.txt"_s;
    const QString conflicted = docs + u"/conflicted.txt"_s;
    const QString uploaded = docs + u"/uploaded.txt"_s;
    for (const QString &name : {pending, conflicted, uploaded}) {
        QFile file(name);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("content");
    }
    setCloudState(pending, {{"user.cloud.ubiquitous", "1"},
                            {"user.cloud.uploaded", "0"},
                            {"user.cloud.uploading", "0"},
                            {"user.cloud.downloadingStatus", "current"}});
    setCloudState(conflicted, {{"user.cloud.ubiquitous", "1"},
                               {"user.cloud.uploaded", "1"},
                               {"user.cloud.conflicts", "1"},
                               {"user.cloud.downloadingStatus", "current"}});
    setCloudState(uploaded, {{"user.cloud.ubiquitous", "1"},
                             {"user.cloud.uploaded", "1"},
                             {"user.cloud.downloadingStatus", "current"}});

    // A first start seeds the watchlist with the cloud drive's root.
    const auto coordinator = make(true);
    QCOMPARE(coordinator->watchlist()->folders().size(), 1);
    QCOMPARE(coordinator->watchlist()->folders().constFirst().path, cloudRoot());

    coordinator->refresh();
    waitForCycle(*coordinator);

    const SyncHealthReport &report = coordinator->report();
    QVERIFY(!report.safeToClose);
    QCOMPARE(report.metrics.pendingUploads, 1);
    QCOMPARE(report.metrics.unresolvedConflicts, 1);
    // A multi-hash, because one file can be blocked for more than one reason and a plain hash
    // would keep just the last.
    QMultiHash<QString, BlockerReason> reasons;
    for (const SyncBlocker &blocker : report.blockers)
        reasons.insert(blocker.filePath, blocker.reason);
    // The conflicted file must have this reason among its own. For the pending file any reason
    // will do.
    QVERIFY(reasons.values(conflicted).contains(BlockerReason::unresolvedConflict));
    QVERIFY(reasons.contains(pending));
    QVERIFY(!reasons.contains(uploaded));
    QCOMPARE(coordinator->safetyCriteria()[0].detail, u"1 uploads are still pending."_s);
    QCOMPARE(coordinator->safetyCriteria()[1].detail, u"1 conflict states remain unresolved."_s);

    // Findings: published sorted, each domain's findings together.
    const QList<DiagnosticFinding> &findings = coordinator->diagnostics();
    QVERIFY(!findings.isEmpty());
    // Checks neighbours only, and in the negative: a finding may not precede the one before it.
    // Findings that rank equally are therefore accepted in either order.
    for (qsizetype i = 1; i < findings.size(); ++i)
        QVERIFY(!findingPrecedes(findings[i], findings[i - 1]));
    // Comparable because both times come from the real clock here; the fixed clock of the other
    // tests has no relation to the engine's.
    QVERIFY(coordinator->diagnosticsUpdatedAt() >= report.generatedAt);

    // The history file holds this cycle's snapshot.
    const auto history = decodeRecordList<ScanSnapshot>(readJsonArray(path(u"data/history.json"_s)));
    QVERIFY(history);
    QCOMPARE(history->size(), 1);
    // The expected time goes through the same text form as the stored one, so precision lost in
    // writing the file does not count as a difference.
    QCOMPARE(history->constFirst().timestamp, JsonCodec::parseDate(JsonCodec::dateText(report.generatedAt)));
    QCOMPARE(history->constFirst().safeToClose, false);
    QCOMPARE(history->constFirst().pendingUploads, 1);

    // The incident file holds what was merged at the report's time, as published.
    const auto incidents = decodeRecordList<IncidentRecord>(readJsonArray(path(u"data/incidents.json"_s)));
    QVERIFY(incidents);
    QCOMPARE(incidents->size(), coordinator->incidents().size());
    // Position by position, so the file must also keep the published order. The store began empty,
    // so each record was last seen in this very cycle and carries the report's time.
    for (qsizetype i = 0; i < incidents->size(); ++i) {
        QCOMPARE(incidents->at(i).id, coordinator->incidents().at(i).id);
        QCOMPARE(incidents->at(i).lastSeen, JsonCodec::parseDate(JsonCodec::dateText(report.generatedAt)));
    }
    // Each comparison adds 0 or 1, which counts the findings of warning rank or higher. At least
    // one is required before the incidents are expected not to be empty.
    qsizetype warnings = 0;
    for (const DiagnosticFinding &finding : findings)
        warnings += sortRank(finding.severity) >= sortRank(DiagnosticSeverity::warning);
    QVERIFY(warnings > 0);
    QVERIFY(!incidents->isEmpty());
    // Nothing was resolved in this run, so every stored incident counts as active.
    QCOMPARE(coordinator->activeIncidentCount(), incidents->size());
}

// Supplies main() and runs the slots of the class. The include after it is needed because a class
// with Q_OBJECT is declared in this source file rather than in a header.
QTEST_MAIN(TestDashboardViewModel)
#include "tst_dashboardviewmodel.moc"
