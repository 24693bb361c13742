#pragma once

#include <QString>
#include <QVariant>

#include <optional>

// The application's settings file, shared by every part that keeps a setting.
class UserDefaults final
{
public:
    static QVariant value(const QString &key);
    static void setValue(const QString &key, const QVariant &value);
    static bool contains(const QString &key);

    // A Boolean as stored: typed while cached in this process, the text
    // "true"/"false" once read back from the file. Anything else is none.
    static std::optional<bool> boolean(const QString &key);
};
