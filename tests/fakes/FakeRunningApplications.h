#pragma once

// Running applications of the test's own: only the file manager runs, as many times as
// the test says. Records the questions and whether one came off the GUI thread.

#include "Platform/RunningApplications.h"

#include <QCoreApplication>
#include <QThread>

#include <atomic>

class FakeRunningApplications final : public RunningApplications
{
public:
    int finders = 0;
    mutable std::atomic<bool> askedOffGuiThread{false};
    mutable std::atomic<int> questions{0};

    int runningCount(const QString &bundleIdentifier) const override
    {
        if (QThread::currentThread() != QCoreApplication::instance()->thread())
            askedOffGuiThread = true;
        ++questions;
        return bundleIdentifier == QLatin1StringView("com.apple.finder") ? finders : 0;
    }
};
