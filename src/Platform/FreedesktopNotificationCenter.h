#pragma once

#include "Platform/NotificationCenter.h"

#include <QDBusConnection>

// The freedesktop notification service on a D-Bus session bus. The centre
// exists while the name org.freedesktop.Notifications has an owner; there is no
// permission to ask for.
class FreedesktopNotificationCenter final : public NotificationCenter
{
public:
    explicit FreedesktopNotificationCenter(QDBusConnection bus = QDBusConnection::sessionBus());

    void checkAvailable(QObject *context, std::function<void(bool)> answer) override;
    void post(const QString &title, const QString &body, QObject *context,
              std::function<void()> done) override;

private:
    QDBusConnection m_bus;
};
