#include "BusFixture.h"

#include "Services/GuardrailNotificationService.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QGuiApplication>
#include <QMutex>
#include <QMutexLocker>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>
#include <QThread>

using namespace Qt::StringLiterals;

namespace {

struct Posted
{
    QString appName;
    uint replacesId = 0;
    QString appIcon;
    QString summary;
    QString body;
    QStringList actions;
    QVariantMap hints;
    int expireTimeout = 0;
};

// Plays the desktop's notification server: records every Notify call.
class FakeNotificationServer final : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

public:
    QList<Posted> posted() const
    {
        QMutexLocker lock(&m_mutex);
        return m_posted;
    }
    void clear()
    {
        QMutexLocker lock(&m_mutex);
        m_posted.clear();
    }

public slots:
    uint Notify(const QString &appName, uint replacesId, const QString &appIcon, const QString &summary,
                const QString &body, const QStringList &actions, const QVariantMap &hints, int expireTimeout)
    {
        QMutexLocker lock(&m_mutex);
        m_posted.append({appName, replacesId, appIcon, summary, body, actions, hints, expireTimeout});
        return uint(m_posted.size());
    }

private:
    mutable QMutex m_mutex;
    QList<Posted> m_posted;
};

const QString serviceName = u"org.freedesktop.Notifications"_s;

SyncHealthReport report(bool safe, QList<BlockerReason> reasons = {})
{
    SyncHealthReport r;
    r.safeToClose = safe;
    for (BlockerReason reason : reasons) {
        SyncBlocker blocker;
        blocker.reason = reason;
        r.blockers.append(blocker);
    }
    return r;
}

// -1 absent, 0 false, 1 true: how the table spells an optional Boolean.
std::optional<bool> tristate(int value)
{
    if (value < 0)
        return std::nullopt;
    return value == 1;
}

QVariant storedVerdict()
{
    QSettings settings(u"tarnfield"_s, u"Syncwarden"_s);
    const QVariant value = settings.value(u"lastKnownSafeToClose"_s);
    return value.isValid() ? QVariant(value.toBool()) : QVariant();
}

} // namespace

class TestGuardrailNotifications final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void texts_data();
    void texts();
    void transition_data();
    void transition();
    void successiveChangesPostSeparately();
    void switchedBackOnComparesWithOldVerdict();

private:
    void setServicePresent(bool present);
    void runTransition(GuardrailNotificationService &service, std::optional<bool> previous,
                       const SyncHealthReport &report);

    PrivateBus m_bus;
    QThread m_serverThread;
    FakeNotificationServer *m_server = nullptr;
    QString m_serverConnectionName = u"fake-notification-server"_s;
};

void TestGuardrailNotifications::initTestCase()
{
    QVERIFY(!qEnvironmentVariable("SYNCWARDEN_TEST_TMP").isEmpty());
    QVERIFY2(m_bus.start(), "dbus-daemon did not start");
    // As the program names its desktop entry at start.
    QGuiApplication::setDesktopFileName(u"com.tarnfield.Syncwarden"_s);

    // The fake server answers on its own connection, in its own thread.
    m_server = new FakeNotificationServer;
    m_server->moveToThread(&m_serverThread);
    connect(&m_serverThread, &QThread::finished, m_server, &QObject::deleteLater);
    m_serverThread.start();
    bool registered = false;
    QMetaObject::invokeMethod(
        m_server,
        [this, &registered] {
            QDBusConnection bus = QDBusConnection::connectToBus(m_bus.address(), m_serverConnectionName);
            registered = bus.registerObject(u"/org/freedesktop/Notifications"_s, m_server,
                                            QDBusConnection::ExportAllSlots);
        },
        Qt::BlockingQueuedConnection);
    QVERIFY(registered);
    setServicePresent(true);
}

void TestGuardrailNotifications::cleanupTestCase()
{
    QMetaObject::invokeMethod(
        m_server, [this] { QDBusConnection::disconnectFromBus(m_serverConnectionName); },
        Qt::BlockingQueuedConnection);
    m_serverThread.quit();
    m_serverThread.wait();
    QDBusConnection::disconnectFromBus(u"under-test"_s);
    m_bus.stop();
}

void TestGuardrailNotifications::setServicePresent(bool present)
{
    bool ok = false;
    QMetaObject::invokeMethod(
        m_server,
        [this, present, &ok] {
            QDBusConnection bus = QDBusConnection(m_serverConnectionName);
            ok = present ? bus.registerService(serviceName) : bus.unregisterService(serviceName);
        },
        Qt::BlockingQueuedConnection);
    QVERIFY(ok);
}

