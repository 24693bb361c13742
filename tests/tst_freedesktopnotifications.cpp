/*
 * Runs a FreedesktopNotificationCenter against a real private session bus, where a recording
 * object in a second thread answers as the notification service. initTestCase() starts the bus
 * first, then the server's thread, then exports the object and takes the service name;
 * cleanupTestCase() undoes this in an order that keeps the server's event loop alive until its
 * last call. Tests reach the server through blocking calls into its thread and read what it
 * recorded through a mutex. Bus and service are shared by all tests, so a test that removes the
 * service or pauses the bus puts it back with a scope guard.
 */
#include "BusFixture.h"

#include "Platform/FreedesktopNotificationCenter.h"

#include <QDBusConnection>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QMutex>
#include <QMutexLocker>
#include <QTest>
#include <QThread>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// Fields stand in the order of Notify's arguments, because Notify fills this by position. Swapping
// two of the strings would still compile and would mix up what the tests read.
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
    // Returns a copy taken under the lock, since the server's thread may append while the test's
    // thread reads.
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
    // Being an exported slot, its name and parameter types form the D-Bus method that callers look
    // up. It runs in the server's thread and returns the new list length as the id, so the first
    // call after clear() gets 1 and the second 2.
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

} // namespace

// The freedesktop notification service on a private session bus, played by a fake server.
class TestFreedesktopNotifications final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void postsOneNewNotification();
    void availability_data();
    void availability();
    void hungBusAnswersWithinTheTimeLimit();

private:
    void setServicePresent(bool present);
    // Gives a centre on the shared bus connection. The default limit leaves a working server ample
    // time; the hung-bus test passes a short one.
    FreedesktopNotificationCenter centre(std::chrono::milliseconds timeLimit = 5000ms);

    PrivateBus m_bus;
    QThread m_serverThread;
    // Has no parent, as moveToThread() requires. The thread's finished signal deletes it.
    FakeNotificationServer *m_server = nullptr;
    QString m_serverConnectionName = u"fake-notification-server"_s;
};

void TestFreedesktopNotifications::initTestCase()
{
    QVERIFY2(m_bus.start(), "dbus-daemon did not start");
    // As the program names its desktop entry at start.
    QGuiApplication::setDesktopFileName(u"com.tarnfield.Syncwarden"_s);

    // The fake server answers on its own connection, in its own thread.
    m_server = new FakeNotificationServer;
    m_server->moveToThread(&m_serverThread);
    connect(&m_serverThread, &QThread::finished, m_server, &QObject::deleteLater);
    m_serverThread.start();
    bool registered = false;
    // Blocks until the lambda has run in the server's thread, so the reference to the local flag
    // stays valid and its value is settled when checked. Such a call made from the server's own
    // thread would deadlock.
    QMetaObject::invokeMethod(
        m_server,
        [this, &registered] {
            QDBusConnection bus = QDBusConnection::connectToBus(m_bus.address(), m_serverConnectionName);
            registered = bus.registerObject(u"/org/freedesktop/Notifications"_s, m_server,
                                            QDBusConnection::ExportAllSlots);
        },
        Qt::BlockingQueuedConnection);
    QVERIFY(registered);
    // The name is taken after the object is registered, so no caller can find the service with
    // nothing behind it.
    setServicePresent(true);
}

void TestFreedesktopNotifications::cleanupTestCase()
{
    m_bus.resume();
    // Must come before quit(): without a running event loop in that thread the lambda would not be
    // run and this call would block for good.
    QMetaObject::invokeMethod(
        m_server, [this] { QDBusConnection::disconnectFromBus(m_serverConnectionName); },
        Qt::BlockingQueuedConnection);
    m_serverThread.quit();
    m_serverThread.wait();
    QDBusConnection::disconnectFromBus(u"under-test"_s);
    QDBusConnection::disconnectFromBus(u"no-bus"_s);
    m_bus.stop();
}

void TestFreedesktopNotifications::init()
{
    // Runs before each data row too, so the recorded list holds the calls of one row.
    m_server->clear();
}

void TestFreedesktopNotifications::setServicePresent(bool present)
{
    bool ok = false;
    QMetaObject::invokeMethod(
        m_server,
        [this, present, &ok] {
            QDBusConnection bus = QDBusConnection(m_serverConnectionName);
            ok = present ? bus.registerService(serviceName) : bus.unregisterService(serviceName);
        },
        Qt::BlockingQueuedConnection);
    // A failed check in a helper marks the test as failed but returns from the helper alone; the
    // caller goes on.
    QVERIFY(ok);
}

FreedesktopNotificationCenter TestFreedesktopNotifications::centre(std::chrono::milliseconds timeLimit)
{
    // connectToBus() hands back the existing connection when the name is already in use, so the
    // centres of all tests share one.
    return FreedesktopNotificationCenter(QDBusConnection::connectToBus(m_bus.address(), u"under-test"_s),
                                         timeLimit);
}

