/*
 * Checks how a file is revealed: by a ShowItems call to the file manager over D-Bus, or by opening
 * the containing folder when that call fails or takes too long. A private bus is started once for
 * the whole run, and FakeFileManager records what it receives there. Folder openings arrive in a
 * callback that collects URLs, so a test can tell which of the two ways was taken. Replies and
 * time limits need a running event loop, hence the QTRY waits.
 */
#include "BusFixture.h"

#include "Platform/LinuxFileReveal.h"

#include <QDBusConnection>
#include <QDir>
#include <QFile>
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
    // Qt derives the D-Bus method from this slot: its name plus a string array and a string. With
    // another name or other argument types the call would no longer find it.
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
    void hungBusOpensFolderAfterTheTimeLimit();

private:
    QDBusConnection connect(const QString &name);

    FileFixture::TemporaryDir m_tmp;
    PrivateBus m_bus;
    int m_connections = 0;
};

void TestLinuxFileReveal::initTestCase()
{
    m_tmp = FileFixture::temporaryDir(u"reveal"_s);
    QVERIFY(m_tmp->isValid());
    QVERIFY(m_bus.start());
}

void TestLinuxFileReveal::cleanupTestCase()
{
    m_bus.stop();
}

// Qt keeps connections by name and hands back the existing one for a name already in use. The
// running number keeps them apart, for example "filemanager1" and then "app2", so service and
// client meet on the bus as two peers.
QDBusConnection TestLinuxFileReveal::connect(const QString &name)
{
    return QDBusConnection::connectToBus(m_bus.address(), name + QString::number(++m_connections));
}

void TestLinuxFileReveal::showsItemThroughFileManager()
{
    QDBusConnection serviceBus = connect(u"filemanager"_s);
    QVERIFY(serviceBus.isConnected());
    FakeFileManager fileManager;
    QVERIFY(serviceBus.registerObject(u"/org/freedesktop/FileManager1"_s, &fileManager,
                                      QDBusConnection::ExportAllSlots));
    QVERIFY(serviceBus.registerService(u"org.freedesktop.FileManager1"_s));

    // The space, "#" and "ü" must arrive percent-encoded; a bare "#" would start a URL fragment
    // and cut the name short.
    const QString path = m_tmp->filePath(u"Report draft #1 ü.txt"_s);
    QList<QUrl> folders;
    LinuxFileReveal reveal(connect(u"app"_s), [&folders](const QUrl &url) { folders.append(url); });
    reveal.reveal(path);

    QTRY_COMPARE(fileManager.shown.size(), 1);
    QCOMPARE(fileManager.shown.constFirst(),
             QStringList{QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded)});
    QCOMPARE(fileManager.startupIds, QStringList{QString()});
    // Gives a wrongly opened folder time to show up before the list is checked to be empty.
    QTest::qWait(50);
    QVERIFY(folders.isEmpty());

    // The named connection outlives this local object, so the service name has to be given up by
    // hand; otherwise the next test would still find a file manager on the bus.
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
    // Confirms the row's setup: the "no bus" row points at a socket path that doesn't exist, so
    // its connection must have failed.
    QCOMPARE(bus.isConnected(), connected);

    const QString path = m_tmp->filePath(u"notes/plan.txt"_s);
    QList<QUrl> folders;
    LinuxFileReveal reveal(bus, [&folders](const QUrl &url) { folders.append(url); });
    reveal.reveal(path);

    QTRY_COMPARE(folders.size(), 1);
    QCOMPARE(folders.constFirst(), QUrl::fromLocalFile(m_tmp->filePath(u"notes"_s)));
}

void TestLinuxFileReveal::hungBusOpensFolderAfterTheTimeLimit()
{
    QDBusConnection serviceBus = connect(u"filemanager"_s);
    FakeFileManager fileManager;
    QVERIFY(serviceBus.registerObject(u"/org/freedesktop/FileManager1"_s, &fileManager,
                                      QDBusConnection::ExportAllSlots));
    QVERIFY(serviceBus.registerService(u"org.freedesktop.FileManager1"_s));
    auto unregister = qScopeGuard([&] {
        serviceBus.unregisterService(u"org.freedesktop.FileManager1"_s);
        serviceBus.unregisterObject(u"/org/freedesktop/FileManager1"_s);
    });

    const QString path = m_tmp->filePath(u"notes/plan.txt"_s);
    QList<QUrl> folders;
    LinuxFileReveal reveal(
        connect(u"app"_s), [&folders](const QUrl &url) { folders.append(url); },
        std::chrono::milliseconds(300));
    // Paused only after the client has connected, since connecting itself needs the bus to answer.
    QVERIFY(m_bus.pause());
    // Guards run in reverse order, so the bus resumes before the earlier guard makes its
    // unregister calls.
    auto resume = qScopeGuard([this] { m_bus.resume(); });
    reveal.reveal(path);
    // reveal() must not open the folder before it returns; that happens later, from the event
    // loop.
    QVERIFY(folders.isEmpty());
    // Without a time limit of its own the call would wait for the bus timeout, 25 s.
    QTRY_COMPARE_WITH_TIMEOUT(folders.size(), 1, 10000);
    QCOMPARE(folders.constFirst(), QUrl::fromLocalFile(m_tmp->filePath(u"notes"_s)));
}

QTEST_GUILESS_MAIN(TestLinuxFileReveal)
#include "tst_linuxfilereveal.moc"
