/*
 * Checks that one instance at a time owns a data folder, first with guards inside the test process
 * and then with the built application. A claim has to win two locks, one in the private runtime
 * folder and one in the data folder; the winner is primary and, where it has a runtime folder,
 * listens on a socket there. A later claim that reaches this socket hands over and makes the
 * instance emit showRequested; one that finds only the data lock taken is unreachable.
 * LinuxUserRuntime, which picks the folder and checks peers, is tested separately, partly with
 * rows that need root.
 */
#include "FileFixture.h"

#include "Platform/LinuxUserRuntime.h"
#include "Services/SingleInstanceGuard.h"

#include <QDeadlineTimer>
#include <QLocalSocket>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>

#include <memory>
#include <thread>

#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// A runtime folder of the test's choosing and a peer check it answers.
class FixtureRuntime final : public UserRuntime
{
public:
    // An empty folder stands for having no private runtime folder. Peers are trusted by default;
    // false makes the guard refuse whoever is at the other end.
    FixtureRuntime(QString folder, bool peersTrusted = true)
        : m_folder(std::move(folder)), m_peersTrusted(peersTrusted)
    {
    }
    QString privateFolder() const override { return m_folder; }
    // Ignores the descriptor, so both sides of a connection can be given opposite answers through
    // two runtimes.
    bool peerIsThisUser(qintptr) const override { return m_peersTrusted; }

private:
    QString m_folder;
    bool m_peersTrusted;
};

// What make() puts at a path before the runtime folder is chosen. Apart from none and
// privateFolder, each value breaks one condition: the mode, the owner, not being a link, or being
// a folder.
enum class Setup
{
    none,
    privateFolder,
    openFolder,
    foreignFolder,
    linkToPrivateFolder,
    file
};

// The QCOMPARE checks return from this helper only. A failure marks the test as failed, but the
// caller carries on.
void make(const QByteArray &path, Setup setup, const QByteArray &privateTarget)
{
    switch (setup) {
    case Setup::none:
        return;
    case Setup::privateFolder:
    case Setup::openFolder:
    case Setup::foreignFolder:
        QCOMPARE(::mkdir(path.constData(), 0700), 0);
        // mkdir() applies the umask to its mode, chmod() does not, so the folder ends up with
        // exactly 0755 or 0700.
        QCOMPARE(::chmod(path.constData(), setup == Setup::openFolder ? 0755 : 0700), 0);
        if (setup == Setup::foreignFolder)
            QCOMPARE(::chown(path.constData(), 65534, 65534), 0);
        return;
    case Setup::linkToPrivateFolder:
        // The target is a proper private folder, which leaves the link itself as the only reason
        // to refuse the path.
        QCOMPARE(::mkdir(privateTarget.constData(), 0700), 0);
        QCOMPARE(::symlink(privateTarget.constData(), path.constData()), 0);
        return;
    case Setup::file:
        FileFixture::writeBytes(QFile::decodeName(path), "x");
        return;
    }
}

// The effective user id in decimal, as used in the name of the fallback folder: syncwarden-1000
// for user 1000.
QString uid()
{
    return QString::number(::geteuid());
}

} // namespace

// Lets Setup be a column type for addColumn() and QFETCH. The macro has to stand outside the
// unnamed namespace.
Q_DECLARE_METATYPE(Setup)

class TestSingleInstanceGuard final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void privateFolder_data();
    void privateFolder();
    void peerOfAnotherUserIsRefused();
    void laterClaimsHandOverToTheInstance();
    void untrustedPeersAreNeitherToldNorHeard();
    void idleConnectionsAreDroppedAndCapped();
    void lockAndSocketOfADeadInstanceAreTakenOver();
    void dataFolderIsHeldWhateverTheRuntimeFolder_data();
    void dataFolderIsHeldWhateverTheRuntimeFolder();
    void runtimeLockThatCannotBeWrittenStillRuns_data();
    void runtimeLockThatCannotBeWrittenStillRuns();
    void launchesOfOtherRuntimeFoldersLeaveOneInstance_data();
    void launchesOfOtherRuntimeFoldersLeaveOneInstance();
    void twoLaunchesAtOnceLeaveOneInstance();
    void launchAfterACrashTakesOver();

