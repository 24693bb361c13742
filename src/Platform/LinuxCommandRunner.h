#pragma once

#include "Platform/ProcessCommandRunner.h"

#include <QByteArray>

#include <chrono>
#include <functional>

// The addresses a host name resolves to, as text; empty when it does not resolve.
using HostResolver = std::function<QStringList(const QString &host)>;
QStringList resolveHostAddresses(const QString &host);

// Where the in-process tool answers read the machine.
struct LinuxToolSources
{
    QString procRoot = QStringLiteral("/proc");
    HostResolver resolveHost = resolveHostAddresses;
    // 0 asks the system.
    qint64 pageSize = 0;
    std::chrono::milliseconds cpuSampleInterval{250};
};

// Answers the invocations of tools that Linux lacks (route, scutil, dscacheutil,
// sysctl vm.swapusage, top, vm_stat) in-process, in the tool's own text form, from
// /proc and the resolver; every other command runs as a real child process.
class LinuxCommandRunner final : public CommandRunner
{
public:
    explicit LinuxCommandRunner(LinuxToolSources sources = {},
                                std::chrono::milliseconds timeLimit = ProcessCommandRunner::defaultTimeLimit);

    std::optional<QString> runCommand(const QString &path, const QStringList &args) override;
    bool isProcessRunning(const QString &name) override;

    // The "CPU usage:" line from two readings of /proc/stat, the earlier first.
    static std::optional<QString> cpuUsageLine(const QByteArray &before, const QByteArray &after);

private:
    std::optional<QString> defaultRoute() const;
    QString reachability(const QString &host) const;
    QString hostAddresses(const QString &host) const;
    std::optional<QString> swapUsage() const;
    std::optional<QString> topSample() const;
    std::optional<QString> virtualMemoryStatistics() const;

    LinuxToolSources m_sources;
    ProcessCommandRunner m_processes;
};
