/*
 * Runs PlatformDiagnosticsService against fakes for commands, power, machine facts and running
 * applications, and compares the findings with tables of title, severity and detail. init()
 * prepares a healthy machine, and a test changes just the facts it is about. The table tests go
 * through collect(), which runs the service with a fixed clock while the event loop turns, and
 * rows(), which picks out one domain. A few tests build the service themselves, to cover folders
 * that hang, overlapping runs, destruction in mid-run and a stalled D-Bus.
 */
#include "BusFixture.h"
#include "CloudFixture.h"
#include "FileFixture.h"
#include "fakes/FakeCommandRunner.h"
#include "fakes/FakeMachineInfo.h"
#include "fakes/FakePowerSource.h"
#include "fakes/FakeRunningApplications.h"

#include "Platform/LinuxCloudFileSystem.h"
#include "Platform/LinuxRunningApplications.h"
#include "Services/PlatformDiagnosticsService.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLocale>
#include <QMutex>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <atomic>

using namespace Qt::StringLiterals;

namespace {

using Answers = QMap<QString, QString>;

// One finding as the tables write it: title, severity, detail.
using Row = QStringList;
using Rows = QList<Row>;

// The service's clock in these tests and also the base for the dates of the reports, so that ages
// are exact.
const QDateTime now = QDateTime(QDate(2026, 5, 1), QTime(12, 0, 0), Qt::UTC);
// Only appears in command lines and findings; the command runner is a fake, so this name is not
// looked up.
const QString host = u"probe.example.test"_s;

} // namespace

class TestPlatformDiagnostics final : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void iCloudGroup_data();
    void iCloudGroup();
    void finderGroup_data();
    void finderGroup();
    void folderThatDoesNotAnswerIsMissing();
    void goesWithoutWaitingOnAFolderThatDoesNotAnswer();
    void networkGroup_data();
    void networkGroup();
    void storageGroup_data();
    void storageGroup();
    void powerGroup_data();
    void powerGroup();
    void performanceGroup_data();
    void performanceGroup();
    void systemGroup_data();
    void systemGroup();
    void wholeListIsSortedAndStamped();
    void numbersIgnoreTheLocale();
    void collectsRunOneAtATime();
    void destroyedWhileAskingTheGuiThread();
    void hungBusNeitherStallsNorChangesTheAnswer();

private:
    QList<DiagnosticFinding> collect(const SyncHealthReport &report, const QList<WatchFolder> &folders);
    // Leaves out the id and the time of a finding: ids differ from run to run, and
    // wholeListIsSortedAndStamped() checks both.
    static Rows rows(const QList<DiagnosticFinding> &findings, DiagnosticDomain domain);
    QString homePath() const { return m_home->path(); }
    // init() creates this folder, and iCloudGroup() removes it again to play a machine without the
    // cloud drive.
    QString driveRoot() const { return homePath() + u"/Library/Mobile Documents/com~apple~CloudDocs"_s; }
    SyncHealthReport freshReport() const;
    QList<WatchFolder> existingFolders() const;

    FileFixture::TemporaryDir m_home;
    // The fakes are shared with the service, so a test can set facts before a run and read the
    // recorded questions after it.
    std::shared_ptr<FakeCommandRunner> m_runner;
    std::shared_ptr<FakePowerSource> m_power;
    std::shared_ptr<FakeMachineInfo> m_machine;
    std::shared_ptr<FakeRunningApplications> m_applications;
};

void TestPlatformDiagnostics::init()
{
    m_home = FileFixture::temporaryDir(u"diag-home"_s);
    QVERIFY(m_home->isValid());
    QVERIFY(QDir().mkpath(driveRoot()));
    m_runner = std::make_shared<FakeCommandRunner>();
    // Each call takes a moment, so that collects that overlap show.
    m_runner->callTime = std::chrono::milliseconds(1);
    m_power = std::make_shared<FakePowerSource>();
    // A machine of which every group reads well.
    m_machine = std::make_shared<FakeMachineInfo>();
    m_machine->memory = 1;
    m_machine->uptime = 1;
    m_machine->loads = LoadAverages{0.5, 0.25, 0.125};
    // 200 of 500 GB are free, well above the 10 GB from which the capacity finding is ok.
    m_machine->volume = VolumeCapacity{qint64(200e9), qint64(500e9)};
    m_machine->token = true;
    m_applications = std::make_shared<FakeRunningApplications>();
    m_applications->finders = 1;
}

SyncHealthReport TestPlatformDiagnostics::freshReport() const
{
    // Dated at the test clock and otherwise empty: age zero, nothing pending and no blockers.
    SyncHealthReport report;
    report.generatedAt = now;
    return report;
}

QList<WatchFolder> TestPlatformDiagnostics::existingFolders() const
{
    // A single folder that is reachable while the drive root exists. Where iCloudGroup() has
    // removed the root, the missing folder shows up in the Finder group, which that test does not
    // compare.
    return {WatchFolder{QUuid::createUuid(), u"Drive"_s, driveRoot()}};
}

QList<DiagnosticFinding> TestPlatformDiagnostics::collect(const SyncHealthReport &report,
                                                          const QList<WatchFolder> &folders)
{
    // Local to this call, so every collect() gets a new service, which is destroyed again on
    // return.
    PlatformDiagnosticsService service(m_runner, m_power, m_machine, m_applications, homePath(), host,
                                       [] { return now; });
    QFuture<QList<DiagnosticFinding>> future = service.collect(report, folders);
    // The GUI thread must stay free to answer the running-applications question.
    [&] { QTRY_VERIFY_WITH_TIMEOUT(future.isFinished(), 20000); }();
    // QTRY_VERIFY ends its function with a plain return, which does not fit one that returns a
    // list, hence the lambda above. Control therefore arrives here even after a timeout, when
    // result() would block; the empty list makes the caller's comparison fail instead.
    if (!future.isFinished() || future.resultCount() != 1)
        return {};
    return future.result();
}

