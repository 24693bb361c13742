#pragma once

#include "Platform/UserRuntime.h"

#include <QObject>
#include <QSet>
#include <QString>

#include <memory>

class QLocalServer;
class QLocalSocket;
class QLockFile;

// Keeps one instance per data folder. Two locks: one in the user's private runtime folder,
// beside the launch socket, so that launches of one session meet and hand over; and one in
// the data folder itself, so that launches that do not share a runtime folder (a desktop
// session and an ssh login, cron, su) never both write the data. A later launch finds the
// runtime lock taken and asks the running instance to show its window; one that finds only
// the data lock taken cannot reach the instance and ends. A socket is removed only by the
// holder of the runtime lock, so a live instance's socket is never taken away.
class SingleInstanceGuard final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SingleInstanceGuard)

public:
    enum class Role
    {
        primary,    // this process is the instance
        handedOver, // the running instance took the request; this process should end
        failed,     // an instance holds the runtime lock but took no request in time
        unreachable // an instance holds the data folder where this launch cannot reach it
    };

    // dataFolder: the folder whose files the instance writes, made (mode 0700) if missing.
    // A connection that has not sent its request within requestTimeoutMs is dropped; at
    // most maxConnections are open at once.
    explicit SingleInstanceGuard(QString dataFolder,
                                 std::shared_ptr<const UserRuntime> runtime = UserRuntime::create(),
                                 int requestTimeoutMs = 3000, int maxConnections = 8,
                                 QObject *parent = nullptr);
    ~SingleInstanceGuard() override;

    // The name of the runtime lock and socket for launches sharing one data folder.
    static QString nameFor(const QString &dataFolder);

    // Becomes the instance or hands over to the running one, waiting at most waitMs for a
    // running instance to answer. A runtime lock that cannot be written (not one that is
    // held), or no private runtime folder, leaves the data lock alone to decide; the reason
    // is logged.
    Role claim(int waitMs = 10000);

    // Where the locks and the socket live. The runtime paths are empty before claim() or
    // without a private folder.
    QString dataLockPath() const;
    QString lockPath() const { return m_lockPath; }
    QString socketPath() const { return m_socketPath; }
    // False when later launches cannot reach this instance.
    bool isListening() const;
    int openConnectionCount() const { return int(m_connections.size()); }

signals:
    // A later launch asked for the main window.
    void showRequested();

private:
    Role claimDataFolder();
    bool askRunningInstanceToShow() const;
    bool listen();
    void acceptConnections();
    void serve(QLocalSocket *socket, bool gone);
    void drop(QLocalSocket *socket);

    QString m_dataFolder;
    std::shared_ptr<const UserRuntime> m_runtime;
    int m_requestTimeoutMs;
    int m_maxConnections;
    QString m_lockPath;
    QString m_socketPath;
    std::unique_ptr<QLockFile> m_runtimeLock;
    std::unique_ptr<QLockFile> m_dataLock;
    QLocalServer *m_server = nullptr;
    QSet<QLocalSocket *> m_connections;
};
