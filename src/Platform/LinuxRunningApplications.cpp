#include "Platform/LinuxRunningApplications.h"

#include <QDBusConnectionInterface>

using namespace Qt::StringLiterals;

LinuxRunningApplications::LinuxRunningApplications(QDBusConnection bus) : m_bus(std::move(bus)) {}

int LinuxRunningApplications::runningCount(const QString &bundleIdentifier) const
{
    if (bundleIdentifier != "com.apple.finder"_L1 || !m_bus.isConnected())
        return 0;
    const QDBusConnectionInterface *bus = m_bus.interface();
    if (!bus)
        return 0;
    const QDBusReply<bool> registered = bus->isServiceRegistered(u"org.freedesktop.FileManager1"_s);
    return registered.isValid() && registered.value() ? 1 : 0;
}

std::shared_ptr<RunningApplications> systemRunningApplications()
{
    return std::make_shared<LinuxRunningApplications>();
}
