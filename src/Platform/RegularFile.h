#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// Reads files that must be regular files. Opening never blocks (a FIFO standing in the
// file's place cannot hold it), anything but a regular file (a FIFO, a device, a folder)
// is unreadable, and a read is bounded by the bytes actually read, not by the size the
// file reported beforehand (a device, a file of /proc, a file that grows meanwhile).
class RegularFile final
{
public:
    enum class Status
    {
        read,
        missing,
        unreadable,
        tooLarge,
    };

    struct Content
    {
        Status status = Status::missing;
        QByteArray bytes; // the whole file when status is read
    };

    // The whole file when it holds at most maxBytes; tooLarge, with nothing read into
    // memory beyond the bound, when it holds more.
    static Content readWhole(const QString &path, qint64 maxBytes);
    // Its first maxBytes at most; absent when it is missing or unreadable.
    static std::optional<QByteArray> readStart(const QString &path, qint64 maxBytes);
};
