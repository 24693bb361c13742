#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// Reads the small text files the kernel publishes under /proc and /sys.
class KernelFile final
{
public:
    // At most maxBytes of the file (files there report no size); absent when it cannot be
    // opened or is not a regular file.
    static std::optional<QByteArray> read(const QString &path, qint64 maxBytes = 4 * 1024 * 1024);
    // A one-value attribute: its first 4 KiB without the white space around it.
    static std::optional<QByteArray> value(const QString &path);
    // value() as a whole number; absent when it is not one.
    static std::optional<qint64> integer(const QString &path);
    // One figure of a file's text as a number; absent when it is not one or not finite
    // ("inf", "nan"): a figure that is no number is no figure.
    static std::optional<double> number(const QByteArray &field);
};
