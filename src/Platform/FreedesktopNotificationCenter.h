#pragma once

#include "Platform/NotificationCenter.h"

#include <QDBusConnection>

#include <chrono>

// The freedesktop notification service on a D-Bus session bus. The centre
// exists while the name org.freedesktop.Notifications has an owner; there is no
// permission to ask for. A call with no answer within the time limit (a hung bus or
// server) counts as answered: no centre, or a post that is done.
class FreedesktopNotificationCenter final : public NotificationCenter
{
public:
    static constexpr std::chrono::milliseconds defaultTimeLimit{5000};

    explicit FreedesktopNotificationCenter(QDBusConnection bus = QDBusConnection::sessionBus(),
                                           std::chrono::milliseconds timeLimit = defaultTimeLimit);

    void checkAvailable(QObject *context, std::function<void(bool)> answer) override;
    void post(const QString &title, const QString &body, QObject *context,
              std::function<void()> done) override;

private:
    QDBusConnection m_bus;
    std::chrono::milliseconds m_timeLimit;
};
