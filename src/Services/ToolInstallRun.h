#pragma once

#include <QObject>
#include <QString>

class QProcess;

// One run of the package manager installing one formula: the program by absolute path with
// the arguments "install" and the formula, no shell. Its output is read and dropped while
// it runs, so a chatty child never stalls on a full pipe. The run belongs to the
// application, not to the page that started it, and deletes itself once the child has
// ended: a page that goes away meanwhile leaves the install running to its end.
class ToolInstallRun final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ToolInstallRun)

public:
    // Starts at once; finished() follows, also when the program cannot be started.
    static ToolInstallRun *start(const QString &packageManager, const QString &formula);

signals:
    // True exactly when the child ran and ended with exit status 0.
    void finished(bool succeeded);

private:
    explicit ToolInstallRun(QObject *parent);
    void end(bool succeeded);

    QProcess *m_process;
    bool m_ended = false;
};
