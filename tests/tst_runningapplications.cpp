#include "Platform/LinuxRunningApplications.h"

#include <QDBusConnectionInterface>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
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
    std::unique_ptr<QTemporaryDir> m_dir;
    QProcess m_daemon;
    QString m_address;
};

void TestRunningApplications::initTestCase()
{
    const QString tmp = qEnvironmentVariable("SYNCWARDEN_TEST_TMP", QDir::tempPath());
    QDir().mkpath(tmp);
    m_dir = std::make_unique<QTemporaryDir>(tmp + u"/bus-XXXXXX"_s);
    QVERIFY(m_dir->isValid());
    QFile config(m_dir->filePath(u"session.conf"_s));
    QVERIFY(config.open(QIODevice::WriteOnly));
    config.write(R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:dir=)" +
                 QFile::encodeName(m_dir->path()) + R"(</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)");
    config.close();

    m_daemon.start(u"dbus-daemon"_s,
                   {u"--nofork"_s, u"--print-address=1"_s, u"--config-file="_s + config.fileName()});
    if (!m_daemon.waitForStarted())
        QSKIP("dbus-daemon is not available");
    QTRY_VERIFY(m_daemon.canReadLine());
    m_address = QString::fromUtf8(m_daemon.readLine().trimmed());
    QVERIFY(!m_address.isEmpty());
}

void TestRunningApplications::cleanupTestCase()
{
    QDBusConnection::disconnectFromBus(u"client"_s);
    QDBusConnection::disconnectFromBus(u"owner"_s);
    if (m_daemon.state() != QProcess::NotRunning) {
        m_daemon.kill();
        m_daemon.waitForFinished();
    }
}

void TestRunningApplications::fileManagerStandsForFinder()
{
    QDBusConnection client = QDBusConnection::connectToBus(m_address, u"client"_s);
    QVERIFY(client.isConnected());
    const LinuxRunningApplications applications(client);
    QCOMPARE(applications.runningCount(u"com.apple.finder"_s), 0);

    QDBusConnection owner = QDBusConnection::connectToBus(m_address, u"owner"_s);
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
        QDBusConnection::connectToBus(u"unix:path="_s + m_dir->filePath(u"no-bus"_s), u"broken"_s);
    QVERIFY(!broken.isConnected());
    QCOMPARE(LinuxRunningApplications(broken).runningCount(u"com.apple.finder"_s), 0);
    QDBusConnection::disconnectFromBus(u"broken"_s);
}

QTEST_GUILESS_MAIN(TestRunningApplications)
#include "tst_runningapplications.moc"