private:
    QString newFolder();
    QProcessEnvironment launchEnvironment(const QString &folder);

    // One folder for the whole run; tests keep apart by taking subfolders from newFolder().
    FileFixture::TemporaryDir m_dir;
    // Not reset between tests, so folder names t1, t2 and so on do not repeat within a run.
    int m_counter = 0;
};

void TestSingleInstanceGuard::initTestCase()
{
    m_dir = FileFixture::temporaryDir(u"instance"_s);
    QVERIFY(m_dir->isValid());
}

QString TestSingleInstanceGuard::newFolder()
{
    const QString folder = m_dir->path() + u"/t"_s + QString::number(++m_counter);
    QDir().mkpath(folder);
    return folder;
}

void TestSingleInstanceGuard::privateFolder_data()
{
    // The XDG value ("<xdg>" is a folder of the row), what is at the XDG folder and at
    // the fallback, and which is used: "xdg", "fallback" or none.
    QTest::addColumn<QString>("runtimeDirectory");
    QTest::addColumn<Setup>("atRuntimeDirectory");
    QTest::addColumn<Setup>("atFallback");
    QTest::addColumn<QString>("expected");
    const QString unset = u"<unset>"_s;
    QTest::addRow("XDG folder of this user") << u"<xdg>"_s << Setup::privateFolder << Setup::none << u"xdg"_s;
    QTest::addRow("unset: fallback made") << unset << Setup::none << Setup::none << u"fallback"_s;
    QTest::addRow("unset: fallback of an earlier run")
        << unset << Setup::none << Setup::privateFolder << u"fallback"_s;
    // Set but empty, which is a different input from unset: the runtime receives an empty value
    // instead of no value. Both lead to the fallback.
    QTest::addRow("empty") << QString() << Setup::none << Setup::none << u"fallback"_s;
    QTest::addRow("relative value is ignored")
        << u"relative/run"_s << Setup::none << Setup::none << u"fallback"_s;
    QTest::addRow("XDG folder others may enter")
        << u"<xdg>"_s << Setup::openFolder << Setup::none << u"fallback"_s;
    QTest::addRow("XDG folder that is a link")
        << u"<xdg>"_s << Setup::linkToPrivateFolder << Setup::none << u"fallback"_s;
    QTest::addRow("XDG folder missing") << u"<xdg>"_s << Setup::none << Setup::none << u"fallback"_s;
    // An existing fallback with the wrong mode is refused, not repaired, and as nothing comes
    // after the fallback the result is empty.
    QTest::addRow("fallback others may enter") << unset << Setup::none << Setup::openFolder << QString();
    QTest::addRow("fallback that is a link")
        << unset << Setup::none << Setup::linkToPrivateFolder << QString();
    QTest::addRow("fallback that is a file") << unset << Setup::none << Setup::file << QString();
    // Giving a folder to another user takes root, so these rows exist only in such a run.
    if (::geteuid() == 0) {
        QTest::addRow("XDG folder of another user")
            << u"<xdg>"_s << Setup::foreignFolder << Setup::none << u"fallback"_s;
        QTest::addRow("fallback of another user")
            << unset << Setup::none << Setup::foreignFolder << QString();
    }
}

