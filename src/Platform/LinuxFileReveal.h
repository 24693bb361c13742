#pragma once

#include "Platform/FileReveal.h"

#include <QDBusConnection>
#include <QUrl>

#include <functional>

// Asks the file manager on the session bus to show the item; when that call
// fails, opens the containing folder instead. Never waits for the bus.
class LinuxFileReveal final : public FileReveal
{
public:
    using FolderOpener = std::function<void(const QUrl &)>;

    explicit LinuxFileReveal(QDBusConnection bus = QDBusConnection::sessionBus(),
                             FolderOpener openFolder = openWithDesktop);

    void reveal(const QString &path) override;

    static void openWithDesktop(const QUrl &url);

private:
    QDBusConnection m_bus;
    FolderOpener m_openFolder;
};
