#pragma once

#include "Platform/FileReveal.h"

#include <QDBusConnection>
#include <QUrl>

#include <chrono>
#include <functional>

// Asks the file manager on the session bus to show the item; when that call
// fails, or has no answer within the time limit (a hung bus or file manager),
// opens the containing folder instead. Never waits for the bus.
class LinuxFileReveal final : public FileReveal
{
public:
    using FolderOpener = std::function<void(const QUrl &)>;

    static constexpr std::chrono::milliseconds defaultTimeLimit{5000};

    explicit LinuxFileReveal(QDBusConnection bus = QDBusConnection::sessionBus(),
                             FolderOpener openFolder = openWithDesktop,
                             std::chrono::milliseconds timeLimit = defaultTimeLimit);

    void reveal(const QString &path) override;

    static void openWithDesktop(const QUrl &url);

private:
    QDBusConnection m_bus;
    FolderOpener m_openFolder;
    std::chrono::milliseconds m_timeLimit;
};
