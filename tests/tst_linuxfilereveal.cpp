#include "Platform/LinuxFileReveal.h"

#include <QDBusConnection>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Stands in for the desktop's file manager on the private bus.
class FakeFileManager final : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")

public:
    QList<QStringList> shown;
    QStringList startupIds;

public slots:
    void ShowItems(const QStringList &uris, const QString &startupId)
    {
        shown.append(uris);
        startupIds.append(startupId);
    }
};

} // namespace

class TestLinuxFileReveal final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void showsItemThroughFileManager();
    void opensFolderWhenCallFails_data();
    void opensFolderWhenCallFails();

private:
    QDBusConnection connect(const QString &name);

    std::unique_ptr<QTemporaryDir> m_tmp;
    QProcess m_daemon;
    QString m_address;
    int m_connections = 0;
};

void TestLinuxFileReveal::initTestCase()
{
    const QString base = qEnvironmentVariable("SYNCWARDEN_TEST_TMP", QDir::tempPath());
    QDir().mkpath(base);
    m_tmp = std::make_unique<QTemporaryDir>(base + u"/reveal-XXXXXX"_s);
    QVERIFY(m_tmp->isValid());

    // A session bus of our own with no service folders, so nothing of the machine starts on it.
    QFile config(m_tmp->filePath(u"bus.conf"_s));
    QVERIFY(config.open(QIODevice::WriteOnly));
    config.write("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                 " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                 "<busconfig><type>session</type><listen>unix:tmpdir=");
    config.write(QFile::encodeName(m_tmp->path()));
    config.write("</listen><auth>EXTERNAL</auth><policy context=\"default\">"
                 "<allow send_destination=\"*\" eavesdrop=\"true\"/><allow eavesdrop=\"true\"/>"
                 "<allow own=\"*\"/></policy>"
                 "<limit name=\"max_incoming_bytes\">1000000000</limit>"
                 "<limit name=\"max_incoming_unix_fds\">250000000</limit>"
                 "<limit name=\"max_outgoing_bytes\">1000000000</limit>"
                 "<limit name=\"max_outgoing_unix_fds\">250000000</limit>"
                 "<limit name=\"max_message_size\">1000000000</limit>"
                 "<limit name=\"auth_timeout\">240000</limit>"
                 "<limit name=\"max_completed_connections\">100000</limit>"
                 "<limit name=\"max_incomplete_connections\">10000</limit>"
                 "<limit name=\"max_connections_per_user\">100000</limit>"
                 "<limit name=\"max_names_per_connection\">50000</limit>"
                 "<limit name=\"max_match_rules_per_connection\">50000</limit>"
                 "<limit name=\"max_replies_per_connection\">50000</limit>"
                 "</busconfig>\n");
    config.close();

    m_daemon.start(u"/usr/bin/dbus-daemon"_s,
                   {u"--config-file="_s + config.fileName(), u"--nofork"_s, u"--print-address=1"_s});
    QVERIFY(m_daemon.waitForStarted());
    QTRY_VERIFY(m_daemon.canReadLine());
    m_address = QString::fromUtf8(m_daemon.readLine()).trimmed();
    QVERIFY(!m_address.isEmpty());
}

void TestLinuxFileReveal::cleanupTestCase()
{
    m_daemon.terminate();
    m_daemon.waitForFinished();
}

QDBusConnection TestLinuxFileReveal::connect(const QString &name)
{
    return QDBusConnection::connectToBus(m_address, name + QString::number(++m_connections));
}

void TestLinuxFileReveal::showsItemThroughFileManager()
{
    QDBusConnection serviceBus = connect(u"filemanager"_s);
    QVERIFY(serviceBus.isConnected());
    FakeFileManager fileManager;
    QVERIFY(serviceBus.registerObject(u"/org/freedesktop/FileManager1"_s, &fileManager,
                                      QDBusConnection::ExportAllSlots));
    QVERIFY(serviceBus.registerService(u"org.freedesktop.FileManager1"_s));

    const QString path = m_tmp->filePath(u"Report draft #1 ü.txt"_s);
    QList<QUrl> folders;
    LinuxFileReveal reveal(connect(u"app"_s), [&folders](const QUrl &url) { folders.append(url); });
    reveal.reveal(path);

    QTRY_COMPARE(fileManager.shown.size(), 1);
    QCOMPARE(fileManager.shown.constFirst(),
             QStringList{QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded)});
    QCOMPARE(fileManager.startupIds, QStringList{QString()});
    QTest::qWait(50);
    QVERIFY(folders.isEmpty());

    serviceBus.unregisterService(u"org.freedesktop.FileManager1"_s);
    serviceBus.unregisterObject(u"/org/freedesktop/FileManager1"_s);
}

void TestLinuxFileReveal::opensFolderWhenCallFails_data()
{
    QTest::addColumn<bool>("connected");
    QTest::newRow("no file manager on the bus") << true;
    QTest::newRow("no bus") << false;
}

void TestLinuxFileReveal::opensFolderWhenCallFails()
{
    QFETCH(bool, connected);
    const QDBusConnection bus =
        connected ? connect(u"app"_s)
                  : QDBusConnection::connectToBus(u"unix:path="_s + m_tmp->filePath(u"missing"_s), u"none"_s);
    QCOMPARE(bus.isConnected(), connected);

    const QString path = m_tmp->filePath(u"notes/plan.txt"_s);
    QList<QUrl> folders;
    LinuxFileReveal reveal(bus, [&folders](const QUrl &url) { folders.append(url); });
    reveal.reveal(path);

    QTRY_COMPARE(folders.size(), 1);
    QCOMPARE(folders.constFirst(), QUrl::fromLocalFile(m_tmp->filePath(u"notes"_s)));
}

QTEST_GUILESS_MAIN(TestLinuxFileReveal)
#include "tst_linuxfilereveal.moc"
