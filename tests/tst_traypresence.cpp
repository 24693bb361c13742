/*
 * Runs LinuxTrayPresence against a private session bus and checks when it reports a tray, how
 * often it signals a change and that it answers without waiting. Two connections play the two
 * sides: m_client goes to the presence under test, while m_owner owns the watcher name and exports
 * the FakeWatcher. init() opens both anew before each test and cleanup() closes them, so that
 * tests share only the bus process and the watcher object. A test changes the bus side through
 * m_owner or sets the XEmbed flag, and lets the event loop turn where the news has to travel over
 * the bus.
 */
#include "BusFixture.h"

#include "Platform/LinuxTrayPresence.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace {

const QString watcherName = u"org.kde.StatusNotifierWatcher"_s;

} // namespace

// A StatusNotifierWatcher as far as the tray's presence asks it: whether a host shows items,
// and the announcements that this changed.
class FakeWatcher final : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
    Q_PROPERTY(bool IsStatusNotifierHostRegistered READ hostRegistered)

public:
    bool hostRegistered() const { return m_host; }
    // The flag is stored before the signal goes out, so a client that reads the property on
    // hearing the signal gets the new value. Nothing compares old and new: a call with the same
    // value emits again.
    void setHostRegistered(bool host)
    {
        m_host = host;
        if (host)
            emit StatusNotifierHostRegistered();
        else
            emit StatusNotifierHostUnregistered();
    }

signals:
    void StatusNotifierHostRegistered();
    void StatusNotifierHostUnregistered();

private:
    bool m_host = true;
};

// The tray's presence on a private session bus that starts no services; the XEmbed tray is
// a flag the test sets.
class TestTrayPresence final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void followsTheWatcherName();
    void aWatcherWithoutAHostIsNoTray_data();
    void aWatcherWithoutAHostIsNoTray();
    void followsTheWatchersHost();
    void anXEmbedTrayIsATrayWithoutAWatcher();
    void answersAtOnceFromAHungBus_data();
    void answersAtOnceFromAHungBus();
    void noBusLeavesTheXEmbedTray();

private:
    PrivateBus m_bus;
    // QDBusConnection has no default constructor, so both members begin as unconnected ones under
    // a name nobody opened. init() puts the real connections in their place.
    QDBusConnection m_client{u"unset"_s};
    QDBusConnection m_owner{u"unset"_s};
    FakeWatcher m_watcher;
};

void TestTrayPresence::initTestCase()
{
    if (!m_bus.start())
        QSKIP("dbus-daemon is not available");
}

void TestTrayPresence::cleanupTestCase()
{
    m_bus.stop();
}

void TestTrayPresence::init()
{
    // The watcher lives in this thread and answers property reads only while the event loop turns.
    // A presence that blocked on its question here would hold up the very answer it waits for.
    m_client = QDBusConnection::connectToBus(m_bus.address(), u"client"_s);
    m_owner = QDBusConnection::connectToBus(m_bus.address(), u"owner"_s);
    QVERIFY(m_client.isConnected() && m_owner.isConnected());
    m_watcher.setHostRegistered(true);
    // Only the object is exported here. Each test registers the name itself, and so decides
    // whether the watcher appears before or after the presence is made.
    QVERIFY(m_owner.registerObject(u"/StatusNotifierWatcher"_s, &m_watcher,
                                   QDBusConnection::ExportAllProperties | QDBusConnection::ExportAllSignals));
}

void TestTrayPresence::cleanup()
{
    m_owner.unregisterService(watcherName);
    m_owner.unregisterObject(u"/StatusNotifierWatcher"_s);
    // connectToBus() hands back an existing connection when the name is taken, so both names must
    // be given up before the next init() can open fresh ones.
    QDBusConnection::disconnectFromBus(u"client"_s);
    QDBusConnection::disconnectFromBus(u"owner"_s);
}

void TestTrayPresence::followsTheWatcherName()
{
    LinuxTrayPresence presence(m_client, [] { return false; });
    QSignalSpy changed(&presence, &TrayPresence::changed);
    QTest::qWait(100);
    QVERIFY(!presence.isAvailable());
    QCOMPARE(changed.count(), 0);

    // The watcher's arrival and departure are announced; the answer follows each, once.
    QVERIFY(m_owner.registerService(watcherName));
    QTRY_VERIFY(presence.isAvailable());
    QCOMPARE(changed.count(), 1);
    QVERIFY(m_owner.unregisterService(watcherName));
    QTRY_VERIFY(!presence.isAvailable());
    QCOMPARE(changed.count(), 2);

    // A watcher there before the watching began is found by the first question.
    QVERIFY(m_owner.registerService(watcherName));
    // The name was registered before this presence existed, so no announcement of its arrival can
    // be counted on. The single change counted below is the step from the initial false to the
    // first answer.
    LinuxTrayPresence later(m_client, [] { return false; });
    QSignalSpy laterChanged(&later, &TrayPresence::changed);
    QTRY_VERIFY(later.isAvailable());
    QCOMPARE(laterChanged.count(), 1);
    QVERIFY(m_owner.unregisterService(watcherName));
    QTRY_VERIFY(!later.isAvailable());
}

void TestTrayPresence::aWatcherWithoutAHostIsNoTray_data()
{
    QTest::addColumn<bool>("answers");
    QTest::newRow("watcher says no host is registered") << true;
    QTest::newRow("watcher that cannot say") << false;
}