Rows TestPlatformDiagnostics::rows(const QList<DiagnosticFinding> &findings, DiagnosticDomain domain)
{
    // Keeps the order of the findings, because the tables check that too: errors come first, then
    // warnings, info and ok.
    Rows result;
    for (const DiagnosticFinding &finding : findings) {
        if (finding.domain == domain)
            result.append({finding.title, rawValue(finding.severity), finding.detail});
    }
    return result;
}

// ---- iCloud ----

void TestPlatformDiagnostics::iCloudGroup_data()
{
    QTest::addColumn<bool>("token");
    QTest::addColumn<bool>("driveExists");
    QTest::addColumn<QStringList>("daemons");
    QTest::addColumn<ScanMetrics>("metrics");
    // Only the reasons; iCloudGroup() makes one blocker from each of them.
    QTest::addColumn<QList<BlockerReason>>("blockers");
    QTest::addColumn<bool>("emptyWatchlist");
    QTest::addColumn<Rows>("expected");

    const QStringList all{u"bird"_s, u"cloudd"_s, u"fileproviderd"_s};
    const Row pendingOk{u"Pending uploads"_s, u"ok"_s, u"No pending uploads detected in watchlist scan."_s};
    // Reused by the later rows, some of which pick entries by index. Findings of equal severity
    // stay in this order, which is not alphabetical.
    const Rows healthy{
        {u"iCloud session detected"_s, u"ok"_s,
         u"Ubiquity identity token is available for this user session."_s},
        {u"iCloud storage path accessible"_s, u"ok"_s, u"$ROOT"_s},
        {u"bird daemon"_s, u"ok"_s, u"Running"_s},
        {u"cloudd daemon"_s, u"ok"_s, u"Running"_s},
        {u"fileproviderd"_s, u"ok"_s, u"Running"_s},
        pendingOk,
    };
    QTest::newRow("healthy machine, clean scan")
        << true << true << all << ScanMetrics{} << QList<BlockerReason>() << false << healthy;

    // The four counts all differ, so a finding that reads the wrong metric shows a wrong number.
    ScanMetrics busy;
    busy.pendingUploads = 3;
    busy.unresolvedConflicts = 1;
    busy.errors = 2;
    busy.notDownloaded = 4;
    // Nothing is ok here, which leaves nine findings: two errors, six warnings and, last, the
    // cloud-only files as info.
    QTest::newRow("busy scan on a machine without the cloud")
        << false << false << QStringList() << busy << QList<BlockerReason>() << false
        << Rows{
               {u"Unresolved conflicts"_s, u"error"_s, u"1 conflict states detected."_s},
               {u"Upload/download errors"_s, u"error"_s,
                u"2 iCloud metadata errors were observed during scan."_s},
               {u"iCloud account session unavailable"_s, u"warning"_s,
                u"This device does not currently expose an iCloud ubiquity identity token. iCloud checks may "
                u"be "
                "incomplete."_s},
               {u"iCloud storage path unavailable"_s, u"warning"_s,
                u"The expected iCloud container path is not currently reachable."_s},
               {u"bird daemon"_s, u"warning"_s, u"Not observed. iCloud upload activity may stall."_s},
               {u"cloudd daemon"_s, u"warning"_s, u"Not observed. Cloud service health may be degraded."_s},
               {u"fileproviderd"_s, u"warning"_s, u"Not observed. Some cloud file states may lag."_s},
               {u"Pending uploads"_s, u"warning"_s, u"3 files are still pending upload."_s},
               {u"Cloud-only files"_s, u"info"_s,
                u"4 files are cloud-only on this device. This affects local availability, not upload trust."_s}};

    // Of the four blockers, two are unavailable folders and one is outside iCloud, which makes 3;
    // notUploaded does not count. The watchlist holds a single folder, so the number cannot come
    // from there.
    QTest::newRow("coverage gaps count blockers, not folders")
        << true << true << all << ScanMetrics{}
        << QList<BlockerReason>{BlockerReason::unavailableFolder, BlockerReason::notUploaded,
                                BlockerReason::unavailableFolder, BlockerReason::outsideICloud}
        << false
        << Rows{{u"Watchlist coverage gaps"_s, u"warning"_s,
                 u"3 watchlist entries are outside iCloud or unavailable."_s}} +
               healthy;

    // The two missing daemons move up as warnings, while the session, the storage path and cloudd
    // (entries 0, 1 and 3) keep their order below them.
    QTest::newRow("only one daemon running")
        << true << true << QStringList{u"cloudd"_s} << ScanMetrics{} << QList<BlockerReason>() << false
        << Rows{{u"bird daemon"_s, u"warning"_s, u"Not observed. iCloud upload activity may stall."_s},
                {u"fileproviderd"_s, u"warning"_s, u"Not observed. Some cloud file states may lag."_s},
                healthy.at(0),
                healthy.at(1),
                healthy.at(3),
                pendingOk};

    QTest::newRow("empty watchlist") << true << true << all << ScanMetrics{} << QList<BlockerReason>() << true
                                     << Rows{{u"No watchlist configured"_s, u"warning"_s,
                                              u"Add critical folders to make trust scoring meaningful."_s}} +
                                            healthy;
}

