/*
 * Answers from the ownership state that one BusNameOwner keeps for a D-Bus name, so a count is at
 * most 1 and other identifiers get 0 without a look at it.
 */
#include "Platform/LinuxRunningApplications.h"

#include "Platform/BusNameOwner.h"

using namespace Qt::StringLiterals;

LinuxRunningApplications::LinuxRunningApplications(QDBusConnection bus)
    : m_fileManager(std::make_unique<BusNameOwner>(std::move(bus), u"org.freedesktop.FileManager1"_s))
{
}

// Defined here because unique_ptr needs the complete BusNameOwner to delete it.
LinuxRunningApplications::~LinuxRunningApplications() = default;

int LinuxRunningApplications::runningCount(const QString &bundleIdentifier) const
{
    if (bundleIdentifier != "com.apple.finder"_L1)
        return 0;
    return m_fileManager->isOwned() ? 1 : 0;
}

std::shared_ptr<RunningApplications> systemRunningApplications()
{
    return std::make_shared<LinuxRunningApplications>();
}