void TestTrayPresence::aWatcherWithoutAHostIsNoTray()
{
    QFETCH(bool, answers);
    // In the first row the watcher answers false. In the second its name has an owner but the
    // object is gone, so the property read ends in an error, which must count as no host.
    if (answers)
        m_watcher.setHostRegistered(false);
    else
        m_owner.unregisterObject(u"/StatusNotifierWatcher"_s);
    QVERIFY(m_owner.registerService(watcherName));
    LinuxTrayPresence presence(m_client, [] { return false; });
    QSignalSpy changed(&presence, &TrayPresence::changed);
    // Long enough for both answers, the owner's and the watcher's.
    QTest::qWait(300);
    QVERIFY(!presence.isAvailable());
    QCOMPARE(changed.count(), 0);
}

void TestTrayPresence::followsTheWatchersHost()
{
    m_watcher.setHostRegistered(false);
    QVERIFY(m_owner.registerService(watcherName));
    LinuxTrayPresence presence(m_client, [] { return false; });
    QSignalSpy changed(&presence, &TrayPresence::changed);
    QTest::qWait(200);
    QVERIFY(!presence.isAvailable());

    // A panel that starts showing items later is announced by the watcher.
    m_watcher.setHostRegistered(true);
    QTRY_VERIFY(presence.isAvailable());
    QCOMPARE(changed.count(), 1);
    // The watcher name stays registered throughout, so only the host signals can tell the presence
    // of either change.
    m_watcher.setHostRegistered(false);
    QTRY_VERIFY(!presence.isAvailable());
    QCOMPARE(changed.count(), 2);
}

void TestTrayPresence::anXEmbedTrayIsATrayWithoutAWatcher()
{
    bool xembed = false;
    LinuxTrayPresence presence(m_client, [&xembed] { return xembed; });
    QTest::qWait(100);
    QVERIFY(!presence.isAvailable());
    xembed = true;
    // No event loop turns between setting the flag and asking, so the callback has to be consulted
    // during the call itself.
    QVERIFY(presence.isAvailable());
    // Both there, then the watcher goes: the XEmbed tray still holds the icon.
    QVERIFY(m_owner.registerService(watcherName));
    QTRY_VERIFY(presence.isAvailable());
    QVERIFY(m_owner.unregisterService(watcherName));
    QTest::qWait(100);
    QVERIFY(presence.isAvailable());
    xembed = false;
    QVERIFY(!presence.isAvailable());
}

void TestTrayPresence::answersAtOnceFromAHungBus_data()
{
    QTest::addColumn<bool>("watched");
    QTest::newRow("watcher there before the bus hung") << true;
    QTest::newRow("no watcher") << false;
}

void TestTrayPresence::answersAtOnceFromAHungBus()
{
    QFETCH(bool, watched);
    if (watched)
        QVERIFY(m_owner.registerService(watcherName));
    LinuxTrayPresence presence(m_client, [] { return false; });
    QTRY_COMPARE(presence.isAvailable(), watched);
    QTest::qWait(50);

    QVERIFY(m_bus.pause());
    // A failing QVERIFY returns from the function at once. The guard wakes the bus on that path
    // too, before cleanup() has to talk to it.
    auto resume = qScopeGuard([this] { m_bus.resume(); });
    // The GUI loop keeps turning: a timer due now fires while the tray is asked after.
    bool fired = false;
    QTimer::singleShot(0, this, [&fired] { fired = true; });
    QElapsedTimer asked;
    asked.start();
    for (int i = 0; i < 3; ++i)
        QCOMPARE(presence.isAvailable(), watched);
    QVERIFY(QTest::qWaitFor([&fired] { return fired; }, 1000));
    QVERIFY2(asked.elapsed() < 1000, qPrintable(QString::number(asked.elapsed())));

    // Made while the bus hangs: its first question goes unanswered, and nothing waits for it.
    asked.restart();
    const LinuxTrayPresence hungFromTheStart(m_client, [] { return false; });
    // False is expected in both rows, even where the watcher is registered: its answer cannot
    // arrive while the bus is paused.
    QVERIFY(!hungFromTheStart.isAvailable());
    QVERIFY2(asked.elapsed() < 1000, qPrintable(QString::number(asked.elapsed())));

    // The guard is dismissed first, so that the bus is resumed once and the result of doing so can
    // be checked.
    resume.dismiss();
    QVERIFY(m_bus.resume());
    if (watched)
        QVERIFY(m_owner.unregisterService(watcherName));
    QTRY_VERIFY(!presence.isAvailable());
}

void TestTrayPresence::noBusLeavesTheXEmbedTray()
{
    const QDBusConnection broken =
        QDBusConnection::connectToBus(u"unix:path="_s + m_bus.filePath(u"no-bus"_s), u"broken"_s);
    QVERIFY(!broken.isConnected());
    bool xembed = false;
    const LinuxTrayPresence presence(broken, [&xembed] { return xembed; });
    QVERIFY(!presence.isAvailable());
    xembed = true;
    QVERIFY(presence.isAvailable());
    QDBusConnection::disconnectFromBus(u"broken"_s);
}

QTEST_GUILESS_MAIN(TestTrayPresence)
#include "tst_traypresence.moc"
