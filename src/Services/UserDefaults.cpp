#include "Services/UserDefaults.h"

#include "Platform/UserLocations.h"

#include <QSettings>

using namespace Qt::StringLiterals;

static QSettings settings()
{
    // QSettings fixes its folder at first use and takes a relative XDG_CONFIG_HOME as it
    // stands; naming the folder every time keeps the file where the user's settings belong.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, UserLocations::configHome());
    return QSettings(u"tarnfield"_s, u"Syncwarden"_s);
}

QVariant UserDefaults::value(const QString &key)
{
    return settings().value(key);
}

void UserDefaults::setValue(const QString &key, const QVariant &value)
{
    settings().setValue(key, value);
}

bool UserDefaults::contains(const QString &key)
{
    return settings().contains(key);
}

std::optional<bool> UserDefaults::boolean(const QString &key)
{
    const QVariant stored = value(key);
    if (stored.typeId() == QMetaType::Bool)
        return stored.toBool();
    if (stored.typeId() == QMetaType::QString) {
        const QString text = stored.toString();
        if (text == "true"_L1)
            return true;
        if (text == "false"_L1)
            return false;
    }
    return std::nullopt;
}
