#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>

class QDBusServiceWatcher;

// Whether a name has an owner on a bus, from what the bus last said: one asynchronous
// question when made, then the owner changes as they are announced. Asking never waits
// for the bus, even a hung one; a bus that does not answer leaves the name unowned.
// Made and asked on one thread.
class BusNameOwner final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BusNameOwner)

public:
    BusNameOwner(QDBusConnection bus, const QString &name, QObject *parent = nullptr);
    ~BusNameOwner() override;

    bool isOwned() const { return m_owned; }

signals:
    void ownedChanged(bool owned);

private:
    void setOwned(bool owned);

    QDBusServiceWatcher *m_watcher = nullptr;
    bool m_owned = false;
};