void TestPlatformDiagnostics::iCloudGroup()
{
    QFETCH(bool, token);
    QFETCH(bool, driveExists);
    QFETCH(QStringList, daemons);
    QFETCH(ScanMetrics, metrics);
    QFETCH(QList<BlockerReason>, blockers);
    QFETCH(bool, emptyWatchlist);
    QFETCH(Rows, expected);

    m_machine->token = token;
    // init() has already created the drive root, so a machine without it needs the folder deleted.
    if (!driveExists)
        QVERIFY(QDir(driveRoot()).removeRecursively());
    m_runner->running = daemons;
    SyncHealthReport report = freshReport();
    report.metrics = metrics;
    for (BlockerReason reason : blockers)
        report.blockers.append(SyncBlocker{QUuid::createUuid(), homePath(), u"Drive"_s, reason, {}, {}});
    const QList<WatchFolder> folders = emptyWatchlist ? QList<WatchFolder>() : existingFolders();

    // Qt Test builds the table before init() makes the home folder, so the real path can only be
    // filled in here.
    for (Row &row : expected)
        row[2].replace(u"$ROOT"_s, driveRoot());
    const QList<DiagnosticFinding> findings = collect(report, folders);
    QCOMPARE(rows(findings, DiagnosticDomain::iCloud), expected);
    // iCloud sorts after every capitalised domain.
    QVERIFY(!findings.isEmpty());
    QCOMPARE(findings.last().domain, DiagnosticDomain::iCloud);
    // Counting back by the size of the expected group has to land on an iCloud finding as well,
    // which shows that the group closes the list.
    QCOMPARE(findings.mid(findings.size() - expected.size()).first().domain, DiagnosticDomain::iCloud);
}

// ---- Finder ----

void TestPlatformDiagnostics::finderGroup_data()
{
    QTest::addColumn<int>("finders");
    QTest::addColumn<QStringList>("folderPaths");
    QTest::addColumn<QStringList>("blockerPaths");
    QTest::addColumn<Rows>("expected");

    const Row scope{u"Finder/Files diagnostic scope"_s, u"info"_s,
                    u"Current checks validate path reachability and blocker visibility. Internal Finder or "
                    "file-provider logs are not parsed yet."_s};
    const Row running{u"Finder process"_s, u"ok"_s, u"Finder is running."_s};
    const Row reachable{u"Watchlist paths"_s, u"ok"_s, u"All watchlist paths are currently reachable."_s};

    QTest::newRow("no blockers: three findings")
        << 1 << QStringList{u"$HOME/a"_s} << QStringList() << Rows{scope, running, reachable};
    // With no folders none can be missing, so the reachable finding stays.
    QTest::newRow("empty watchlist is reachable")
        << 1 << QStringList() << QStringList() << Rows{scope, running, reachable};
    QTest::newRow("Finder not running leads the group")
        << 0 << QStringList{u"$HOME/a"_s} << QStringList()
        << Rows{{u"Finder process"_s, u"warning"_s,
                 u"Finder is not running; file-state indicators may be stale or unavailable."_s},
                scope,
                reachable};
    // Only $HOME/a exists. The two other names and the empty path make 3 missing out of four.
    QTest::newRow("missing folders are counted")
        << 1 << QStringList{u"$HOME/gone"_s, u"$HOME/a"_s, u"$HOME/also-gone"_s, u""_s} << QStringList()
        << Rows{{u"Missing watchlist paths"_s, u"warning"_s, u"3 watchlist paths are missing or moved."_s},
                scope,
                running};
    // Only the first blocker is examined: the second path is gone, and still there is no warning.
    QTest::newRow("first blocker exists")
        << 1 << QStringList{u"$HOME/a"_s} << QStringList{u"$HOME/a/file.txt"_s, u"$HOME/gone"_s}
        << Rows{{u"Top blocker path"_s, u"info"_s, u"Top blocker path exists locally: $HOME/a/file.txt"_s},
                scope,
                running,
                reachable};
    // The reverse case: the first path is gone, and the second, which exists, does not make up for
    // it.
    QTest::newRow("first blocker deleted after the scan")
        << 1 << QStringList{u"$HOME/a"_s} << QStringList{u"$HOME/a/deleted.txt"_s, u"$HOME/a/file.txt"_s}
        << Rows{{u"Top blocker path"_s, u"warning"_s,
                 u"Top blocker path is no longer available locally: $HOME/a/deleted.txt"_s},
                scope,
                running,
                reachable};
    // The link leads to an existing file and counts as reachable; the target of the dangling one
    // does not exist, so 1 of 2 is missing.
    QTest::newRow("a link to a file counts, a dangling link does not")
        << 1 << QStringList{u"$HOME/link"_s, u"$HOME/dangling"_s} << QStringList()
        << Rows{{u"Missing watchlist paths"_s, u"warning"_s, u"1 watchlist paths are missing or moved."_s},
                scope,
                running};
}

void TestPlatformDiagnostics::finderGroup()
{
    QFETCH(int, finders);
    QFETCH(QStringList, folderPaths);
    QFETCH(QStringList, blockerPaths);
    QFETCH(Rows, expected);

    QVERIFY(QDir().mkpath(homePath() + u"/a"_s));
    QFile file(homePath() + u"/a/file.txt"_s);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    QVERIFY(QFile::link(homePath() + u"/a/file.txt"_s, homePath() + u"/link"_s));
    // The target "nowhere" is not created, which leaves this link dangling.
    QVERIFY(QFile::link(homePath() + u"/nowhere"_s, homePath() + u"/dangling"_s));
    m_applications->finders = finders;

    // Takes its text by value, because replace() changes the string in place.
    const auto expand = [this](QString text) { return text.replace(u"$HOME"_s, homePath()); };
    QList<WatchFolder> folders;
    for (const QString &path : folderPaths)
        folders.append(WatchFolder{QUuid::createUuid(), u"F"_s, expand(path)});
    SyncHealthReport report = freshReport();
    for (const QString &path : blockerPaths)
        report.blockers.append(
            SyncBlocker{QUuid::createUuid(), expand(path), u"F"_s, BlockerReason::notUploaded, {}, {}});
    for (Row &row : expected)
        row[2] = expand(row[2]);

    const QList<DiagnosticFinding> findings = collect(report, folders);
    QCOMPARE(rows(findings, DiagnosticDomain::finder), expected);
    // Finder comes first among the domains, so its group has to open the whole list.
    QCOMPARE(findings.first().domain, DiagnosticDomain::finder);
    // One collect asks once about running applications, and on the GUI thread; collect() keeps the
    // event loop turning so that the question gets its answer.
    QCOMPARE(m_applications->questions.load(), 1);
    QVERIFY(!m_applications->askedOffGuiThread);
}

