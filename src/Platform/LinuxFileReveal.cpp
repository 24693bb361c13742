/*
 * Shows an item in the desktop's file manager through an asynchronous D-Bus call, with opening its
 * folder as the fallback. reveal() returns once the call is queued; the reply handler later
 * decides whether the fallback is needed.
 */
#include "Platform/LinuxFileReveal.h"

#include <QCoreApplication>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDesktopServices>
#include <QFileInfo>

using namespace Qt::StringLiterals;

LinuxFileReveal::LinuxFileReveal(QDBusConnection bus, FolderOpener openFolder,
                                 std::chrono::milliseconds timeLimit)
    : m_bus(std::move(bus)), m_openFolder(std::move(openFolder)), m_timeLimit(timeLimit)
{
}

void LinuxFileReveal::openWithDesktop(const QUrl &url)
{
    QDesktopServices::openUrl(url);
}

void LinuxFileReveal::reveal(const QString &path)
{
    const QUrl folder = QUrl::fromLocalFile(QFileInfo(path).absolutePath());
    if (!m_bus.isConnected()) {
        m_openFolder(folder);
        return;
    }
    QDBusMessage call =
        QDBusMessage::createMethodCall(u"org.freedesktop.FileManager1"_s, u"/org/freedesktop/FileManager1"_s,
                                       u"org.freedesktop.FileManager1"_s, u"ShowItems"_s);
    // The interface expects URIs, not paths, hence the full encoding: a space in a file name
    // travels as %20.
    call << QStringList{QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded)} << QString();
    // Owned by the application and fed with copies of the folder and the opener, so the reply can
    // still be handled after this object is gone.
    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call, int(m_timeLimit.count())),
                                                QCoreApplication::instance());
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                     [watcher, folder, openFolder = m_openFolder] {
                         // No answer in time is an error too (NoReply).
                         if (watcher->isError())
                             openFolder(folder);
                         // Deferred because the watcher is the sender of the signal being handled.
                         watcher->deleteLater();
                     });
}

std::unique_ptr<FileReveal> systemFileReveal()
{
    return std::make_unique<LinuxFileReveal>();
}
