/*
 * Checks how LinuxRunningApplications answers for the Finder identifier from the ownership of the
 * file manager's D-Bus name. One connection watches as the client while another takes and releases
 * the name on a private bus. The tests cover owners that come, go or were there already, a bus
 * that stops answering, and a connection that never opened. Answers that depend on bus messages
 * are polled, because those arrive through the event loop.
 */
#include "BusFixture.h"

#include "Platform/LinuxRunningApplications.h"

#include <QDBusConnectionInterface>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTest>

using namespace Qt::StringLiterals;

// The file manager's presence on a private session bus that starts no services.
class TestRunningApplications final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void fileManagerStandsForFinder();
    void answersAtOnceFromAHungBus_data();
    void answersAtOnceFromAHungBus();
    void noBusMeansNothingRuns();

private:
    PrivateBus m_bus;
};

void TestRunningApplications::initTestCase()
{
    // Skipping here skips all the tests, as each needs the private bus.
    if (!m_bus.start())
        QSKIP("dbus-daemon is not available");
}

void TestRunningApplications::cleanupTestCase()
{
    // Named connections stay registered until disconnected by name, and connecting again under the
    // same name returns the existing one. Both are dropped while the daemon still runs.
    QDBusConnection::disconnectFromBus(u"client"_s);
    QDBusConnection::disconnectFromBus(u"owner"_s);
    m_bus.stop();
}

void TestRunningApplications::fileManagerStandsForFinder()
{
    QDBusConnection client = QDBusConnection::connectToBus(m_bus.address(), u"client"_s);
    QVERIFY(client.isConnected());
    const LinuxRunningApplications applications(client);
    // Gives the bus time to reply, so the 0 below is not just the value held before any answer.
    QTest::qWait(100);
    QCOMPARE(applications.runningCount(u"com.apple.finder"_s), 0);

    // The owner's arrival and departure are announced; the answer follows them.
    QDBusConnection owner = QDBusConnection::connectToBus(m_bus.address(), u"owner"_s);
    QVERIFY(owner.registerService(u"org.freedesktop.FileManager1"_s));
    QTRY_COMPARE(applications.runningCount(u"com.apple.finder"_s), 1);
    // The identifier is matched exactly: neither another capitalisation nor the bus name itself
    // counts.
    QCOMPARE(applications.runningCount(u"com.apple.Finder"_s), 0);
    QCOMPARE(applications.runningCount(u"org.freedesktop.FileManager1"_s), 0);

    QVERIFY(owner.unregisterService(u"org.freedesktop.FileManager1"_s));
    QTRY_COMPARE(applications.runningCount(u"com.apple.finder"_s), 0);

    // An owner there before the watching began is found by the first question.
    QVERIFY(owner.registerService(u"org.freedesktop.FileManager1"_s));
    const LinuxRunningApplications later(client);
    QTRY_COMPARE(later.runningCount(u"com.apple.finder"_s), 1);
    QVERIFY(owner.unregisterService(u"org.freedesktop.FileManager1"_s));
    QTRY_COMPARE(later.runningCount(u"com.apple.finder"_s), 0);
}

void TestRunningApplications::answersAtOnceFromAHungBus_data()
{
    QTest::addColumn<bool>("owned");
    QTest::newRow("file manager there before the bus hung") << true;
    QTest::newRow("no file manager") << false;
}

void TestRunningApplications::answersAtOnceFromAHungBus()
{
    QFETCH(bool, owned);
    QDBusConnection client = QDBusConnection::connectToBus(m_bus.address(), u"client"_s);
    QDBusConnection owner = QDBusConnection::connectToBus(m_bus.address(), u"owner"_s);
    QVERIFY(client.isConnected() && owner.isConnected());
    if (owned)
        QVERIFY(owner.registerService(u"org.freedesktop.FileManager1"_s));
    const LinuxRunningApplications applications(client);
    QTRY_COMPARE(applications.runningCount(u"com.apple.finder"_s), owned ? 1 : 0);
    // Without an owner the comparison above passes at once, so this wait lets outstanding replies
    // arrive before the bus is paused.
    QTest::qWait(50);

    QVERIFY(m_bus.pause());
    // A failing check returns from the function early; the guard then wakes the daemon, which the
    // next row needs.
    auto resume = qScopeGuard([this] { m_bus.resume(); });
    // A synchronous question would wait out the bus timeout (25 s) here.
    QElapsedTimer asked;
    asked.start();
    for (int i = 0; i < 3; ++i)
        QCOMPARE(applications.runningCount(u"com.apple.finder"_s), owned ? 1 : 0);
    QVERIFY2(asked.elapsed() < 1000, qPrintable(QString::number(asked.elapsed())));

    // Made while the bus hangs: its first question goes unanswered, and nothing waits for it.
    asked.restart();
    // Expects 0 in both rows: with no answer from the bus, even an existing owner is not counted.
    const LinuxRunningApplications hungFromTheStart(client);
    QCOMPARE(hungFromTheStart.runningCount(u"com.apple.finder"_s), 0);
    QVERIFY2(asked.elapsed() < 1000, qPrintable(QString::number(asked.elapsed())));

    // Dismissed first so that the bus is resumed once, with its result checked.
    resume.dismiss();
    QVERIFY(m_bus.resume());
    if (owned)
        QVERIFY(owner.unregisterService(u"org.freedesktop.FileManager1"_s));
    // In the owned row this shows that the watching survived the pause.
    QTRY_COMPARE(applications.runningCount(u"com.apple.finder"_s), 0);
}

void TestRunningApplications::noBusMeansNothingRuns()
{
    // Nothing listens at this path, so the connection object exists but is not connected.
    const QDBusConnection broken =
        QDBusConnection::connectToBus(u"unix:path="_s + m_bus.filePath(u"no-bus"_s), u"broken"_s);
    QVERIFY(!broken.isConnected());
    QCOMPARE(LinuxRunningApplications(broken).runningCount(u"com.apple.finder"_s), 0);
    QDBusConnection::disconnectFromBus(u"broken"_s);
}

QTEST_GUILESS_MAIN(TestRunningApplications)
#include "tst_runningapplications.moc"
