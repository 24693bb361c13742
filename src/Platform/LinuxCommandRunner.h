#pragma once

#include "Platform/ProcessCommandRunner.h"

#include <QByteArray>

#include <chrono>
#include <functional>
#include <mutex>
#include <thread>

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
    // Waits the interval between the two CPU samples.
    std::function<void(std::chrono::milliseconds)> waitBetweenSamples =
        [](std::chrono::milliseconds interval) { std::this_thread::sleep_for(interval); };
    // Dates the samples, to tell whether the last pair is recent enough to give again.
    std::function<std::chrono::steady_clock::time_point()> monotonicNow = std::chrono::steady_clock::now;
};

// Answers the invocations of tools that Linux lacks (route, scutil, dscacheutil,
// sysctl vm.swapusage, top, vm_stat) in-process, in the tool's own text form, from
// /proc and the resolver; every other command runs as a real child process.
// Safe to share between threads: an invocation of top within sharedSampleWindow of the
// end of the one that took the last pair of CPU samples gives that pair's line again, and
// one that comes while a pair is being taken waits for that pair.
class LinuxCommandRunner final : public CommandRunner
{
public:
    static constexpr std::chrono::seconds sharedSampleWindow{2};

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
    std::optional<QString> topSample();
    std::optional<QString> sharedCpuUsageLine();
    std::optional<QString> virtualMemoryStatistics() const;

    struct CpuSample
    {
        QString line;
        std::chrono::steady_clock::time_point end;
    };

    LinuxToolSources m_sources;
    ProcessCommandRunner m_processes;
    // Held while a pair of CPU samples is taken, and guards the last one.
    std::mutex m_cpuSampleMutex;
    std::optional<CpuSample> m_lastCpuSample;
};
