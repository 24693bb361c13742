#pragma once

#include <QString>

// The user's base folders for data and settings. A relative value of the variable that
// names one is ignored and the default taken, so that no file of ours depends on the
// working directory the program was started in.
class UserLocations final
{
public:
    // $XDG_DATA_HOME, by default ~/.local/share.
    static QString dataHome();
    // $XDG_CONFIG_HOME, by default ~/.config.
    static QString configHome();
};