void TestGuardrailNotifications::init()
{
    QSettings(u"tarnfield"_s, u"Syncwarden"_s).clear();
    m_server->clear();
}

void TestGuardrailNotifications::runTransition(GuardrailNotificationService &service,
                                               std::optional<bool> previous, const SyncHealthReport &report)
{
    QSignalSpy handled(&service, &GuardrailNotificationService::transitionHandled);
    service.notifyStatusTransition(previous, report);
    QTRY_COMPARE(handled.size(), 1);
}

void TestGuardrailNotifications::texts_data()
{
    QTest::addColumn<bool>("safe");
    QTest::addColumn<QList<BlockerReason>>("reasons");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("body");

    QTest::newRow("now safe") << true << QList<BlockerReason>{} << u"Syncwarden is now safe"_s
                              << u"All core criteria are passing. Safe to close is now green."_s;
    QTest::newRow("unsafe, no blockers") << false << QList<BlockerReason>{} << u"Syncwarden needs attention"_s
                                         << u"Safe to close is now red/yellow. Top issue: Blocking issue."_s;
    QTest::newRow("unsafe, first blocker named")
        << false << QList<BlockerReason>{BlockerReason::outsideICloud, BlockerReason::uploadError}
        << u"Syncwarden needs attention"_s
        << u"Safe to close is now red/yellow. Top issue: Outside iCloud."_s;
}

void TestGuardrailNotifications::texts()
{
    QFETCH(bool, safe);
    QFETCH(QList<BlockerReason>, reasons);
    QFETCH(QString, title);
    QFETCH(QString, body);
    QCOMPARE(GuardrailNotificationService::title(safe), title);
    QCOMPARE(GuardrailNotificationService::body(report(safe, reasons)), body);
}

enum class Bus
{
    withService,
    withoutService,
    none
};

void TestGuardrailNotifications::transition_data()
{
    QTest::addColumn<QVariant>("enabled");
    QTest::addColumn<QVariant>("storedBefore");
    QTest::addColumn<int>("previous");
    QTest::addColumn<bool>("nowSafe");
    QTest::addColumn<QList<BlockerReason>>("reasons");
    QTest::addColumn<int>("bus");
    QTest::addColumn<QString>("summary"); // empty: nothing posted
    QTest::addColumn<QString>("body");
    QTest::addColumn<QVariant>("storedAfter");

    const QList<BlockerReason> none;
    const QString safeTitle = u"Syncwarden is now safe"_s;
    const QString safeBody = u"All core criteria are passing. Safe to close is now green."_s;
    const QString unsafeTitle = u"Syncwarden needs attention"_s;
    const int withService = int(Bus::withService);

    QTest::newRow("first verdict only stored") << QVariant(true) << QVariant() << -1 << true << none
                                               << withService << QString() << QString() << QVariant(true);
    QTest::newRow("false to true") << QVariant(true) << QVariant(false) << 0 << true << none << withService
                                   << safeTitle << safeBody << QVariant(true);
    QTest::newRow("true to false, no blockers")
        << QVariant(true) << QVariant(true) << 1 << false << none << withService << unsafeTitle
        << u"Safe to close is now red/yellow. Top issue: Blocking issue."_s << QVariant(false);
    QTest::newRow("true to false, outside iCloud first")
        << QVariant(true) << QVariant(true) << 1 << false
        << QList<BlockerReason>{BlockerReason::outsideICloud, BlockerReason::unresolvedConflict}
        << withService << unsafeTitle << u"Safe to close is now red/yellow. Top issue: Outside iCloud."_s
        << QVariant(false);
    // The stored value differs from the one passed in, so a write would show.
    QTest::newRow("same verdict: no post, no write")
        << QVariant(true) << QVariant(false) << 1 << true << none << withService << QString() << QString()
        << QVariant(false);
    QTest::newRow("switched off") << QVariant(false) << QVariant(false) << 0 << true << none << withService
                                  << QString() << QString() << QVariant(false);
    // The incident centre shows an absent switch as on; the service reads it the same way.
    QTest::newRow("switch absent reads as on") << QVariant() << QVariant(false) << 0 << true << none
                                               << withService << safeTitle << safeBody << QVariant(true);
    QTest::newRow("switch not a Boolean reads as on")
        << QVariant(u"yes"_s) << QVariant(false) << 0 << true << none << withService << safeTitle << safeBody
        << QVariant(true);
    QTest::newRow("no service on the bus: stored every time")
        << QVariant(true) << QVariant(false) << 0 << true << none << int(Bus::withoutService) << QString()
        << QString() << QVariant(true);
    QTest::newRow("no bus at all: stored every time")
        << QVariant(true) << QVariant(true) << 1 << false << none << int(Bus::none) << QString() << QString()
        << QVariant(false);
}

