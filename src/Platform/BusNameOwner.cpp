#include "Platform/BusNameOwner.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>

using namespace Qt::StringLiterals;

namespace {

// A bus that has not said whether the name has an owner by then leaves it unowned.
constexpr int ownerQuestionTimeoutMs = 5000;

} // namespace

BusNameOwner::BusNameOwner(QDBusConnection bus, const QString &name, QObject *parent) : QObject(parent)
{
    if (!bus.isConnected())
        return;
    // Watching first, asking second: the bus answers in order, so an announcement that
    // comes before the answer is already reflected in it, and one after it is newer.
    m_watcher = new QDBusServiceWatcher(name, bus, QDBusServiceWatcher::WatchForOwnerChange, this);
    connect(
        m_watcher, &QDBusServiceWatcher::serviceOwnerChanged, this,
        [this](const QString &, const QString &, const QString &newOwner) { setOwned(!newOwner.isEmpty()); });
    QDBusMessage question = QDBusMessage::createMethodCall(
        u"org.freedesktop.DBus"_s, u"/org/freedesktop/DBus"_s, u"org.freedesktop.DBus"_s, u"NameHasOwner"_s);
    question << name;
    auto *pending = new QDBusPendingCallWatcher(bus.asyncCall(question, ownerQuestionTimeoutMs), this);
    connect(pending, &QDBusPendingCallWatcher::finished, this, [this, pending] {
        const QDBusPendingReply<bool> reply = *pending;
        if (reply.isValid())
            setOwned(reply.value());
        pending->deleteLater();
    });
}

BusNameOwner::~BusNameOwner() = default;

void BusNameOwner::setOwned(bool owned)
{
    if (owned == m_owned)
        return;
    m_owned = owned;
    emit ownedChanged(owned);
}