void TestPlatformDiagnostics::folderThatDoesNotAnswerIsMissing()
{
    // A watched folder on a share that hangs: the findings still come, and count it missing.
    const QString hung = homePath() + u"/share"_s;
    QVERIFY(QDir().mkpath(hung));
    // Holds up the reading of this one path, which plays the share that does not answer.
    CloudFixture::ReadGate gate(QFile::encodeName(hung));
    // The file system gives up after 300 ms, far less than the 20 s allowed below, so the findings
    // have to arrive while the folder still hangs.
    PlatformDiagnosticsService service(
        m_runner, m_power, m_machine, m_applications, homePath(), host, [] { return now; },
        std::make_shared<LinuxCloudFileSystem>(1, std::chrono::milliseconds(300), gate.hook()));
    QFuture<QList<DiagnosticFinding>> future =
        service.collect(freshReport(), {WatchFolder{QUuid::createUuid(), u"Share"_s, hung}});
    QTRY_VERIFY_WITH_TIMEOUT(future.isFinished(), 20000);
    // With a wait of zero this only asks whether the read was really held up. Otherwise the test
    // could pass without the folder having been touched.
    QVERIFY(gate.waitUntilHeld(std::chrono::seconds(0)));
    QVERIFY(rows(future.result(), DiagnosticDomain::finder)
                .contains(Row{u"Missing watchlist paths"_s, u"warning"_s,
                              u"1 watchlist paths are missing or moved."_s}));
}

void TestPlatformDiagnostics::goesWithoutWaitingOnAFolderThatDoesNotAnswer()
{
    const QString hung = homePath() + u"/share"_s;
    QVERIFY(QDir().mkpath(hung));
    CloudFixture::ReadGate gate(QFile::encodeName(hung));
    // Declared outside the block because it is examined after the service has been destroyed.
    QFuture<QList<DiagnosticFinding>> future;
    QElapsedTimer waited;
    {
        // With a limit of an hour the read does not time out during the test, so only the
        // service's destructor can end the wait.
        PlatformDiagnosticsService service(
            m_runner, m_power, m_machine, m_applications, homePath(), host, [] { return now; },
            std::make_shared<LinuxCloudFileSystem>(1, std::chrono::hours(1), gate.hook()));
        future = service.collect(freshReport(), {WatchFolder{QUuid::createUuid(), u"Share"_s, hung}});
        // The GUI thread answers the running-applications question on the way.
        QTRY_VERIFY_WITH_TIMEOUT(gate.waitUntilHeld(std::chrono::seconds(0)), 20000);
        // Started once the read is known to hang, so it measures the destruction at the closing
        // brace and not the set-up.
        waited.start();
    }
    QVERIFY2(waited.elapsed() < 10000, qPrintable(QString::number(waited.elapsed())));
    // The destructor must leave the future finished, or whoever holds it would go on waiting.
    QVERIFY(future.isFinished());
}

// ---- Network ----

void TestPlatformDiagnostics::networkGroup_data()
{
    QTest::addColumn<Answers>("answers");
    QTest::addColumn<Rows>("expected");

    // The answers are keyed by the whole command line, so program path and arguments have to match
    // exactly.
    const QString route = u"/usr/sbin/route -n get default"_s;
    const QString reach = u"/usr/sbin/scutil -r "_s + host;
    const QString dns = u"/usr/bin/dscacheutil -q host -a name "_s + host;
    const Row scope{
        u"Network scope"_s, u"info"_s,
        u"Current checks cover reachability-class signals; deep throughput diagnostics remain optional "
        "and desktop-first."_s};
    const Row routeOk{u"Default route"_s, u"ok"_s, u"Default route present."_s};
    const Row reachOk{u"iCloud host reachability"_s, u"ok"_s, host + u" appears reachable."_s};
    const Row reachNot{u"iCloud host reachability"_s, u"warning"_s,
                       host + u" appears not reachable from current network state."_s};
    const Row dnsOk{u"DNS resolution"_s, u"ok"_s,
                    u"DNS resolution for "_s + host + u" returned addresses."_s};
    const Row dnsNone{u"DNS resolution"_s, u"warning"_s, u"DNS resolution returned no addresses."_s};

    // A tool that gives no answer differs from one that answers with nothing. Without an answer,
    // reachability and DNS make no finding at all and only the route warns; an empty answer gives
    // a warning in the rows further down.
    QTest::newRow("no tool answers")
        << Answers() << Rows{{u"Default route"_s, u"warning"_s, u"Could not query default route."_s}, scope};
    QTest::newRow("all well") << Answers{{route, u"    gateway: 10.0.0.1\n"_s},
                                         {reach, u"Reachable\n"_s},
                                         {dns, u"name: h\nip_address: 10.1.1.1\n"_s}}
                              << Rows{scope, routeOk, reachOk, dnsOk};
    // Some route was printed, so the severity stays ok and only the detail changes.
    QTest::newRow("route without gateway word is still ok")
        << Answers{{route, u"interface: en0\n"_s}}
        << Rows{scope, {u"Default route"_s, u"ok"_s, u"Route output did not include gateway metadata."_s}};
    // "Not Reachable" contains "Reachable", so looking for the positive word alone would take this
    // answer for a success.
    QTest::newRow("Not Reachable wins over Reachable")
        << Answers{{route, u"gateway"_s}, {reach, u"Not Reachable\n"_s}} << Rows{reachNot, scope, routeOk};
    // The word may stand anywhere in the list of flags.
    QTest::newRow("Reachable among other flags")
        << Answers{{route, u"gateway"_s}, {reach, u"Transient Connection,Reachable,Connection Required\n"_s}}
        << Rows{scope, routeOk, reachOk};
    QTest::newRow("empty reachability answer is not reachable")
        << Answers{{route, u"gateway"_s}, {reach, u""_s}} << Rows{reachNot, scope, routeOk};
    // The comparison respects upper and lower case.
    QTest::newRow("lower-case reachable is not reachable")
        << Answers{{route, u"gateway"_s}, {reach, u"reachable\n"_s}} << Rows{reachNot, scope, routeOk};
    // The text is not empty, but without an ip_address line like the one in the "all well" row it
    // counts as no addresses.
    QTest::newRow("resolver without addresses names no host")
        << Answers{{route, u"gateway"_s}, {dns, u"name: h\nipv6_addres: ::1\n"_s}}
        << Rows{dnsNone, scope, routeOk};
    QTest::newRow("empty resolver answer")
        << Answers{{route, u"gateway"_s}, {dns, u""_s}} << Rows{dnsNone, scope, routeOk};
}

