#include "BusFixture.h"

#include "Platform/LinuxRunningApplications.h"

#include <QDBusConnectionInterface>
#include <QDir>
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
    void noBusMeansNothingRuns();

private:
    PrivateBus m_bus;
};

void TestRunningApplications::initTestCase()
{
    if (!m_bus.start())
        QSKIP("dbus-daemon is not available");
}

void TestRunningApplications::cleanupTestCase()
{
    QDBusConnection::disconnectFromBus(u"client"_s);
    QDBusConnection::disconnectFromBus(u"owner"_s);
    m_bus.stop();
}

void TestRunningApplications::fileManagerStandsForFinder()
{
    QDBusConnection client = QDBusConnection::connectToBus(m_bus.address(), u"client"_s);
    QVERIFY(client.isConnected());
    const LinuxRunningApplications applications(client);
    QCOMPARE(applications.runningCount(u"com.apple.finder"_s), 0);

    QDBusConnection owner = QDBusConnection::connectToBus(m_bus.address(), u"owner"_s);
    QVERIFY(owner.registerService(u"org.freedesktop.FileManager1"_s));
    QCOMPARE(applications.runningCount(u"com.apple.finder"_s), 1);
    QCOMPARE(applications.runningCount(u"com.apple.Finder"_s), 0);
    QCOMPARE(applications.runningCount(u"org.freedesktop.FileManager1"_s), 0);

    QVERIFY(owner.unregisterService(u"org.freedesktop.FileManager1"_s));
    QCOMPARE(applications.runningCount(u"com.apple.finder"_s), 0);
}

void TestRunningApplications::noBusMeansNothingRuns()
{
    const QDBusConnection broken =
        QDBusConnection::connectToBus(u"unix:path="_s + m_bus.filePath(u"no-bus"_s), u"broken"_s);
    QVERIFY(!broken.isConnected());
    QCOMPARE(LinuxRunningApplications(broken).runningCount(u"com.apple.finder"_s), 0);
    QDBusConnection::disconnectFromBus(u"broken"_s);
}

QTEST_GUILESS_MAIN(TestRunningApplications)
#include "tst_runningapplications.moc"
