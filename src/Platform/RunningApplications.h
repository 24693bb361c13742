#pragma once

#include <QString>

#include <memory>

// The applications of the user session. Asked on the GUI thread only; answers at once.
class RunningApplications
{
public:
    virtual ~RunningApplications() = default;
    // How many running applications carry the bundle identifier.
    virtual int runningCount(const QString &bundleIdentifier) const = 0;
};

std::shared_ptr<RunningApplications> systemRunningApplications();