void TestSingleInstanceGuard::privateFolder()
{
    QFETCH(QString, runtimeDirectory);
    QFETCH(Setup, atRuntimeDirectory);
    QFETCH(Setup, atFallback);
    QFETCH(QString, expected);
    const QString base = newFolder();
    const QString xdg = base + u"/xdg"_s;
    // Takes the place of /tmp, so the fallback is built inside the row's own folder and the
    // machine's real one is left alone.
    const QString parent = base + u"/tmp"_s;
    const QString fallback = parent + u"/syncwarden-"_s + uid();
    QVERIFY(QDir().mkpath(parent));
    make(QFile::encodeName(xdg), atRuntimeDirectory, QFile::encodeName(base + u"/xdg-target"_s));
    make(QFile::encodeName(fallback), atFallback, QFile::encodeName(base + u"/fallback-target"_s));

    // Stays without a value only for "<unset>". "<xdg>" is replaced by the row's real path, and
    // other texts such as "relative/run" pass through as they are.
    std::optional<QByteArray> value;
    if (runtimeDirectory != u"<unset>"_s)
        value = QFile::encodeName(QString(runtimeDirectory).replace(u"<xdg>"_s, xdg));
    const QString folder = LinuxUserRuntime(value, parent).privateFolder();
    // No expected name means an empty path, the answer when neither folder is acceptable.
    const QString wanted = expected == u"xdg"_s ? xdg : expected == u"fallback"_s ? fallback : QString();
    QCOMPARE(folder, wanted);
    if (expected == u"fallback"_s) {
        struct stat status;
        // lstat() does not follow links, so a link to a folder would fail the S_ISDIR check. The
        // mode must be exactly 0700, whether the fallback was just made or was there before.
        QCOMPARE(::lstat(QFile::encodeName(fallback).constData(), &status), 0);
        QVERIFY(S_ISDIR(status.st_mode));
        QCOMPARE(status.st_mode & 0777, mode_t(0700));
    }
}

void TestSingleInstanceGuard::peerOfAnotherUserIsRefused()
{
    const LinuxUserRuntime runtime;
    int ours[2];
    QCOMPARE(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ours), 0);
    // Both ends were made by this process, so the peer has the same user.
    QVERIFY(runtime.peerIsThisUser(ours[0]));
    ::close(ours[0]);
    ::close(ours[1]);
    // A descriptor whose peer cannot be looked up counts as a stranger.
    QVERIFY(!runtime.peerIsThisUser(-1));
    if (::geteuid() != 0)
        QSKIP("another user's socket needs root to make");
    // A socket pair carries the credentials of its maker: here a thread that changed
    // only its own user (the raw call, not the C library's process-wide one).
    int theirs[2] = {-1, -1};
    // The change of user ends with the thread, so the test itself stays root. If either call fails
    // the descriptors keep their -1, which the check after join() catches.
    std::thread stranger([&theirs] {
        if (::syscall(SYS_setresuid, 65534, 65534, 65534) == 0)
            ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, theirs);
    });
    // The descriptors may be read only once the thread has finished writing them.
    stranger.join();
    QVERIFY(theirs[0] >= 0);
    QVERIFY(!runtime.peerIsThisUser(theirs[0]));
    ::close(theirs[0]);
    ::close(theirs[1]);
}

// The first guard stays primary while two more claim the same data folder through the same runtime
// folder. Each of them must end as handedOver and cause exactly one showRequested.
void TestSingleInstanceGuard::laterClaimsHandOverToTheInstance()
{
    const auto runtime = std::make_shared<FixtureRuntime>(newFolder());
    const QString data = newFolder();
    SingleInstanceGuard first(data, runtime);
    QSignalSpy shown(&first, &SingleInstanceGuard::showRequested);
    QCOMPARE(first.claim(), SingleInstanceGuard::Role::primary);
    QVERIFY(QFile::exists(first.lockPath()));
    QVERIFY(QFile::exists(first.dataLockPath()));
    for (int launch = 1; launch <= 2; ++launch) {
        SingleInstanceGuard later(data, runtime);
        QCOMPARE(later.claim(), SingleInstanceGuard::Role::handedOver);
        // The request may be handled after claim() has returned, so the event loop runs until the
        // count is reached.
        QTRY_COMPARE(shown.count(), launch);
    }
    // Another data folder is another instance.
    SingleInstanceGuard other(newFolder(), runtime);
    // The first guard is still alive and shares the runtime folder, so two primaries at once prove
    // that lock and socket belong to one data folder.
    QCOMPARE(other.claim(), SingleInstanceGuard::Role::primary);
}

