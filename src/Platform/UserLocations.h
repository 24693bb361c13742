#pragma once

#include <QDir>
#include <QLatin1StringView>
#include <QString>

// The user's base folders for data and settings, and where the cloud drive lives. A
// relative value of the variable that names a base folder is ignored and the default
// taken, so that no file of ours depends on the working directory the program was
// started in.
class UserLocations final
{
public:
    // $XDG_DATA_HOME, by default ~/.local/share; never empty.
    static QString dataHome();
    // $XDG_CONFIG_HOME, by default ~/.config.
    static QString configHome();

    // The iCloud Drive root below a home folder, and the folder of every app's cloud
    // container, which holds it.
    static constexpr QLatin1StringView cloudDriveBelowHome{"/Library/Mobile Documents/com~apple~CloudDocs"};
    static constexpr QLatin1StringView cloudContainersBelowHome{"/Library/Mobile Documents/"};
    static QString cloudDriveRoot(const QString &homePath = QDir::homePath());
};
