#pragma once

#include "Platform/TrayPresence.h"

#include <QDBusConnection>

#include <functional>
#include <memory>

class BusNameOwner;

// A tray is there while a StatusNotifierWatcher (org.kde.StatusNotifierWatcher) owns its
// name on the session bus and says a host shows its items (IsStatusNotifierHostRegistered,
// as Qt asks it), or while an XEmbed tray holds the X selection of the screen. The watcher's
// part comes from what the bus last said (asynchronous questions at construction and when
// the watcher or its host comes, then the announcements), so asking never waits for the
// bus, even a hung one. The XEmbed tray is asked of the X server, which answers on its own.
// QSystemTrayIcon::isSystemTrayAvailable() is not used: where a watcher runs it makes a new
// bus connection and several blocking calls each time it is asked.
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

private slots:
    void askForHost();

private:
    void watcherOwnedChanged(bool owned);
    void setHostRegistered(bool registered);
    bool statusNotifierTray() const;

    QDBusConnection m_bus;
    std::function<bool()> m_xembedTray;
    BusNameOwner *m_watcher;
    bool m_hostRegistered = false;
};