void TestSingleInstanceGuard::untrustedPeersAreNeitherToldNorHeard()
{
    const QString folder = newFolder();
    const QString data = newFolder();
    // The instance trusts nobody: a knock is dropped unheard.
    SingleInstanceGuard wary(data, std::make_shared<FixtureRuntime>(folder, false));
    QSignalSpy shown(&wary, &SingleInstanceGuard::showRequested);
    QCOMPARE(wary.claim(), SingleInstanceGuard::Role::primary);
    QLocalSocket knock;
    knock.connectToServer(wary.socketPath());
    // The connection itself succeeds; the peer check shows afterwards, when the guard hangs up.
    QVERIFY(knock.waitForConnected(2000));
    knock.write("show\n");
    QTRY_COMPARE(knock.state(), QLocalSocket::UnconnectedState);
    // The request text was correct, so the peer check alone kept the signal from being sent.
    QCOMPARE(shown.count(), 0);
    // A launch that does not trust the listener does not hand over to it.
    SingleInstanceGuard later(data, std::make_shared<FixtureRuntime>(folder, false));
    // Both use the same runtime folder, so the listener is found but not trusted. That is failed,
    // not the unreachable that a launch with a different runtime folder gets.
    QCOMPARE(later.claim(200), SingleInstanceGuard::Role::failed);
    QCOMPARE(shown.count(), 0);
}

void TestSingleInstanceGuard::idleConnectionsAreDroppedAndCapped()
{
    const QString data = newFolder();
    // The last argument is the connection cap: of the four sockets opened below, two are over it.
    SingleInstanceGuard guard(data, std::make_shared<FixtureRuntime>(newFolder()), 300, 2);
    QSignalSpy shown(&guard, &SingleInstanceGuard::showRequested);
    QCOMPARE(guard.claim(), SingleInstanceGuard::Role::primary);
    std::vector<std::unique_ptr<QLocalSocket>> idle;
    for (int i = 0; i < 4; ++i) {
        idle.push_back(std::make_unique<QLocalSocket>());
        idle.back()->connectToServer(guard.socketPath());
        // Even sockets over the cap must connect first; being turned away shows only later as a
        // disconnect.
        QVERIFY(idle.back()->waitForConnected(2000));
    }
    // Counts sockets whose disconnect has been noticed. Their state changes while events are
    // processed, hence the QTRY macros around it.
    const auto closed = [&idle] {
        return std::count_if(idle.begin(), idle.end(), [](const auto &socket) {
            return socket->state() == QLocalSocket::UnconnectedState;
        });
    };
    // Two over the cap are turned away, the other two dropped once they have said nothing.
    QTRY_VERIFY(closed() >= 2);
    // At least two closed and at most two open, not exactly two: silent connections may already
    // have been dropped by now.
    QVERIFY(guard.openConnectionCount() <= 2);
    QTRY_COMPARE(closed(), 4);
    QCOMPARE(guard.openConnectionCount(), 0);

    // Anything but the request is dropped too; the request still works.
    QLocalSocket stranger;
    stranger.connectToServer(guard.socketPath());
    QVERIFY(stranger.waitForConnected(2000));
    stranger.write("open /etc/passwd\n");
    QTRY_COMPARE(stranger.state(), QLocalSocket::UnconnectedState);
    QCOMPARE(shown.count(), 0);
    // The guard's runtime folder was created inline, so it is recovered from the socket path. With
    // a new folder the claim would find no socket to hand over to.
    SingleInstanceGuard later(data, std::make_shared<FixtureRuntime>(QFileInfo(guard.socketPath()).path()));
    QCOMPARE(later.claim(), SingleInstanceGuard::Role::handedOver);
    QTRY_COMPARE(shown.count(), 1);
}

