#pragma once

#include "Platform/RunningApplications.h"

#include <QDBusConnection>

#include <memory>

class BusNameOwner;

// The session's file manager stands for "com.apple.finder": it runs when the name
// org.freedesktop.FileManager1 has an owner on the bus. No other application is known.
// The answer comes from what the bus last said about the name (one asynchronous question
// at construction, then its owner changes as they are announced), so asking never waits
// for the bus, even a hung one. Made and asked on one thread, the GUI thread.
class LinuxRunningApplications final : public RunningApplications
{
public:
    explicit LinuxRunningApplications(QDBusConnection bus = QDBusConnection::sessionBus());
    ~LinuxRunningApplications() override;
    int runningCount(const QString &bundleIdentifier) const override;

private:
    std::unique_ptr<BusNameOwner> m_fileManager;
};
