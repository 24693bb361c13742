/*
 * Reads small text files in layers: read bounds the bytes, value trims them, and integer parses
 * the result, while number parses a field the caller already has.
 */
#include "Platform/KernelFile.h"

#include "Platform/RegularFile.h"

#include <cmath>

std::optional<QByteArray> KernelFile::read(const QString &path, qint64 maxBytes)
{
    // The kernel's files are regular files; a FIFO or a device in an injected root is not.
    return RegularFile::readStart(path, maxBytes);
}

std::optional<QByteArray> KernelFile::value(const QString &path)
{
    // An empty file gives present but empty text, not nullopt.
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
    // The whole text must be one decimal number: "42\n" is trimmed and gives 42, "42 kB" gives
    // nothing.
    const qint64 number = text->toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return number;
}

std::optional<double> KernelFile::number(const QByteArray &field)
{
    bool ok = false;
    const double figure = field.toDouble(&ok);
    if (!ok || !std::isfinite(figure))
        return std::nullopt;
    return figure;
}
