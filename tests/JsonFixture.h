#pragma once

// Copies of a valid record's JSON with one key changed, for the tables of readable and unreadable forms.

#include <QJsonObject>
#include <QJsonValue>
#include <QLatin1StringView>

namespace JsonFixture {

// object with key set to value; QJsonValue::Undefined removes the key.
inline QJsonObject with(QJsonObject object, const char *key, const QJsonValue &value)
{
    if (value.isUndefined())
        object.remove(QLatin1StringView(key));
    else
        object.insert(QLatin1StringView(key), value);
    return object;
}

inline QJsonObject without(QJsonObject object, const char *key)
{
    object.remove(QLatin1StringView(key));
    return object;
}

} // namespace JsonFixture
