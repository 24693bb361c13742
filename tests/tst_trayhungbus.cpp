#include "BusFixture.h"

#include <QDBusConnection>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

const QString watcherName = u"org.kde.StatusNotifierWatcher"_s;

} // namespace

// A StatusNotifierWatcher with a host: the desktop Qt shows its icon on through the bus.
class HostedWatcher final : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
    Q_PROPERTY(bool IsStatusNotifierHostRegistered READ hostRegistered)

public:
    bool hostRegistered() const { return true; }
    // Qt's icon registers itself; nothing here shows it.
    Q_SCRIPTABLE void RegisterStatusNotifierItem(const QString &) {}
};

// The application under X (Xvfb) on a session bus with a StatusNotifierWatcher, then the
// bus hangs: checking for the tray must not wait for it.
class TestTrayHungBus final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void checkingForTheTrayDoesNotWaitForAHungBus();

private:
    QProcess m_xvfb;
    QString m_display;
    PrivateBus m_bus;
    HostedWatcher m_watcher;
};

void TestTrayHungBus::initTestCase()
{
    if (QStandardPaths::findExecutable(u"Xvfb"_s).isEmpty())
        QSKIP("Xvfb is not available");
    if (!m_bus.start())
        QSKIP("dbus-daemon is not available");
    // Xvfb writes its display number once it accepts clients.
    m_xvfb.start(u"Xvfb"_s,
                 {u"-displayfd"_s, u"1"_s, u"-screen"_s, u"0"_s, u"1024x768x24"_s, u"-nolisten"_s, u"tcp"_s});
    QVERIFY(m_xvfb.waitForStarted());
    QVERIFY(QTest::qWaitFor([this] { return m_xvfb.canReadLine(); }, 10000));
    m_display = u":"_s + QString::fromLatin1(m_xvfb.readLine().trimmed());
    QDBusConnection owner = QDBusConnection::connectToBus(m_bus.address(), u"watcher"_s);
    QVERIFY(
        owner.registerObject(u"/StatusNotifierWatcher"_s, &m_watcher, QDBusConnection::ExportAllProperties));
    QVERIFY(owner.registerService(watcherName));
}

void TestTrayHungBus::cleanupTestCase()
{
    QDBusConnection::disconnectFromBus(u"watcher"_s);
    m_bus.stop();
    m_xvfb.terminate();
    m_xvfb.waitForFinished();
}

void TestTrayHungBus::checkingForTheTrayDoesNotWaitForAHungBus()
{
    QProcess app;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"QT_QPA_PLATFORM"_s, u"xcb"_s);
    environment.insert(u"DISPLAY"_s, m_display);
    environment.insert(u"DBUS_SESSION_BUS_ADDRESS"_s, m_bus.address());
    environment.remove(u"XDG_CURRENT_DESKTOP"_s);
    app.setProcessEnvironment(environment);
    app.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    app.start(QStringLiteral(SYNCWARDEN_TRAY_HELPER), {});
    QVERIFY(app.waitForStarted());
    auto stop = qScopeGuard([&app] {
        app.kill();
        app.waitForFinished();
    });
    // The icon is built while the bus answers; the watcher's answers come from this loop.
    QVERIFY(QTest::qWaitFor([&app] { return app.canReadLine(); }, 30000));
    QCOMPARE(app.readLine().trimmed(), "tray");

    QVERIFY(m_bus.pause());
    auto resume = qScopeGuard([this] { m_bus.resume(); });
    app.write("check\n");
    // A check that waits for the bus would never end while it hangs; the bus comes back
    // after five seconds so that such a check ends and shows how long it waited.
    const bool answeredWhileHung = QTest::qWaitFor([&app] { return app.canReadLine(); }, 5000);
    resume.dismiss();
    QVERIFY(m_bus.resume());
    QVERIFY(QTest::qWaitFor([&app] { return app.canReadLine(); }, 30000));
    const int waitedMs = app.readLine().trimmed().toInt();
    QVERIFY2(answeredWhileHung && waitedMs < 1000, qPrintable(QString::number(waitedMs) + u" ms"_s));
}

QTEST_GUILESS_MAIN(TestTrayHungBus)
#include "tst_trayhungbus.moc"
