#pragma once

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

// Runs one system tool and hands back its text. Shared by the diagnostics and the
// status sampler; safe to call from any thread, one call blocks until it ends.
class CommandRunner
{
public:
    virtual ~CommandRunner() = default;

    // The merged standard output and error of the executable at the absolute path,
    // run without a shell. Present only when the tool started, ended in time with
    // status 0, and printed valid UTF-8; empty text when it printed nothing.
    virtual std::optional<QString> runCommand(const QString &path, const QStringList &args) = 0;

    // True when at least one process is named exactly name.
    virtual bool isProcessRunning(const QString &name) = 0;
};

// The runner of this machine.
std::shared_ptr<CommandRunner> systemCommandRunner();