void TestSingleInstanceGuard::lockAndSocketOfADeadInstanceAreTakenOver()
{
    const QString folder = newFolder();
    const QString data = newFolder();
    const QString name = SingleInstanceGuard::nameFor(data);
    // A process that has ended, and what it left: its locks and a socket file.
    const pid_t dead = ::fork();
    // _exit() ends the child without running the exit handlers or flushing the buffers it
    // inherited from the test process.
    if (dead == 0)
        ::_exit(0);
    QVERIFY(dead > 0);
    // Until it is waited for, an ended child remains as a zombie and its process id still exists.
    // After this the id names no process.
    QCOMPARE(::waitpid(dead, nullptr, 0), dead);
    // Process id, application name and host name, one per line. The last two are those of this
    // test, which leaves the ended process as the sign that the lock is stale.
    const QByteArray deadLock = QByteArray::number(dead) + '\n' +
                                QCoreApplication::applicationName().toUtf8() + '\n' +
                                QSysInfo::machineHostName().toUtf8() + '\n';
    FileFixture::writeBytes(folder + u'/' + name + u".lock"_s, deadLock);
    FileFixture::writeBytes(data + u"/instance.lock"_s, deadLock);
    // An ordinary empty file is enough to occupy the path, since a socket cannot be bound to a
    // name that already exists.
    FileFixture::writeBytes(folder + u'/' + name, {});

    SingleInstanceGuard guard(data, std::make_shared<FixtureRuntime>(folder));
    QSignalSpy shown(&guard, &SingleInstanceGuard::showRequested);
    // Both stale locks and the leftover file have to be cleared for this one claim to become
    // primary.
    QCOMPARE(guard.claim(1000), SingleInstanceGuard::Role::primary);
    QCOMPARE(guard.dataLockPath(), data + u"/instance.lock"_s);
    SingleInstanceGuard later(data, std::make_shared<FixtureRuntime>(folder));
    // A primary role alone would not show that the socket was replaced; a successful handover
    // does.
    QCOMPARE(later.claim(), SingleInstanceGuard::Role::handedOver);
    QTRY_COMPARE(shown.count(), 1);
}

void TestSingleInstanceGuard::dataFolderIsHeldWhateverTheRuntimeFolder_data()
{
    // The runtime folder of the instance and of the later launch: a private folder of its
    // own, or none (refused, such as a /tmp/syncwarden-<uid> made by another user).
    QTest::addColumn<bool>("instanceHasFolder");
    QTest::addColumn<bool>("laterHasFolder");
    QTest::addRow("two runtime folders") << true << true;
    QTest::addRow("later launch without one") << true << false;
    QTest::addRow("instance without one") << false << true;
    QTest::addRow("neither has one") << false << false;
}

// The data lock decides where the runtime folders give the launches no common socket. Later
// launches are then unreachable: they may not run, and they have no way to ask the instance to
// show itself.
void TestSingleInstanceGuard::dataFolderIsHeldWhateverTheRuntimeFolder()
{
    QFETCH(bool, instanceHasFolder);
    QFETCH(bool, laterHasFolder);
    const auto runtime = [this](bool hasFolder) {
        return std::make_shared<FixtureRuntime>(hasFolder ? newFolder() : QString());
    };
    // The first launch of all: not even the data folder's parent exists.
    const QString data = newFolder() + u"/share/com.tarnfield.Syncwarden"_s;
    auto instance = std::make_unique<SingleInstanceGuard>(data, runtime(instanceHasFolder));
    QCOMPARE(instance->claim(), SingleInstanceGuard::Role::primary);
    // Without a runtime folder there is nowhere to put the socket, yet the instance still becomes
    // primary.
    QCOMPARE(instance->isListening(), instanceHasFolder);
    struct stat status;
    QCOMPARE(::stat(QFile::encodeName(data).constData(), &status), 0);
    // The claim creates the missing data folder itself, and no other user may enter it.
    QCOMPARE(status.st_mode & 0777, mode_t(0700));

    {
        SingleInstanceGuard later(data, runtime(laterHasFolder));
        // Holds for all four rows. Even when both launches have a runtime folder, the folders
        // differ and the later one finds no listener in its own.
        QCOMPARE(later.claim(500), SingleInstanceGuard::Role::unreachable);
    }
    // The refused launch took nothing with it, and the lock goes with the instance.
    SingleInstanceGuard again(data, runtime(laterHasFolder));
    QCOMPARE(again.claim(500), SingleInstanceGuard::Role::unreachable);
    // The refused guard is still alive when the instance goes. The next claim can succeed only if
    // a refusal keeps no lock.
    instance.reset();
    SingleInstanceGuard next(data, runtime(laterHasFolder));
    QCOMPARE(next.claim(500), SingleInstanceGuard::Role::primary);
}

