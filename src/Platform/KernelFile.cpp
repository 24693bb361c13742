#include "Platform/KernelFile.h"

#include <QFile>

std::optional<QByteArray> KernelFile::read(const QString &path, qint64 maxBytes)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.read(maxBytes);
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
