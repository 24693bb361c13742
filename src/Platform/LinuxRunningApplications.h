#pragma once

#include "Platform/RunningApplications.h"

#include <QDBusConnection>

// The session's file manager stands for "com.apple.finder": it runs when the name
// org.freedesktop.FileManager1 has an owner on the bus. No other application is known.
class LinuxRunningApplications final : public RunningApplications
{
public:
    explicit LinuxRunningApplications(QDBusConnection bus = QDBusConnection::sessionBus());
    int runningCount(const QString &bundleIdentifier) const override;

private:
    QDBusConnection m_bus;
};