void TestPlatformDiagnostics::networkGroup()
{
    QFETCH(Answers, answers);
    QFETCH(Rows, expected);
    m_runner->answers = answers;
    QCOMPARE(rows(collect(freshReport(), existingFolders()), DiagnosticDomain::network), expected);
}

// ---- Storage ----

void TestPlatformDiagnostics::storageGroup_data()
{
    QTest::addColumn<std::optional<VolumeCapacity>>("volume");
    QTest::addColumn<Answers>("answers");
    // Given to the fake runner. In the swap row this list alone makes smartctl count as detected,
    // without an answer from "which".
    QTest::addColumn<QStringList>("running");
    QTest::addColumn<Rows>("expected");

    const QString swap = u"/usr/sbin/sysctl vm.swapusage"_s;
    const QString which = u"/usr/bin/which smartctl"_s;
    const Row smartMissing{u"SMART tooling"_s, u"warning"_s,
                           u"smartctl not detected. Install from Tools tab for deeper disk health checks."_s};
    const Row smartFound{u"SMART tooling"_s, u"info"_s,
                         u"smartctl detected; deeper disk SMART checks can be added."_s};
    const auto volume = [](qint64 free, qint64 total) {
        return std::optional<VolumeCapacity>(VolumeCapacity{free, total});
    };
    const Row couldNot{u"Disk capacity"_s, u"warning"_s, u"Could not read disk capacity metadata."_s};

    // Sizes are decimal: 2500000000 bytes print as 2.5 GB, where binary units would give 2.3.
    QTest::newRow("2.5 GB free is an error")
        << volume(2500000000, 500000000000) << Answers() << QStringList()
        << Rows{{u"Disk capacity"_s, u"error"_s, u"2.5 GB free of 500.0 GB."_s}, smartMissing};
    // The limit applies to the bytes and not to the printed text: 2960000000 rounds to "3.0 GB"
    // but is still under 3 GB, so it stays an error.
    QTest::newRow("2.96 GB shows 3.0 at error")
        << volume(2960000000, 250000000000) << Answers() << QStringList()
        << Rows{{u"Disk capacity"_s, u"error"_s, u"3.0 GB free of 250.0 GB."_s}, smartMissing};
    QTest::newRow("exactly 3 GB is a warning")
        << volume(3000000000, 250000000000) << Answers() << QStringList()
        << Rows{{u"Disk capacity"_s, u"warning"_s, u"3.0 GB free of 250.0 GB."_s}, smartMissing};
    // The same at the upper limit: the text reads 10.0 GB while the value is below it.
    QTest::newRow("9.99 GB is a warning")
        << volume(9990000000, 250000000000) << Answers() << QStringList()
        << Rows{{u"Disk capacity"_s, u"warning"_s, u"10.0 GB free of 250.0 GB."_s}, smartMissing};
    // A value exactly on a limit belongs to the better side, here ok and at 3 GB a warning instead
    // of an error.
    QTest::newRow("exactly 10 GB is ok")
        << volume(10000000000, 250000000000) << Answers{{which, u"/usr/sbin/smartctl\n"_s}} << QStringList()
        << Rows{smartFound, {u"Disk capacity"_s, u"ok"_s, u"10.0 GB free of 250.0 GB."_s}};
    QTest::newRow("unreadable volume")
        << std::optional<VolumeCapacity>() << Answers() << QStringList() << Rows{couldNot, smartMissing};
    // The free space is known and the total is not; half an answer is treated like none.
    QTest::newRow("one capacity absent")
        << std::optional<VolumeCapacity>(VolumeCapacity{qint64(5), std::nullopt}) << Answers()
        << QStringList() << Rows{couldNot, smartMissing};
    // Only the key and the blank after it are removed. The detail is not trimmed, so the newline
    // at the end stays.
    QTest::newRow("swap answer loses its key, keeps its newline")
        << volume(50000000000, 100000000000)
        << Answers{{swap, u"vm.swapusage: total = 2048.00M  used = 0.00M  free = 2048.00M\n"_s}}
        << QStringList{u"smartctl"_s}
        << Rows{{u"Swap usage"_s, u"info"_s, u"total = 2048.00M  used = 0.00M  free = 2048.00M\n"_s},
                smartFound,
                {u"Disk capacity"_s, u"ok"_s, u"50.0 GB free of 100.0 GB."_s}};
    // Both keys go together with the blank that follows each, which leaves "a b c".
    QTest::newRow("every key occurrence goes")
        << volume(50000000000, 100000000000) << Answers{{swap, u"a vm.swapusage: b vm.swapusage: c"_s}}
        << QStringList()
        << Rows{smartMissing,
                {u"Swap usage"_s, u"info"_s, u"a b c"_s},
                {u"Disk capacity"_s, u"ok"_s, u"50.0 GB free of 100.0 GB."_s}};
}

void TestPlatformDiagnostics::storageGroup()
{
    QFETCH(std::optional<VolumeCapacity>, volume);
    QFETCH(Answers, answers);
    QFETCH(QStringList, running);
    QFETCH(Rows, expected);
    m_machine->volume = volume;
    m_runner->answers = answers;
    m_runner->running = running;
    QCOMPARE(rows(collect(freshReport(), existingFolders()), DiagnosticDomain::storage), expected);
    // The capacity has to be asked for the home folder, not for some other path such as the root.
    QCOMPARE(m_machine->askedVolume(), homePath());
}

