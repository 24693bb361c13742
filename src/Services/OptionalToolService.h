#pragma once

#include "Platform/ToolLocations.h"

#include <QFuture>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class ToolInstallRun;

// The optional command-line tools: a fixed catalogue, whether each can be run, the
// package manager that installs them, and its install runs. The checks run off the
// calling thread; an install is a child process that belongs to the application, so it
// outlives whoever started it.
class OptionalToolService final
{
public:
    struct OptionalTool
    {
        QString name;    // display name and formula
        QString command; // the executable looked for; the entry's identity
        QString installCommand;
        QString purpose;
        QString unlocks;

        bool operator==(const OptionalTool &) const = default;
    };

    // What one check found.
    struct Presence
    {
        QHash<QString, bool> installedByCommand;
        std::optional<QString> packageManager;

        bool operator==(const Presence &) const = default;
    };

    explicit OptionalToolService(ToolLocations locations = ToolLocations::system());

    static const QList<OptionalTool> &catalogue();
    // Whether command can be run: itself when it holds a "/", else in the user's PATH
    // folders and then the fixed ones. Safe on any thread; reads the disk.
    static bool checkInstalled(const QString &command, const ToolLocations &locations);
    // The first candidate that is an executable file. Safe on any thread; reads the disk.
    static std::optional<QString> packageManagerPath(const ToolLocations &locations);

    // The given commands (every catalogue tool when none are given) and the package
    // manager, checked on the thread pool.
    QFuture<Presence> check(QStringList commands = {}) const;
    // Starts the package manager installing the tool's formula; see ToolInstallRun.
    ToolInstallRun *install(const OptionalTool &tool, const QString &packageManager) const;

private:
    ToolLocations m_locations;
};