void TestFreedesktopNotifications::postsOneNewNotification()
{
    FreedesktopNotificationCenter notifications = centre();
    int done = 0;
    // The two posts go out without waiting between them; the counter shows that both callbacks
    // ran.
    notifications.post(u"Syncwarden is now safe"_s, u"All core criteria are passing."_s, this,
                       [&done] { ++done; });
    notifications.post(u"Second"_s, u"Body two"_s, this, [&done] { ++done; });
    QTRY_COMPARE(done, 2);

    const QList<Posted> posted = m_server->posted();
    QCOMPARE(posted.size(), 2);
    QCOMPARE(posted.first().appName, u"Syncwarden"_s);
    QCOMPARE(posted.first().summary, u"Syncwarden is now safe"_s);
    QCOMPARE(posted.first().body, u"All core criteria are passing."_s);
    QCOMPARE(posted.first().actions, QStringList());
    // In the notification protocol, -1 leaves the display time to the server.
    QCOMPARE(posted.first().expireTimeout, -1);
    QCOMPARE(posted.first().hints.value(u"sound-name"_s).toString(), u"message-new-instant"_s);
    // The installed desktop entry and its icon, as the program names them.
    QCOMPARE(posted.first().hints.value(u"desktop-entry"_s).toString(), u"com.tarnfield.Syncwarden"_s);
    QCOMPARE(posted.first().appIcon, u"com.tarnfield.Syncwarden"_s);
    // A new notification each time, never replacing the one before.
    QCOMPARE(posted.at(0).replacesId, 0u);
    QCOMPARE(posted.at(1).replacesId, 0u);
    QCOMPARE(posted.at(1).summary, u"Second"_s);
}

enum class Bus
{
    withService,
    withoutService,
    none
};

void TestFreedesktopNotifications::availability_data()
{
    QTest::addColumn<int>("bus");
    QTest::addColumn<bool>("available");
    QTest::newRow("service on the bus") << int(Bus::withService) << true;
    QTest::newRow("no service on the bus") << int(Bus::withoutService) << false;
    QTest::newRow("no bus at all") << int(Bus::none) << false;
}

void TestFreedesktopNotifications::availability()
{
    QFETCH(int, bus);
    QFETCH(bool, available);
    if (Bus(bus) == Bus::withoutService)
        setServicePresent(false);
    // Also runs when a failed check returns early; later tests would otherwise find no service.
    auto restore = qScopeGuard([&] {
        if (Bus(bus) == Bus::withoutService)
            setServicePresent(true);
    });
    // The row without a bus needs its own connection name, because "under-test" would return the
    // connection that already works.
    FreedesktopNotificationCenter notifications(
        Bus(bus) == Bus::none ? QDBusConnection::connectToBus(u"unix:path=/nonexistent/bus"_s, u"no-bus"_s)
                              : QDBusConnection::connectToBus(m_bus.address(), u"under-test"_s));

    std::optional<bool> answer;
    notifications.checkAvailable(this, [&answer](bool value) { answer = value; });
    // Always later, never from inside the call.
    QVERIFY(!answer);
    QTRY_VERIFY(answer.has_value());
    QCOMPARE(*answer, available);

    // A post without a centre still reports done.
    bool done = false;
    notifications.post(u"Title"_s, u"Body"_s, this, [&done] { done = true; });
    QVERIFY(!done);
    QTRY_VERIFY(done);
}

void TestFreedesktopNotifications::hungBusAnswersWithinTheTimeLimit()
{
    FreedesktopNotificationCenter notifications = centre(300ms);
    std::optional<bool> available;
    notifications.checkAvailable(this, [&available](bool answer) { available = answer; });
    // Shows that this centre does reach the service, so the later false comes from the pause.
    QTRY_COMPARE(available, std::optional<bool>(true));

    QVERIFY(m_bus.pause());
    auto resume = qScopeGuard([this] { m_bus.resume(); });
    // Neither call waits for the bus; each answers once its time is up (without a limit
    // of its own, after the bus timeout of 25 s).
    QElapsedTimer asked;
    asked.start();
    available.reset();
    bool done = false;
    notifications.checkAvailable(this, [&available](bool answer) { available = answer; });
    notifications.post(u"Title"_s, u"Body"_s, this, [&done] { done = true; });
    // 200 ms lies below the limit of 300 ms, so a call that blocked until its time was up would
    // fail here.
    QVERIFY2(asked.elapsed() < 200, qPrintable(QString::number(asked.elapsed())));
    QVERIFY(!available && !done);
    // 10 s is well above the 300 ms limit and well below the bus timeout, so an answer in time
    // must come from the centre's own limit.
    QTRY_COMPARE_WITH_TIMEOUT(available, std::optional<bool>(false), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(done, 10000);
}

// Gives a QCoreApplication with no display; setting the desktop file name still works, as that
// function is static.
QTEST_GUILESS_MAIN(TestFreedesktopNotifications)
#include "tst_freedesktopnotifications.moc"