// ---- Power ----

void TestPlatformDiagnostics::powerGroup_data()
{
    QTest::addColumn<QList<PowerSourceDescription>>("sources");
    QTest::addColumn<bool>("lowPower");
    QTest::addColumn<qint64>("pending");
    QTest::addColumn<Rows>("expected");

    // The maximum is fixed at 100, so the charge passed in is also the percentage in the finding.
    const auto battery = [](qint64 percent, std::optional<bool> charging) {
        return QList<PowerSourceDescription>{PowerSourceDescription{percent, 100, charging}};
    };
    const Row lowPowerOff{u"Low Power Mode"_s, u"ok"_s, u"Disabled"_s};

    // Without a power source there is one finding about the level and none about charging.
    QTest::newRow("desktop without battery")
        << QList<PowerSourceDescription>() << false << qint64(0)
        << Rows{{u"Battery level"_s, u"info"_s, u"Unavailable on this device or power source."_s},
                lowPowerOff};
    // With the next row this sets the limit: 14 warns and 15 does not. Not charging is only info
    // and does not raise the severity.
    QTest::newRow("14 percent is a warning") << battery(14, false) << false << qint64(0)
                                             << Rows{{u"Battery level"_s, u"warning"_s, u"14%"_s},
                                                     {u"Charging"_s, u"info"_s, u"Not charging"_s},
                                                     lowPowerOff};
    QTest::newRow("15 percent is ok")
        << battery(15, true) << false << qint64(0)
        << Rows{
               {u"Battery level"_s, u"ok"_s, u"15%"_s}, {u"Charging"_s, u"ok"_s, u"Charging"_s}, lowPowerOff};
    // 120 of 100 is shown as it is and not capped at 100%. A charging state that is not known
    // leaves its row out.
    QTest::newRow("charging unknown makes no finding")
        << battery(120, std::nullopt) << false << qint64(0)
        << Rows{{u"Battery level"_s, u"ok"_s, u"120%"_s}, lowPowerOff};
    // Both warnings move ahead of the battery rows, although low power mode comes last when it is
    // disabled.
    QTest::newRow("low power with pending uploads")
        << battery(80, true) << true << qint64(2)
        << Rows{{u"Low Power Mode"_s, u"warning"_s, u"Enabled"_s},
                {u"Upload power risk"_s, u"warning"_s,
                 u"Pending uploads exist; avoid battery-critical states before completion."_s},
                {u"Battery level"_s, u"ok"_s, u"80%"_s},
                {u"Charging"_s, u"ok"_s, u"Charging"_s}};
}

void TestPlatformDiagnostics::powerGroup()
{
    QFETCH(QList<PowerSourceDescription>, sources);
    QFETCH(bool, lowPower);
    QFETCH(qint64, pending);
    QFETCH(Rows, expected);
    m_power->sources = sources;
    m_machine->lowPower = lowPower;
    SyncHealthReport report = freshReport();
    // The upload risk is judged from the scan report, while the battery and low power facts come
    // from the fakes.
    report.metrics.pendingUploads = pending;
    QCOMPARE(rows(collect(report, existingFolders()), DiagnosticDomain::power), expected);
}

// ---- Performance ----

void TestPlatformDiagnostics::performanceGroup_data()
{
    QTest::addColumn<std::optional<LoadAverages>>("loads");
    QTest::addColumn<Answers>("answers");
    // Nominal and fair give ok; serious and critical give a warning.
    QTest::addColumn<ThermalState>("thermal");
    QTest::addColumn<Rows>("expected");

    const QString top = u"/usr/bin/top -l 1 -n 0"_s;
    const QString which = u"/usr/bin/which osx-cpu-temp"_s;
    const Row probeMissing{
        u"Temperature probe"_s, u"warning"_s,
        u"Exact CPU temperature unavailable by default. Install osx-cpu-temp from Tools tab."_s};
    const Row probeFound{u"Temperature probe"_s, u"info"_s,
                         u"osx-cpu-temp detected for exact temperature readings."_s};
    const Row nominal{u"Thermal state"_s, u"ok"_s, u"Nominal"_s};
    const auto loads = [](double a, double b, double c) {
        return std::optional<LoadAverages>(LoadAverages{a, b, c});
    };

    // Exactly 6.0 is still ok, so the warning starts above it. 1.005 prints as 1.00 because the
    // nearest double lies just below it.
    QTest::newRow("load of exactly 6.0 is ok")
        << loads(6.0, 5.5, 1.005) << Answers() << ThermalState::nominal
        << Rows{probeMissing,
                {u"CPU load average"_s, u"ok"_s, u"1m 6.00 \u00B7 5m 5.50 \u00B7 15m 1.00"_s},
                nominal};
    // 0.125 is exact in binary, and the tie goes to the even digit, giving 0.12. The double
    // nearest to 12.345 lies just above it, so that one becomes 12.35.
    QTest::newRow("load of 6.01 is a warning")
        << loads(6.01, 0.125, 12.345) << Answers{{which, u"/usr/local/bin/osx-cpu-temp\n"_s}}
        << ThermalState::fair
        << Rows{{u"CPU load average"_s, u"warning"_s, u"1m 6.01 \u00B7 5m 0.12 \u00B7 15m 12.35"_s},
                probeFound,
                {u"Thermal state"_s, u"ok"_s, u"Fair"_s}};
    // Without load averages their row is left out. The first line with the usage text is taken
    // with its blanks at both ends, and the second such line is ignored.
    QTest::newRow("no load averages, usage line kept as printed")
        << std::optional<LoadAverages>()
        << Answers{{top,
                    u"Processes: 1\n\nLoad Avg: 1, 2, 3\n  CPU usage: 3.5% user, 4.25% sys, 92.25% idle \n"
                    "CPU usage: second\n"_s}}
        << ThermalState::serious
        << Rows{probeMissing,
                {u"Thermal state"_s, u"warning"_s, u"Serious"_s},
                {u"CPU usage sample"_s, u"info"_s, u"  CPU usage: 3.5% user, 4.25% sys, 92.25% idle "_s}};
    // Neither line matches: the first is in lower case and the second has no colon.
    QTest::newRow("top without a usage line")
        << std::optional<LoadAverages>() << Answers{{top, u"cpu usage: 1%\nCPU usage 2%\n"_s}}
        << ThermalState::critical << Rows{probeMissing, {u"Thermal state"_s, u"warning"_s, u"Critical"_s}};
    // A very long answer without a line break has to pass through without making a usage finding.
    QTest::newRow("two megabytes of one line")
        << std::optional<LoadAverages>() << Answers{{top, QString(2 * 1024 * 1024, u'\x01')}}
        << ThermalState::nominal << Rows{probeMissing, nominal};
}

