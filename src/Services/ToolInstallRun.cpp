/*
 * Runs a package manager's install command as a child process and reports once whether it
 * succeeded. start() wires the child's signals and queues the launch; an exit or a failed launch
 * then leads to end(), which emits finished() and schedules the object's deletion.
 */
#include "Services/ToolInstallRun.h"

#include <QCoreApplication>
#include <QProcess>

using namespace Qt::StringLiterals;

ToolInstallRun::ToolInstallRun(QObject *parent) : QObject(parent), m_process(new QProcess(this)) {}

ToolInstallRun *ToolInstallRun::start(const QString &packageManager, const QString &formula)
{
    auto *run = new ToolInstallRun(QCoreApplication::instance());
    QProcess *process = run->m_process;
    process->setProgram(packageManager);
    process->setArguments({u"install"_s, formula});
    process->setProcessChannelMode(QProcess::MergedChannels);
    // A child that asks a question reads end of file here instead of waiting for an answer.
    process->setStandardInputFile(QProcess::nullDevice());
    connect(process, &QProcess::readyReadStandardOutput, run,
            [process] { process->readAllStandardOutput(); });
    connect(process, &QProcess::finished, run, [run, process](int exitCode, QProcess::ExitStatus status) {
        process->readAllStandardOutput();
        run->end(status == QProcess::NormalExit && exitCode == 0);
    });
    connect(process, &QProcess::errorOccurred, run, [run](QProcess::ProcessError error) {
        // Only a child that never started ends here; a crash also reports finished().
        if (error == QProcess::FailedToStart)
            run->end(false);
    });
    // Reported from the event loop, so the caller can connect to finished() first.
    QMetaObject::invokeMethod(
        run, [process] { process->start(); }, Qt::QueuedConnection);
    return run;
}

void ToolInstallRun::end(bool succeeded)
{
    // deleteLater() leaves the object alive until the event loop runs, so the flag holds
    // finished() to one emission.
    if (m_ended)
        return;
    m_ended = true;
    emit finished(succeeded);
    deleteLater();
}