void TestSingleInstanceGuard::runtimeLockThatCannotBeWrittenStillRuns_data()
{
    QTest::addColumn<QString>("runtimeFolder");
    QTest::addRow("folder is a file") << u"file"_s;
    QTest::addRow("folder is missing") << u"missing"_s;
}

// A runtime lock that cannot be written is no sign of another instance.
void TestSingleInstanceGuard::runtimeLockThatCannotBeWrittenStillRuns()
{
    QFETCH(QString, runtimeFolder);
    const QString base = newFolder();
    // Written for both rows; in the "missing" row the runtime path names something that was not
    // created.
    FileFixture::writeBytes(base + u"/file"_s, "x");
    const QString data = newFolder();
    SingleInstanceGuard guard(data, std::make_shared<FixtureRuntime>(base + u'/' + runtimeFolder));
    // Has to come before the claim that logs the warning. The test also fails if the warning does
    // not appear.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"cannot take the launch lock .*"_s));
    QCOMPARE(guard.claim(500), SingleInstanceGuard::Role::primary);
    // The instance runs without a socket, so the later claim below can be refused but not handed
    // over.
    QVERIFY(!guard.isListening());
    // The data lock still keeps a second instance off the data.
    SingleInstanceGuard later(data, std::make_shared<FixtureRuntime>(newFolder()));
    QCOMPARE(later.claim(500), SingleInstanceGuard::Role::unreachable);
}

// Keeps a launch away from the user's own files by pointing home, data, config and runtime at
// subfolders of the given folder. Launches that share the returned environment compete for the
// same instance.
QProcessEnvironment TestSingleInstanceGuard::launchEnvironment(const QString &folder)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"home", "data", "config", "runtime"})
        QDir().mkpath(folder + u'/' + QLatin1StringView(name));
    // A runtime folder that others may enter is refused, as the rows of privateFolder() show, and
    // the launch would then use the fallback under /tmp.
    QFile::setPermissions(folder + u"/runtime"_s, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    environment.insert(u"HOME"_s, folder + u"/home"_s);
    environment.insert(u"XDG_DATA_HOME"_s, folder + u"/data"_s);
    environment.insert(u"XDG_CONFIG_HOME"_s, folder + u"/config"_s);
    environment.insert(u"XDG_RUNTIME_DIR"_s, folder + u"/runtime"_s);
    // Lets the application start on a machine without a display.
    environment.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
    // No bus of the machine's user is touched.
    environment.remove(u"DBUS_SESSION_BUS_ADDRESS"_s);
    return environment;
}

