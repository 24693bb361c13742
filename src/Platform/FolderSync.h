#pragma once

#include <QString>

// Makes the entries of a folder (a rename into it) survive a power loss.
class FolderSync final
{
public:
    static void sync(const QString &folder);
};
