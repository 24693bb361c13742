#include "Platform/LinuxTrayPresence.h"

#include "Platform/BusNameOwner.h"
#include <QByteArray>

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QGuiApplication>

#include <xcb/xcb.h>

#include <cstdlib>

using namespace Qt::StringLiterals;

namespace {

const QString statusNotifierWatcherService = u"org.kde.StatusNotifierWatcher"_s;
const QString statusNotifierWatcherPath = u"/StatusNotifierWatcher"_s;
// A watcher that has not said whether a host shows its items by then has none.
constexpr int hostQuestionTimeoutMs = 5000;

} // namespace

LinuxTrayPresence::LinuxTrayPresence(QDBusConnection bus, std::function<bool()> xembedTray)
    : m_bus(bus), m_xembedTray(std::move(xembedTray)),
      m_watcher(new BusNameOwner(bus, statusNotifierWatcherService, this))
{
    connect(m_watcher, &BusNameOwner::ownedChanged, this, &LinuxTrayPresence::watcherOwnedChanged);
    if (!m_bus.isConnected())
        return;
    // From any sender, so that nothing has to know the watcher's owner first.
    for (const QString &signal : {u"StatusNotifierHostRegistered"_s, u"StatusNotifierHostUnregistered"_s})
        m_bus.connect(QString(), statusNotifierWatcherPath, statusNotifierWatcherService, signal, this,
                      SLOT(askForHost()));
}

LinuxTrayPresence::~LinuxTrayPresence() = default;

bool LinuxTrayPresence::isAvailable() const
{
    return statusNotifierTray() || (m_xembedTray && m_xembedTray());
}

bool LinuxTrayPresence::statusNotifierTray() const
{
    return m_watcher->isOwned() && m_hostRegistered;
}

void LinuxTrayPresence::watcherOwnedChanged(bool owned)
{
    // The watcher's host is asked anew for each watcher that comes.
    const bool hadTray = m_hostRegistered;
    m_hostRegistered = false;
    if (hadTray)
        emit changed();
    if (owned)
        askForHost();
}

void LinuxTrayPresence::setHostRegistered(bool registered)
{
    const bool before = statusNotifierTray();
    m_hostRegistered = registered;
    if (statusNotifierTray() != before)
        emit changed();
}

void LinuxTrayPresence::askForHost()
{
    if (!m_watcher->isOwned())
        return;
    QDBusMessage question =
        QDBusMessage::createMethodCall(statusNotifierWatcherService, statusNotifierWatcherPath,
                                       u"org.freedesktop.DBus.Properties"_s, u"Get"_s);
    question << statusNotifierWatcherService << u"IsStatusNotifierHostRegistered"_s;
    auto *pending = new QDBusPendingCallWatcher(m_bus.asyncCall(question, hostQuestionTimeoutMs), this);
    connect(pending, &QDBusPendingCallWatcher::finished, this, [this, pending] {
        const QDBusPendingReply<QDBusVariant> reply = *pending;
        // A watcher that cannot say has no host, as Qt takes it. The bus answers in order,
        // so the last answer is the newest.
        if (m_watcher->isOwned())
            setHostRegistered(reply.isValid() && reply.value().variant().toBool());
        pending->deleteLater();
    });
}

bool LinuxTrayPresence::xembedTrayPresent()
{
    const auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t *connection = x11 ? x11->connection() : nullptr;
    if (!connection)
        return false;
    // Qt docks on its primary screen, the one the display name picks (":0.1" is screen 1).
    char *host = nullptr;
    int display = 0;
    int screen = 0;
    if (!xcb_parse_display(nullptr, &host, &display, &screen))
        screen = 0;
    std::free(host);
    const QByteArray selection = "_NET_SYSTEM_TRAY_S" + QByteArray::number(screen);
    xcb_intern_atom_reply_t *atom = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 1, uint16_t(selection.size()), selection.constData()),
        nullptr);
    if (!atom)
        return false;
    const xcb_atom_t name = atom->atom;
    std::free(atom);
    // Only_if_exists: no tray has ever claimed the name on this server.
    if (name == XCB_ATOM_NONE)
        return false;
    xcb_get_selection_owner_reply_t *owner =
        xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, name), nullptr);
    const bool owned = owner && owner->owner != XCB_WINDOW_NONE;
    std::free(owner);
    return owned;
}

std::unique_ptr<TrayPresence> systemTrayPresence()
{
    // Qt shows a StatusNotifierItem only on the desktop platforms (X11, Wayland); elsewhere a
    // watcher on the bus is no tray for its icon.
    const QString platform = QGuiApplication::platformName();
    const bool statusNotifierItems = platform == "xcb"_L1 || platform.startsWith("wayland"_L1);
    return std::make_unique<LinuxTrayPresence>(
        statusNotifierItems ? QDBusConnection::sessionBus() : QDBusConnection(u"noStatusNotifierBus"_s));
}
