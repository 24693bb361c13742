#pragma once

#include "Platform/CommandRunner.h"

#include <chrono>

// Runs every command as a real child process. A child that has not ended within
// the time limit, or that prints more than the output limit, is killed and gives
// no value, so one hung tool cannot stall its caller for ever.
class ProcessCommandRunner final : public CommandRunner
{
public:
    static constexpr std::chrono::milliseconds defaultTimeLimit{30000};
    static constexpr qsizetype defaultOutputLimit = 64 * 1024 * 1024;

    explicit ProcessCommandRunner(std::chrono::milliseconds timeLimit = defaultTimeLimit,
                                  QString pgrepPath = QStringLiteral("/usr/bin/pgrep"),
                                  qsizetype outputLimit = defaultOutputLimit);

    std::optional<QString> runCommand(const QString &path, const QStringList &args) override;
    bool isProcessRunning(const QString &name) override;

private:
    std::chrono::milliseconds m_timeLimit;
    QString m_pgrepPath;
    qsizetype m_outputLimit;
};