void TestPlatformDiagnostics::performanceGroup()
{
    QFETCH(std::optional<LoadAverages>, loads);
    QFETCH(Answers, answers);
    QFETCH(ThermalState, thermal);
    QFETCH(Rows, expected);
    m_machine->loads = loads;
    m_machine->thermal = thermal;
    m_runner->answers = answers;
    QCOMPARE(rows(collect(freshReport(), existingFolders()), DiagnosticDomain::performance), expected);
}

// ---- System ----

void TestPlatformDiagnostics::systemGroup_data()
{
    QTest::addColumn<qint64>("ageMs");
    QTest::addColumn<qint64>("pending");
    QTest::addColumn<Rows>("expected");

    const Row scope{
        u"Diagnostic scope"_s, u"info"_s,
        u"Checks are based on observable local signals and selected probes; this is not a complete "
        "kernel-level trace of every subsystem."_s};
    const Row fresh{u"Scan freshness"_s, u"ok"_s, u"Latest scan is recent (within 5 minutes)."_s};
    const Row stale{u"Scan freshness"_s, u"warning"_s,
                    u"Latest scan is older than 5 minutes. Run a fresh scan before high-stakes decisions."_s};
    const Row noRisk{u"Sleep/shutdown risk"_s, u"ok"_s, u"No pending uploads detected in current scan."_s};
    const Row risk{u"Sleep/shutdown risk"_s, u"warning"_s,
                   u"Pending uploads exist. Avoid sleep/shutdown until trust returns safe."_s};

    // Five minutes are 300 s, and the limit itself still counts as recent; the next row is one
    // second over.
    QTest::newRow("300 seconds is recent") << qint64(300000) << qint64(0) << Rows{scope, fresh, noRisk};
    QTest::newRow("301 seconds is stale") << qint64(301000) << qint64(0) << Rows{stale, scope, noRisk};
    // The report is dated a minute after the clock, and the negative age counts as recent.
    QTest::newRow("a report from the future is recent")
        << qint64(-60000) << qint64(0) << Rows{scope, fresh, noRisk};
    QTest::newRow("pending uploads") << qint64(0) << qint64(1) << Rows{risk, scope, fresh};
}

void TestPlatformDiagnostics::systemGroup()
{
    QFETCH(qint64, ageMs);
    QFETCH(qint64, pending);
    QFETCH(Rows, expected);
    SyncHealthReport report = freshReport();
    // A positive age dates the report back: 301000 ms before noon is 11:54:59.
    report.generatedAt = now.addMSecs(-ageMs);
    report.metrics.pendingUploads = pending;
    QCOMPARE(rows(collect(report, existingFolders()), DiagnosticDomain::system), expected);
}

// ---- The whole list ----

void TestPlatformDiagnostics::wholeListIsSortedAndStamped()
{
    const QList<DiagnosticFinding> findings = collect(freshReport(), existingFolders());
    // A domain is noted only when it differs from the one before, so a group split in two would
    // appear twice and fail the comparison.
    QList<DiagnosticDomain> order;
    for (const DiagnosticFinding &finding : findings) {
        if (order.isEmpty() || order.last() != finding.domain)
            order.append(finding.domain);
        QCOMPARE(finding.observedAt, now);
        QVERIFY(!finding.id.isNull());
    }
    // The domains follow their names by character code, which puts the small "i" of iCloud after
    // all the capitals.
    QCOMPARE(order, (QList<DiagnosticDomain>{DiagnosticDomain::finder, DiagnosticDomain::network,
                                             DiagnosticDomain::performance, DiagnosticDomain::power,
                                             DiagnosticDomain::storage, DiagnosticDomain::system,
                                             DiagnosticDomain::iCloud}));
    // Sorting a list that is already in order must not move anything, not even findings of equal
    // rank.
    QList<DiagnosticFinding> resorted = findings;
    sortFindings(resorted);
    QCOMPARE(resorted, findings);

    // A second run gives the same number of findings with new ids, so an id cannot be used to
    // recognise a finding across runs.
    const QList<DiagnosticFinding> again = collect(freshReport(), existingFolders());
    QCOMPARE(again.size(), findings.size());
    for (qsizetype i = 0; i < again.size(); ++i)
        QVERIFY(again.at(i).id != findings.at(i).id);
}

void TestPlatformDiagnostics::numbersIgnoreTheLocale()
{
    // A default-constructed QLocale is a copy of the current default, kept here to restore it
    // later.
    const QLocale previous;
    // German writes 1.234,50 where the findings have to say 1234.50.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    m_machine->loads = LoadAverages{1.5, 1234.5, 0};
    m_machine->volume = VolumeCapacity{qint64(12345000000), qint64(1234567000000)};
    const QList<DiagnosticFinding> findings = collect(freshReport(), existingFolders());
    // Restored before the first check, because a failing QCOMPARE returns at once and would leave
    // German set for the tests that follow.
    QLocale::setDefault(previous);

    // Gives an empty string when no finding has the title, so a missing one fails the comparison.
    const auto detail = [&findings](const QString &title) {
        for (const DiagnosticFinding &finding : findings) {
            if (finding.title == title)
                return finding.detail;
        }
        return QString();
    };
    QCOMPARE(detail(u"CPU load average"_s), u"1m 1.50 \u00B7 5m 1234.50 \u00B7 15m 0.00"_s);
    // 12345000000 bytes are 12.345 GB and print as 12.3; the total of 1234.567 GB prints as
    // 1234.6, without a thousands separator.
    QCOMPARE(detail(u"Disk capacity"_s), u"12.3 GB free of 1234.6 GB."_s);
}

