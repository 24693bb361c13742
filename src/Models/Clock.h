#pragma once

#include <QDateTime>

#include <functional>

// The source of "now" for anything that stamps or compares times; tests pass a fixed one.
using Clock = std::function<QDateTime()>;

inline QDateTime systemNow()
{
    return QDateTime::currentDateTimeUtc();
}
