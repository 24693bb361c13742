#pragma once

// A command runner of the test's own: tools answer from a table, processes run by name.
// It records every call and how many ran at once; safe to call from any thread.

#include "Platform/CommandRunner.h"

#include <QList>
#include <QMap>
#include <QMutex>
#include <QStringList>
#include <QThread>

#include <atomic>
#include <chrono>

class FakeCommandRunner final : public CommandRunner
{
public:
    struct Call
    {
        QString path;
        QStringList args;
        QThread *thread = nullptr;
    };

    // Keyed by the whole invocation ("path arg1 arg2"), by the tool and its first argument,
    // or by the tool alone; the longest key that matches answers. Nothing else answers.
    // Set before the first call.
    QMap<QString, QString> answers;
    QStringList running;
    // How long each call takes, so that calls that overlap are seen to.
    std::chrono::milliseconds callTime{0};

    std::atomic<int> count{0};
    std::atomic<int> busy{0};
    std::atomic<int> mostBusy{0};

    std::optional<QString> runCommand(const QString &path, const QStringList &args) override
    {
        const Busy guard(*this);
        {
            QMutexLocker lock(&m_mutex);
            m_calls.append({path, args, QThread::currentThread()});
        }
        ++count;
        const QStringList keys{(QStringList{path} + args).join(u' '), path + u' ' + args.value(0), path};
        for (const QString &key : keys) {
            if (answers.contains(key))
                return answers.value(key);
        }
        return std::nullopt;
    }
    bool isProcessRunning(const QString &name) override
    {
        const Busy guard(*this);
        return running.contains(name);
    }
    QList<Call> calls() const
    {
        QMutexLocker lock(&m_mutex);
        return m_calls;
    }

private:
    struct Busy
    {
        explicit Busy(FakeCommandRunner &runner) : m_runner(runner)
        {
            const int now = ++m_runner.busy;
            int most = m_runner.mostBusy.load();
            while (most < now && !m_runner.mostBusy.compare_exchange_weak(most, now)) {
            }
            if (m_runner.callTime.count() > 0)
                QThread::msleep(static_cast<unsigned long>(m_runner.callTime.count()));
        }
        ~Busy() { --m_runner.busy; }
        FakeCommandRunner &m_runner;
    };

    mutable QMutex m_mutex;
    QList<Call> m_calls;
};