void TestPlatformDiagnostics::collectsRunOneAtATime()
{
    PlatformDiagnosticsService service(m_runner, m_power, m_machine, m_applications, homePath(), host,
                                       [] { return now; });
    // Both runs are requested back to back on one service, without waiting for the first.
    QFuture<QList<DiagnosticFinding>> first = service.collect(freshReport(), existingFolders());
    QFuture<QList<DiagnosticFinding>> second = service.collect(freshReport(), {});
    QTRY_VERIFY_WITH_TIMEOUT(first.isFinished() && second.isFinished(), 20000);
    // Two runs side by side would sooner or later have two commands in progress; the 1 ms per call
    // set in init() makes such an overlap likely to show.
    QCOMPARE(m_runner->mostBusy.load(), 1);
    // Only the second call has an empty watchlist, so this finding shows that each run keeps its
    // own arguments.
    QVERIFY(rows(second.result(), DiagnosticDomain::iCloud)
                .contains(Row{u"No watchlist configured"_s, u"warning"_s,
                              u"Add critical folders to make trust scoring meaningful."_s}));
}

void TestPlatformDiagnostics::destroyedWhileAskingTheGuiThread()
{
    // Outlives the service, whose destructor has to bring it to an end.
    QFuture<QList<DiagnosticFinding>> future;
    {
        PlatformDiagnosticsService service(m_runner, m_power, m_machine, m_applications, homePath(), host,
                                           [] { return now; });
        future = service.collect(freshReport(), existingFolders());
        // Give the executor time to queue its question; the GUI thread never answers.
        QThread::msleep(50);
    }
    QVERIFY(future.isFinished());
    // msleep() does not turn the event loop, so the question stays queued, and it must not be
    // delivered once the service is gone.
    QCOMPARE(m_applications->questions.load(), 0);
    // Index 0 is the leading Finder row and index 1 its severity: without an answer, Finder counts
    // as not running. value() gives an empty string for a missing row, so an empty group fails the
    // comparison and does not crash.
    QCOMPARE(rows(future.result(), DiagnosticDomain::finder).value(0).value(1), u"warning"_s);
}

void TestPlatformDiagnostics::hungBusNeitherStallsNorChangesTheAnswer()
{
    PrivateBus bus;
    if (!bus.start())
        QSKIP("dbus-daemon is not available");
    // Closes both named connections on every way out, including a failed check. It is declared
    // after the bus and therefore runs before the bus is destroyed.
    auto disconnect = qScopeGuard([] {
        QDBusConnection::disconnectFromBus(u"diagnostics"_s);
        QDBusConnection::disconnectFromBus(u"file-manager"_s);
    });
    QDBusConnection owner = QDBusConnection::connectToBus(bus.address(), u"file-manager"_s);
    // Owning this name on the private bus plays a running file manager, which is what the Finder
    // question is answered from.
    QVERIFY(owner.registerService(u"org.freedesktop.FileManager1"_s));
    auto applications = std::make_shared<LinuxRunningApplications>(
        QDBusConnection::connectToBus(bus.address(), u"diagnostics"_s));
    // The count has to be known while the bus still answers, since nothing new can be learned once
    // it is paused.
    QTRY_COMPARE(applications->runningCount(u"com.apple.finder"_s), 1);

    // The bus hangs after start-up, as a stopped daemon does.
    QVERIFY(bus.pause());
    // Uses the D-Bus implementation and not the fake, because its behaviour on a dead bus is what
    // is tested here.
    PlatformDiagnosticsService service(m_runner, m_power, m_machine, applications, homePath(), host,
                                       [] { return now; });
    // The longest the GUI thread's event loop goes without turning while the findings are made.
    QElapsedTimer clock;
    clock.start();
    qint64 lastTick = 0;
    qint64 longestGap = 0;
    QTimer ticker;
    ticker.setInterval(5);
    // The timer should fire every 5 ms, so a blocked event loop shows as one long gap: ticks at 5,
    // 10 and 2510 ms give 2500.
    connect(&ticker, &QTimer::timeout, this, [&] {
        longestGap = qMax(longestGap, clock.elapsed() - lastTick);
        lastTick = clock.elapsed();
    });
    ticker.start();
    QFuture<QList<DiagnosticFinding>> future = service.collect(freshReport(), existingFolders());
    // Longer than the 25 s bus timeout, so a blocking question fails at the gap check below, with
    // its number, and not here.
    QTRY_VERIFY_WITH_TIMEOUT(future.isFinished(), 40000);
    ticker.stop();
    // Adds the stretch since the last tick, in case the loop was held up right to the end.
    longestGap = qMax(longestGap, clock.elapsed() - lastTick);

    QVERIFY(rows(future.result(), DiagnosticDomain::finder)
                .contains(Row{u"Finder process"_s, u"ok"_s, u"Finder is running."_s}));
    // A synchronous question on the GUI thread would hold it for the bus timeout, 25 s.
    QVERIFY2(longestGap < 2000, qPrintable(QString::number(longestGap)));
    // Lets the daemon run again before the guard closes the connections to it.
    QVERIFY(bus.resume());
}

// A QCoreApplication is enough: the service needs its event loop for the running-applications
// question, but no windows.
QTEST_GUILESS_MAIN(TestPlatformDiagnostics)
#include "tst_platformdiagnostics.moc"
