/*
 * Builds the user's base folders from XDG variables, Qt's standard locations and the home folder.
 */
#include "Platform/UserLocations.h"

#include <QDir>
#include <QStandardPaths>

using namespace Qt::StringLiterals;

namespace {

QString baseFolder(const char *variable, QStandardPaths::StandardLocation location, QStringView fallback)
{
    // Qt takes a relative value as it stands; the base directory rules say to ignore it.
    const QString value = qEnvironmentVariable(variable);
    // With XDG_CONFIG_HOME set to "conf" and home /home/u, this gives /home/u/.config. The
    // fallback must start with a slash, as it is appended directly.
    if (!value.isEmpty() && QDir::isRelativePath(value))
        return QDir::homePath() + fallback;
    return QStandardPaths::writableLocation(location);
}

} // namespace

QString UserLocations::dataHome()
{
    const QString folder = baseFolder("XDG_DATA_HOME", QStandardPaths::GenericDataLocation, u"/.local/share");
    // writableLocation returns an empty string when it cannot determine the folder.
    return folder.isEmpty() ? QDir::homePath() + u"/.local/share"_s : folder;
}

QString UserLocations::configHome()
{
    return baseFolder("XDG_CONFIG_HOME", QStandardPaths::GenericConfigLocation, u"/.config");
}

QString UserLocations::cloudDriveRoot(const QString &homePath)
{
    return homePath + cloudDriveBelowHome;
}
