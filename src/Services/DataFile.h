#pragma once

#include "Models/Clock.h"

#include <QJsonArray>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

// One data file of a store: read whole at start, rewritten whole and atomically after
// every change, failures swallowed; after construction a store's file is used only on the
// DataFileWriter's thread. A file that was there but could not be read or decoded is
// damaged: before the first save replaces it, it is moved aside as
// "<name>.damaged-<UTC time>", and such copies are never deleted. A save killed between
// naming its temporary file and renaming it leaves "<name>.XXXXXX"; the stores remove
// such files at start.
class DataFile final
{
public:
    explicit DataFile(QString path, Clock clock = systemNow);

    // The folder "com.tarnfield.Syncwarden" in the user's application-data folder.
    static QString dataFolder();
    static QString defaultPath(const QString &fileName);

    const QString &path() const { return m_path; }

    // Larger files count as damaged.
    static constexpr qint64 maximumFileSize = 64 * 1024 * 1024;

    // The file's JSON array; nothing when the file is missing or damaged. Saves given
    // before are written first.
    std::optional<QJsonArray> readArray();
    // For a store whose records failed to decode from what readArray gave.
    void markDamaged() { m_damaged = true; }
    bool isDamaged() const { return m_damaged; }

    // Creates the folder, keeps a damaged file aside, then writes atomically.
    bool write(const QJsonArray &array);

    // The stores' save: encode (given a copy of the records as they are now) and write()
    // run on the DataFileWriter, after every earlier save; a save of the same file still
    // waiting there is dropped for this one. Failures are swallowed: the next change
    // writes the whole list again.
    static void save(const std::shared_ptr<DataFile> &file, std::function<QJsonArray()> encode);
    // removeLeftovers() on the writer, where no save of ours is running.
    static void removeLeftoversLater(const QString &path);

    // Whole-file atomic write of any bytes, folder created first, folder synced after;
    // a write cut short (a full disk, a size limit) fails and leaves the old file whole.
    // On failure errorText, when given, receives the system's description.
    static bool writeAtomically(const QString &path, const QByteArray &data, QString *errorText = nullptr);

    // Whether name is what a save of the file target leaves beside it while it runs (and
    // after a kill): target + "." + six letters or digits.
    static bool isTemporaryName(QStringView name, QStringView target);
    // Removes the files a killed save of path left beside it, and nothing else.
    static void removeLeftovers(const QString &path);

private:
    bool keepDamagedCopy();

    QString m_path;
    Clock m_clock;
    bool m_damaged = false;
};
