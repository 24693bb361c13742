#include "Services/SingleInstanceGuard.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QThread>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace {

const QByteArray showRequest = "show\n";
constexpr int knockTimeoutMs = 1500;
constexpr int retryPauseMs = 25;

const char *lockErrorText(QLockFile::LockError error)
{
    switch (error) {
    case QLockFile::NoError:
        return "no error";
    case QLockFile::LockFailedError:
        return "held by another process";
    case QLockFile::PermissionError:
        return "no permission to write it";
    case QLockFile::UnknownError:
        break;
    }
    return "it cannot be written (a full disk?)";
}

} // namespace

SingleInstanceGuard::SingleInstanceGuard(QString dataFolder, std::shared_ptr<const UserRuntime> runtime,
                                         int requestTimeoutMs, int maxConnections, QObject *parent)
    : QObject(parent), m_dataFolder(QDir(dataFolder).absolutePath()), m_runtime(std::move(runtime)),
      m_requestTimeoutMs(requestTimeoutMs), m_maxConnections(maxConnections)
{
}

SingleInstanceGuard::~SingleInstanceGuard()
{
    // The socket goes before the locks, and the data lock before the runtime one: a launch
    // of this session that comes meanwhile waits on the runtime lock instead of finding the
    // data folder held by an instance it cannot reach.
    for (QLocalSocket *socket : std::as_const(m_connections))
        socket->disconnect(this);
    m_connections.clear();
    if (m_server) {
        m_server->close();
        delete m_server;
    }
    m_dataLock.reset();
    m_runtimeLock.reset();
}

QString SingleInstanceGuard::nameFor(const QString &dataFolder)
{
    const QByteArray key =
        QCryptographicHash::hash(QDir(dataFolder).absolutePath().toUtf8(), QCryptographicHash::Sha256)
            .toHex()
            .left(16);
    return u"syncwarden-"_s + QString::fromLatin1(key);
}

QString SingleInstanceGuard::dataLockPath() const
{
    return m_dataFolder + u"/instance.lock"_s;
}

bool SingleInstanceGuard::isListening() const
{
    return m_server && m_server->isListening();
}

SingleInstanceGuard::Role SingleInstanceGuard::claim(int waitMs)
{
    const QString folder = m_runtime->privateFolder();
    if (folder.isEmpty()) {
        qWarning("Syncwarden: no private runtime folder; later launches cannot reach this one");
    } else {
        m_socketPath = folder + u'/' + nameFor(m_dataFolder);
        m_lockPath = m_socketPath + u".lock"_s;
        m_runtimeLock = std::make_unique<QLockFile>(m_lockPath);
    }

    const QDeadlineTimer deadline(waitMs);
    // A lock left by a process that is gone is taken over; a live one's never is.
    while (m_runtimeLock && !m_runtimeLock->tryLock(0)) {
        if (m_runtimeLock->error() != QLockFile::LockFailedError) {
            qWarning("Syncwarden: cannot take the launch lock %s: %s; later launches cannot reach this one",
                     qPrintable(m_lockPath), lockErrorText(m_runtimeLock->error()));
            m_runtimeLock.reset();
            break;
        }
        // Held: the instance may still be about to listen.
        if (askRunningInstanceToShow())
            return Role::handedOver;
        if (deadline.hasExpired())
            return Role::failed;
        QThread::msleep(retryPauseMs);
    }

    const Role role = claimDataFolder();
    if (role != Role::primary) {
        m_runtimeLock.reset();
        return role;
    }
    if (m_runtimeLock && !listen())
        qWarning("Syncwarden: cannot listen for later launches at %s", qPrintable(m_socketPath));
    return role;
}

SingleInstanceGuard::Role SingleInstanceGuard::claimDataFolder()
{
    // The data folder may not exist before the first launch; it holds only this user's files.
    QDir().mkpath(QFileInfo(m_dataFolder).path());
    QDir().mkdir(m_dataFolder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    m_dataLock = std::make_unique<QLockFile>(dataLockPath());
    if (m_dataLock->tryLock(0))
        return Role::primary;
    if (m_dataLock->error() == QLockFile::LockFailedError) {
        // Whoever holds it is not behind this launch's runtime lock.
        m_dataLock.reset();
        return Role::unreachable;
    }
    // The data files cannot be written either; the runtime lock, if any, is the guard.
    qWarning("Syncwarden: cannot take the data folder lock %s: %s%s", qPrintable(dataLockPath()),
             lockErrorText(m_dataLock->error()),
             m_runtimeLock ? "" : "; running without the single-instance guard");
    m_dataLock.reset();
    return Role::primary;
}

bool SingleInstanceGuard::askRunningInstanceToShow() const
{
    QLocalSocket socket;
    socket.connectToServer(m_socketPath);
    if (!socket.waitForConnected(knockTimeoutMs))
        return false;
    // Only an instance of this same user is told anything.
    if (!m_runtime->peerIsThisUser(socket.socketDescriptor()))
        return false;
    socket.write(showRequest);
    if (!socket.waitForBytesWritten(knockTimeoutMs))
        return false;
    socket.disconnectFromServer();
    return true;
}

bool SingleInstanceGuard::listen()
{
    // Only the holder of the lock gets here, so a socket file left here is a dead
    // instance's.
    QLocalServer::removeServer(m_socketPath);
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    m_server->setMaxPendingConnections(m_maxConnections);
    connect(m_server, &QLocalServer::newConnection, this, &SingleInstanceGuard::acceptConnections);
    return m_server->listen(m_socketPath);
}

void SingleInstanceGuard::acceptConnections()
{
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        if (m_connections.size() >= m_maxConnections ||
            !m_runtime->peerIsThisUser(socket->socketDescriptor())) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        m_connections.insert(socket);
        // A connection that says nothing would hold a descriptor for ever.
        QTimer::singleShot(m_requestTimeoutMs, socket, [this, socket] { drop(socket); });
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { serve(socket, false); });
        // A launch may write and leave before its request is read.
        connect(socket, &QLocalSocket::disconnected, this, [this, socket] { serve(socket, true); });
    }
}

void SingleInstanceGuard::serve(QLocalSocket *socket, bool gone)
{
    if (socket->bytesAvailable() >= showRequest.size()) {
        // Anything but the one request is dropped.
        if (socket->read(showRequest.size()) == showRequest)
            emit showRequested();
        drop(socket);
    } else if (gone) {
        drop(socket);
    }
}

void SingleInstanceGuard::drop(QLocalSocket *socket)
{
    if (!m_connections.remove(socket))
        return;
    socket->disconnect(this);
    socket->abort();
    socket->deleteLater();
}
