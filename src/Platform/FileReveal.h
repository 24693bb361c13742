#pragma once

#include <QString>

// Shows one existing file or folder selected in the desktop's file manager.
class FileReveal
{
public:
    virtual ~FileReveal() = default;
    virtual void reveal(const QString &path) = 0;
};