void TestGuardrailNotifications::transition()
{
    QFETCH(QVariant, enabled);
    QFETCH(QVariant, storedBefore);
    QFETCH(int, previous);
    QFETCH(bool, nowSafe);
    QFETCH(QList<BlockerReason>, reasons);
    QFETCH(int, bus);
    QFETCH(QString, summary);
    QFETCH(QString, body);
    QFETCH(QVariant, storedAfter);

    {
        QSettings settings(u"tarnfield"_s, u"Syncwarden"_s);
        if (enabled.isValid())
            settings.setValue(u"guardrailNotificationsEnabled"_s, enabled);
        if (storedBefore.isValid())
            settings.setValue(u"lastKnownSafeToClose"_s, storedBefore);
    }
    if (Bus(bus) == Bus::withoutService)
        setServicePresent(false);
    auto restore = qScopeGuard([&] {
        if (Bus(bus) == Bus::withoutService)
            setServicePresent(true);
    });

    QDBusConnection connection =
        Bus(bus) == Bus::none ? QDBusConnection::connectToBus(u"unix:path=/nonexistent/bus"_s, u"no-bus"_s)
                              : QDBusConnection::connectToBus(m_bus.address(), u"under-test"_s);
    GuardrailNotificationService service(connection);
    runTransition(service, tristate(previous), report(nowSafe, reasons));

    const QList<Posted> posted = m_server->posted();
    if (summary.isEmpty()) {
        QCOMPARE(posted.size(), 0);
    } else {
        QCOMPARE(posted.size(), 1);
        QCOMPARE(posted.first().summary, summary);
        QCOMPARE(posted.first().body, body);
        QCOMPARE(posted.first().replacesId, 0u);
        QCOMPARE(posted.first().expireTimeout, -1);
        QCOMPARE(posted.first().hints.value(u"sound-name"_s).toString(), u"message-new-instant"_s);
        // The installed desktop entry and its icon, as the program names them.
        QCOMPARE(posted.first().hints.value(u"desktop-entry"_s).toString(), u"com.tarnfield.Syncwarden"_s);
        QCOMPARE(posted.first().appIcon, u"com.tarnfield.Syncwarden"_s);
    }
    QCOMPARE(storedVerdict(), storedAfter);
}

void TestGuardrailNotifications::successiveChangesPostSeparately()
{
    QSettings(u"tarnfield"_s, u"Syncwarden"_s).setValue(u"guardrailNotificationsEnabled"_s, true);
    GuardrailNotificationService service(QDBusConnection::connectToBus(m_bus.address(), u"under-test"_s));
    runTransition(service, false, report(true));
    runTransition(service, true, report(false, {BlockerReason::uploadError}));

    const QList<Posted> posted = m_server->posted();
    QCOMPARE(posted.size(), 2);
    QCOMPARE(posted.at(0).summary, u"Syncwarden is now safe"_s);
    QCOMPARE(posted.at(1).summary, u"Syncwarden needs attention"_s);
    QCOMPARE(posted.at(1).body, u"Safe to close is now red/yellow. Top issue: Upload Error."_s);
    QCOMPARE(posted.at(0).replacesId, 0u);
    QCOMPARE(posted.at(1).replacesId, 0u);
    QCOMPARE(storedVerdict(), QVariant(false));
}

void TestGuardrailNotifications::switchedBackOnComparesWithOldVerdict()
{
    QSettings settings(u"tarnfield"_s, u"Syncwarden"_s);
    settings.setValue(u"guardrailNotificationsEnabled"_s, true);
    GuardrailNotificationService service(QDBusConnection::connectToBus(m_bus.address(), u"under-test"_s));
    runTransition(service, std::nullopt, report(true));
    QCOMPARE(storedVerdict(), QVariant(true));

    settings.setValue(u"guardrailNotificationsEnabled"_s, false);
    runTransition(service, true, report(false));
    QCOMPARE(storedVerdict(), QVariant(true));

    // Back on: the verdict stored before switching off is what the next cycle compares with.
    settings.setValue(u"guardrailNotificationsEnabled"_s, true);
    runTransition(service, storedVerdict().toBool(), report(false));
    QCOMPARE(m_server->posted().size(), 1);
    QCOMPARE(m_server->posted().first().summary, u"Syncwarden needs attention"_s);
    QCOMPARE(storedVerdict(), QVariant(false));
}

QTEST_GUILESS_MAIN(TestGuardrailNotifications)
#include "tst_guardrailnotifications.moc"
