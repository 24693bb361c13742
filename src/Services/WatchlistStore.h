#pragma once

#include "Models/Clock.h"
#include "Models/Domain.h"
#include "Services/DataFile.h"

#include <QDir>
#include <QList>
#include <QObject>
#include <QUrl>
#include <QUuid>

#include <memory>
#include <optional>

// The watchlist and its file "watchlist.json": loaded once at construction (seeded
// with the iCloud Drive root when it comes up empty), rewritten whole after every
// change. Lives on the GUI thread; the file is
// encoded and written on the DataFileWriter.
class WatchlistStore final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(WatchlistStore)
    Q_PROPERTY(QList<WatchFolder> folders READ folders NOTIFY foldersChanged)

public:
    explicit WatchlistStore(std::optional<QString> filePath = std::nullopt,
                            QString homePath = QDir::homePath(), QObject *parent = nullptr,
                            Clock clock = systemNow);

    // In file order as loaded; sorted by name after every addition.
    const QList<WatchFolder> &folders() const { return m_folders; }

    // Adds the folder unless its path is already listed, then sorts and saves.
    void addFolder(const QUrl &url);
    // Removes every folder with this id and saves, also when none matched.
    void removeFolder(const QUuid &id);

signals:
    void foldersChanged();

private:
    static QString defaultStoragePath();
    // The name a folder at this path gets when it is added.
    static QString folderName(const QString &path);
    void bootstrapDefaultFolderIfNeeded();
    std::optional<WatchFolder> defaultFolder() const;
    void save();

    QList<WatchFolder> m_folders;
    std::shared_ptr<DataFile> m_file;
    QString m_homePath;
};