// Starts the application twice at the same moment: one launch must hand over and end,
// the other keep running as the one instance. Null when that is not so.
static std::unique_ptr<QProcess> launchTwice(const QProcessEnvironment &environment)
{
    auto first = std::make_unique<QProcess>(), second = std::make_unique<QProcess>();
    for (QProcess *launch : {first.get(), second.get()}) {
        launch->setProcessEnvironment(environment);
        // Shows what the application writes to its error output in the test's own.
        launch->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    }
    first->start(QStringLiteral(SYNCWARDEN_APP_BINARY), {});
    second->start(QStringLiteral(SYNCWARDEN_APP_BINARY), {});
    // On an early return the QProcess destructors kill whatever has started.
    if (!first->waitForStarted() || !second->waitForStarted())
        return nullptr;
    QDeadlineTimer deadline(20000);
    // Stops as soon as one launch ends. When time runs out both are still running, which the check
    // below reports as a failure.
    while (first->state() == QProcess::Running && second->state() == QProcess::Running &&
           !deadline.hasExpired())
        QTest::qWait(20);
    // If neither ended, "ended" refers to the second launch, which is still running. If both
    // ended, the survivor is not running. Either way the check below fails.
    const bool firstEnded = first->state() == QProcess::NotRunning;
    QProcess &ended = firstEnded ? *first : *second;
    // Only the survivor's pointer is moved. The other keeps its process, so the reference "ended"
    // stays valid until the function returns.
    std::unique_ptr<QProcess> instance = std::move(firstEnded ? second : first);
    if (ended.state() != QProcess::NotRunning || ended.exitStatus() != QProcess::NormalExit ||
        ended.exitCode() != 0 || instance->state() != QProcess::Running) {
        // Prints 1 and 1 when neither launch gave way, 0 and 0 when both ended.
        qWarning("launches: %d and %d still running", int(ended.state() == QProcess::Running),
                 int(instance->state() == QProcess::Running));
        // The caller gets no pointer after a failure, so both processes are ended here and neither
        // holds its locks into the next test.
        for (QProcess *launch : {&ended, instance.get()}) {
            launch->kill();
            launch->waitForFinished();
        }
        return nullptr;
    }
    return instance;
}

// A further launch while the instance runs: it must hand over to it.
static bool launchHandsOver(const QProcessEnvironment &environment)
{
    QProcess launch;
    launch.setProcessEnvironment(environment);
    launch.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    launch.start(QStringLiteral(SYNCWARDEN_APP_BINARY), {});
    // False also when the program could not be started, not just after 20 seconds. An exit code of
    // 0 is required because a launch that is refused without handing over ends with 1.
    if (launch.waitForFinished(20000))
        return launch.exitStatus() == QProcess::NormalExit && launch.exitCode() == 0;
    launch.kill();
    launch.waitForFinished();
    return false;
}

// The application itself, in several trials.
void TestSingleInstanceGuard::twoLaunchesAtOnceLeaveOneInstance()
{
    // Who wins is a matter of timing, so one good run says little. Each trial has new folders and
    // so starts without locks from the one before.
    for (int trial = 0; trial < 6; ++trial) {
        const QProcessEnvironment environment = launchEnvironment(newFolder());
        const std::unique_ptr<QProcess> instance = launchTwice(environment);
        QVERIFY2(instance, qPrintable(u"trial "_s + QString::number(trial)));
        QVERIFY(launchHandsOver(environment));
        // Handing over must leave the running instance alive.
        QCOMPARE(instance->state(), QProcess::Running);
        instance->kill();
        QVERIFY(instance->waitForFinished());
    }
}

void TestSingleInstanceGuard::launchesOfOtherRuntimeFoldersLeaveOneInstance_data()
{
    // XDG_RUNTIME_DIR of each launch: the session's folder, another private folder, or
    // unset (ssh, su, cron: the fallback folder under /tmp).
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::addRow("session, then without") << u"runtime"_s << QString();
    QTest::addRow("without, then session") << QString() << u"runtime"_s;
    // launchEnvironment() makes only "runtime"; the second folder is made when the launch's
    // environment is built.
    QTest::addRow("two sessions") << u"runtime"_s << u"runtime2"_s;
}

