#pragma once

#include "Platform/TrayPresence.h"

#include <QDBusConnection>

#include <functional>
#include <memory>

class QDBusServiceWatcher;

// A tray is there while a StatusNotifierWatcher (org.kde.StatusNotifierWatcher) owns its
// name on the session bus, or while an XEmbed tray holds the X selection of the screen.
// The watcher's presence comes from what the bus last said about the name (one
// asynchronous question at construction, then its owner changes as they are announced),
// so asking never waits for the bus, even a hung one. The XEmbed tray is asked of the X
// server, which answers on its own. QSystemTrayIcon::isSystemTrayAvailable() is not used:
// on a desktop with a watcher it makes a new bus connection and several blocking calls
// each time it is asked.
class LinuxTrayPresence final : public TrayPresence
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LinuxTrayPresence)

public:
    explicit LinuxTrayPresence(QDBusConnection bus = QDBusConnection::sessionBus(),
                               std::function<bool()> xembedTray = &LinuxTrayPresence::xembedTrayPresent);
    ~LinuxTrayPresence() override;
    bool isAvailable() const override;

    // Whether an XEmbed tray owns _NET_SYSTEM_TRAY_S<n> for the display's default screen, the
    // tray Qt docks its icon in; false off X11.
    static bool xembedTrayPresent();

private:
    void setWatcherOwned(bool owned);

    QDBusConnection m_bus;
    std::function<bool()> m_xembedTray;
    std::unique_ptr<QDBusServiceWatcher> m_watcher;
    bool m_watcherOwned = false;
};
