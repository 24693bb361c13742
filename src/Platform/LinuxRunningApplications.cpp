#include "Platform/LinuxRunningApplications.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>

using namespace Qt::StringLiterals;

namespace {

const QString fileManagerService = u"org.freedesktop.FileManager1"_s;
// A bus that has not said whether the name has an owner by then leaves it unowned.
constexpr int ownerQuestionTimeoutMs = 5000;

} // namespace

LinuxRunningApplications::LinuxRunningApplications(QDBusConnection bus) : m_bus(std::move(bus))
{
    if (!m_bus.isConnected())
        return;
    // Watching first, asking second: the bus answers in order, so an announcement that
    // comes before the answer is already reflected in it, and one after it is newer.
    m_watcher = std::make_unique<QDBusServiceWatcher>(fileManagerService, m_bus,
                                                      QDBusServiceWatcher::WatchForOwnerChange);
    QObject::connect(m_watcher.get(), &QDBusServiceWatcher::serviceOwnerChanged, m_watcher.get(),
                     [this](const QString &, const QString &, const QString &newOwner) {
                         m_fileManagerOwned = !newOwner.isEmpty();
                     });
    QDBusMessage question = QDBusMessage::createMethodCall(
        u"org.freedesktop.DBus"_s, u"/org/freedesktop/DBus"_s, u"org.freedesktop.DBus"_s, u"NameHasOwner"_s);
    question << fileManagerService;
    auto *pending =
        new QDBusPendingCallWatcher(m_bus.asyncCall(question, ownerQuestionTimeoutMs), m_watcher.get());
    QObject::connect(pending, &QDBusPendingCallWatcher::finished, m_watcher.get(), [this, pending] {
        const QDBusPendingReply<bool> reply = *pending;
        if (reply.isValid())
            m_fileManagerOwned = reply.value();
        pending->deleteLater();
    });
}

LinuxRunningApplications::~LinuxRunningApplications() = default;

int LinuxRunningApplications::runningCount(const QString &bundleIdentifier) const
{
    if (bundleIdentifier != "com.apple.finder"_L1 || !m_bus.isConnected())
        return 0;
    return m_fileManagerOwned ? 1 : 0;
}

std::shared_ptr<RunningApplications> systemRunningApplications()
{
    return std::make_shared<LinuxRunningApplications>();
}
