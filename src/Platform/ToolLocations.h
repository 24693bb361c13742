#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// Where the optional command-line tools and the package manager that installs them are
// looked for.
struct ToolLocations
{
    // Tried in order; the first that is an executable file is the package manager.
    QStringList packageManagerCandidates;
    // The user's "PATH"; absent when it is not set.
    std::optional<QString> pathVariable;
    // ":"-separated folders searched after the user's own.
    QString fixedSearchFolders;

    bool operator==(const ToolLocations &) const = default;

    // This machine's: the package manager's Linux prefix first, and the process's PATH.
    static ToolLocations system();
};
