#include "Platform/KernelFile.h"

#include "Platform/RegularFile.h"

std::optional<QByteArray> KernelFile::read(const QString &path, qint64 maxBytes)
{
    // The kernel's files are regular files; a FIFO or a device in an injected root is not.
    return RegularFile::readStart(path, maxBytes);
}

std::optional<QByteArray> KernelFile::value(const QString &path)
{
    auto text = read(path, 4096);
    if (text)
        *text = text->trimmed();
    return text;
}

std::optional<qint64> KernelFile::integer(const QString &path)
{
    const auto text = value(path);
    if (!text)
        return std::nullopt;
    bool ok = false;
    const qint64 number = text->toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return number;
}