void TestSingleInstanceGuard::launchesOfOtherRuntimeFoldersLeaveOneInstance()
{
    QFETCH(QString, first);
    QFETCH(QString, second);
    const QString folder = newFolder();
    const QProcessEnvironment base = launchEnvironment(folder);
    // Copies the shared environment and changes the runtime folder alone. Home and data folder
    // stay the same, which is what makes the two launches rivals.
    const auto environment = [&](const QString &runtime) {
        QProcessEnvironment result = base;
        if (runtime.isEmpty()) {
            result.remove(u"XDG_RUNTIME_DIR"_s);
        } else {
            QDir().mkpath(folder + u'/' + runtime);
            // Access for the owner only, or the folder would be refused and the launch would use
            // the fallback instead.
            QFile::setPermissions(folder + u'/' + runtime,
                                  QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
            result.insert(u"XDG_RUNTIME_DIR"_s, folder + u'/' + runtime);
        }
        return result;
    };
    const QString data = folder + u"/data/com.tarnfield.Syncwarden"_s;
    // A fallback folder is shared with the machine: what a killed instance leaves there goes.
    const auto cleanFallback = qScopeGuard([&data] {
        // The names match the files an instance creates there, the socket and its lock. nameFor()
        // depends on the data folder, so files of other instances are not touched.
        const QString fallback = u"/tmp/syncwarden-"_s + uid() + u'/' + SingleInstanceGuard::nameFor(data);
        QFile::remove(fallback);
        QFile::remove(fallback + u".lock"_s);
    });

    QProcess instance;
    instance.setProcessEnvironment(environment(first));
    instance.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    instance.start(QStringLiteral(SYNCWARDEN_APP_BINARY), {});
    QVERIFY(instance.waitForStarted());
    // Runs on early returns from failed checks too. Declared after cleanFallback, it runs before
    // it: the instance is stopped first, then its files are removed.
    const auto stop = qScopeGuard([&instance] {
        instance.kill();
        instance.waitForFinished();
    });
    // The data lock shows that the first launch has got as far as its claim. Starting the second
    // one earlier would leave open which of them wins.
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(data + u"/instance.lock"_s), 20000);

    QProcess later;
    later.setProcessEnvironment(environment(second));
    // Its output is not forwarded, unlike that of the instance, because the message is read and
    // checked below.
    later.start(QStringLiteral(SYNCWARDEN_APP_BINARY), {});
    QVERIFY(later.waitForFinished(20000));
    const QByteArray message = later.readAllStandardError();
    QCOMPARE(later.exitStatus(), QProcess::NormalExit);
    // Refused with a message and code 1, in contrast to a handover, which ends with 0.
    QCOMPARE(later.exitCode(), 1);
    QVERIFY2(message.contains("Syncwarden is already running with this data folder"), message.constData());
    QCOMPARE(instance.state(), QProcess::Running);
}

void TestSingleInstanceGuard::launchAfterACrashTakesOver()
{
    const QProcessEnvironment environment = launchEnvironment(newFolder());
    // Used here to get a running instance; its own checks make sure there is just one.
    std::unique_ptr<QProcess> crashed = launchTwice(environment);
    QVERIFY(crashed);
    crashed->kill(); // SIGKILL: the lock and the socket file stay behind
    QVERIFY(crashed->waitForFinished());

    // Two launches meet the leftovers at the same moment. Clearing them must not let both become
    // the instance, nor make both give up.
    const std::unique_ptr<QProcess> next = launchTwice(environment);
    QVERIFY(next);
    // Shows that the new instance really listens at the path the killed one left behind.
    QVERIFY(launchHandsOver(environment));
    QCOMPARE(next->state(), QProcess::Running);
    next->kill();
    QVERIFY(next->waitForFinished());
}

// The test needs an event loop but no GUI; the launched applications bring their own, with the
// offscreen platform.
QTEST_GUILESS_MAIN(TestSingleInstanceGuard)
#include "tst_singleinstanceguard.moc"
