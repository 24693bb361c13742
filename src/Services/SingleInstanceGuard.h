#pragma once

#include "Platform/UserRuntime.h"

#include <QObject>
#include <QSet>
#include <QString>

#include <memory>

class QLocalServer;
class QLocalSocket;
class QLockFile;

// Keeps one instance per user and data folder. The first launch takes a lock file in the
// user's private runtime folder, holds it for the life of the process and only then
// listens on the launch socket beside it; a later launch finds the lock taken and asks
// the running instance to show its window instead. A socket is removed only by the
// holder of the lock, so a live instance's socket is never taken away.
class SingleInstanceGuard final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SingleInstanceGuard)

public:
    enum class Role
    {
        primary,    // this process is the instance
        handedOver, // the running instance took the request; this process should end
        failed      // an instance holds the lock but took no request in time
    };

    // name: the lock and socket name (see nameFor). A connection that has not sent its
    // request within requestTimeoutMs is dropped; at most maxConnections are open at once.
    explicit SingleInstanceGuard(QString name,
                                 std::shared_ptr<const UserRuntime> runtime = UserRuntime::create(),
                                 int requestTimeoutMs = 3000, int maxConnections = 8,
                                 QObject *parent = nullptr);
    ~SingleInstanceGuard() override;

    // The name for launches sharing one data folder.
    static QString nameFor(const QString &dataFolder);

    // Becomes the instance or hands over to the running one, waiting at most waitMs for a
    // running instance to answer. Without a private runtime folder there is no guard and
    // the process runs as the instance.
    Role claim(int waitMs = 10000);

    // Where the lock and the socket live; empty before claim() or without a private folder.
    QString lockPath() const { return m_lockPath; }
    QString socketPath() const { return m_socketPath; }
    int openConnectionCount() const { return int(m_connections.size()); }

signals:
    // A later launch asked for the main window.
    void showRequested();

private:
    bool askRunningInstanceToShow() const;
    bool listen();
    void acceptConnections();
    void serve(QLocalSocket *socket, bool gone);
    void drop(QLocalSocket *socket);

    QString m_name;
    std::shared_ptr<const UserRuntime> m_runtime;
    int m_requestTimeoutMs;
    int m_maxConnections;
    QString m_lockPath;
    QString m_socketPath;
    std::unique_ptr<QLockFile> m_lock;
    QLocalServer *m_server = nullptr;
    QSet<QLocalSocket *> m_connections;
};
