/*
 * Keeps the list of watched folders in memory and mirrors it to a JSON file. Construction loads
 * the file and, if the list is then empty, seeds it with the cloud drive folder when that exists.
 * Later additions and removals change m_folders first, then announce the change, then hand the
 * list to save().
 */
#include "Services/WatchlistStore.h"

#include "Models/JsonCodec.h"
#include "Platform/UserLocations.h"

#include <QCollator>
#include <QFileInfo>
#include <QLocale>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

const QString cloudDriveName = u"iCloud Drive"_s;

// A URL's path as the folder is listed: no trailing slash, except for the root itself.
QString urlPath(const QUrl &url)
{
    QString path = url.isLocalFile() ? url.toLocalFile() : url.path(QUrl::FullyDecoded);
    // "/a/b/" becomes "/a/b", so addFolder() sees both spellings as one folder; the size check
    // keeps "/" from becoming empty.
    while (path.size() > 1 && path.endsWith(u'/'))
        path.chop(1);
    return path;
}

} // namespace

WatchlistStore::WatchlistStore(std::optional<QString> filePath, QString homePath, QObject *parent,
                               Clock clock)
    : QObject(parent), m_file(std::make_shared<DataFile>(
                           filePath ? std::move(*filePath) : defaultStoragePath(), std::move(clock))),
      m_homePath(std::move(homePath))
{
    DataFile::removeLeftoversLater(m_file->path());
    // Loaded as written: the file's order stands until the next addition.
    if (const auto array = m_file->readArray()) {
        // Records that fail to decode leave the list empty, so the seeding below applies to a
        // damaged file too.
        if (auto decoded = decodeRecordList<WatchFolder>(*array))
            m_folders = std::move(*decoded);
        else
            m_file->markDamaged();
    }
    bootstrapDefaultFolderIfNeeded();
}

QString WatchlistStore::defaultStoragePath()
{
    return DataFile::defaultPath(u"watchlist.json"_s);
}

QString WatchlistStore::folderName(const QString &path)
{
    // Everything in iCloud Drive, or in any app's cloud container, is shown as iCloud Drive.
    if (path.contains(UserLocations::cloudDriveBelowHome) ||
        path.contains(UserLocations::cloudContainersBelowHome))
        return cloudDriveName;
    // The section after the last slash of "/" is empty, so without this test the root would be
    // named "Folder".
    if (path == u"/"_s)
        return path;
    const QString last = path.section(u'/', -1);
    return last.isEmpty() ? u"Folder"_s : last;
}

void WatchlistStore::addFolder(const QUrl &url)
{
    const QString path = urlPath(url);
    // Paths are compared exactly, so spellings that differ in case count as different folders.
    const bool listed = std::any_of(m_folders.cbegin(), m_folders.cend(),
                                    [&](const WatchFolder &folder) { return folder.path == path; });
    if (listed)
        return;

    QList<WatchFolder> folders = m_folders;
    folders.append(WatchFolder{QUuid::createUuid(), folderName(path), path});
    QCollator collator{QLocale()};
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // Folders with equal names, such as several shown as iCloud Drive, keep their order, with the
    // new one last.
    std::stable_sort(folders.begin(), folders.end(), [&](const WatchFolder &a, const WatchFolder &b) {
        return collator.compare(a.name, b.name) < 0;
    });
    m_folders = std::move(folders);
    emit foldersChanged();
    save();
}

void WatchlistStore::removeFolder(const QUuid &id)
{
    // Removing the last folder saves an empty list, which the next construction seeds again.
    if (m_folders.removeIf([&](const WatchFolder &folder) { return folder.id == id; }) > 0)
        emit foldersChanged();
    save();
}

void WatchlistStore::bootstrapDefaultFolderIfNeeded()
{
    if (!m_folders.isEmpty())
        return;
    const auto folder = defaultFolder();
    if (!folder)
        return;
    m_folders = {*folder};
    emit foldersChanged();
    save();
}

std::optional<WatchFolder> WatchlistStore::defaultFolder() const
{
    const QString path = UserLocations::cloudDriveRoot(m_homePath);
    if (!QFileInfo::exists(path))
        return std::nullopt;
    return WatchFolder{QUuid::createUuid(), cloudDriveName, path};
}

void WatchlistStore::save()
{
    // The lambda holds its own copy of the list, so changes made to m_folders afterwards don't
    // reach this write.
    DataFile::save(m_file, [folders = m_folders] { return encodeRecordList(folders); });
}
