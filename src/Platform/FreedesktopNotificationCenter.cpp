#include "Platform/FreedesktopNotificationCenter.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QGuiApplication>
#include <QStringList>
#include <QVariantMap>

using namespace Qt::StringLiterals;

namespace {

const QString notificationsService = u"org.freedesktop.Notifications"_s;

// Calls back on the context's thread once the call has ended, always later,
// never from inside the caller.
void whenFinished(const QDBusConnection &bus, const QDBusMessage &message,
                  std::chrono::milliseconds timeLimit, QObject *context,
                  std::function<void(const QDBusPendingCall &)> handler)
{
    if (!bus.isConnected()) {
        // A call on a dead connection never reports back; answer with its error now.
        const QDBusPendingCall failed = QDBusPendingCall::fromError(bus.lastError());
        QMetaObject::invokeMethod(
            context, [handler = std::move(handler), failed] { handler(failed); }, Qt::QueuedConnection);
        return;
    }
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(message, int(timeLimit.count())));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, context,
                     [watcher, handler = std::move(handler)] {
                         handler(*watcher);
                         watcher->deleteLater();
                     });
    // Without a context the watcher would outlive it; it goes with the context.
    QObject::connect(context, &QObject::destroyed, watcher, &QObject::deleteLater);
}

} // namespace

FreedesktopNotificationCenter::FreedesktopNotificationCenter(QDBusConnection bus,
                                                             std::chrono::milliseconds timeLimit)
    : m_bus(std::move(bus)), m_timeLimit(timeLimit)
{
}

void FreedesktopNotificationCenter::checkAvailable(QObject *context, std::function<void(bool)> answer)
{
    QDBusMessage message = QDBusMessage::createMethodCall(
        u"org.freedesktop.DBus"_s, u"/org/freedesktop/DBus"_s, u"org.freedesktop.DBus"_s, u"NameHasOwner"_s);
    message << notificationsService;
    whenFinished(m_bus, message, m_timeLimit, context,
                 [answer = std::move(answer)](const QDBusPendingCall &call) {
                     const QDBusPendingReply<bool> reply = call;
                     answer(reply.isValid() && reply.value());
                 });
}

void FreedesktopNotificationCenter::post(const QString &title, const QString &body, QObject *context,
                                         std::function<void()> done)
{
    QDBusMessage message = QDBusMessage::createMethodCall(
        notificationsService, u"/org/freedesktop/Notifications"_s, notificationsService, u"Notify"_s);
    // The desktop entry the program names lends the notification its icon (installed under
    // the same name) and ties it to the application in the server's settings.
    const QString entry = QGuiApplication::desktopFileName();
    QVariantMap hints{{u"sound-name"_s, u"message-new-instant"_s}};
    if (!entry.isEmpty())
        hints.insert(u"desktop-entry"_s, entry);
    // replaces_id 0 asks for a new notification every time; -1 leaves the
    // timeout to the server.
    message << u"Syncwarden"_s << uint(0) << entry << title << body << QStringList() << hints << int(-1);
    whenFinished(m_bus, message, m_timeLimit, context,
                 [done = std::move(done)](const QDBusPendingCall &) { done(); });
}

std::unique_ptr<NotificationCenter> systemNotificationCenter()
{
    return std::make_unique<FreedesktopNotificationCenter>();
}
