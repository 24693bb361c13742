#include "Platform/ProcessCommandRunner.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QProcess>
#include <QStringDecoder>

ProcessCommandRunner::ProcessCommandRunner(std::chrono::milliseconds timeLimit, QString pgrepPath,
                                           qsizetype outputLimit)
    : m_timeLimit(timeLimit), m_pgrepPath(std::move(pgrepPath)), m_outputLimit(outputLimit)
{
}

namespace {

// Waits for the child to end, draining its output so a full pipe never blocks it.
// False when the deadline passed or the output grew past the limit; the child is
// then killed and reaped.
bool drainUntilFinished(QProcess &process, QDeadlineTimer deadline, qsizetype outputLimit, QByteArray *output)
{
    while (process.state() != QProcess::NotRunning) {
        if (deadline.hasExpired())
            break;
        const int remaining = int(qMax<qint64>(1, deadline.remainingTime()));
        if (output) {
            if (!process.waitForReadyRead(remaining))
                process.waitForFinished(int(qMax<qint64>(1, deadline.remainingTime())));
            output->append(process.readAll());
            if (output->size() > outputLimit)
                break;
        } else {
            process.waitForFinished(remaining);
        }
    }
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished(-1);
        return false;
    }
    if (output) {
        output->append(process.readAll());
        if (output->size() > outputLimit)
            return false;
    }
    return true;
}

// QProcess looks a bare name up in PATH; the file meant is the one at the path, so a
// relative path stays relative to the working folder.
QString executableAt(const QString &path)
{
    return path.isEmpty() || QDir::isAbsolutePath(path) ? path : QDir::current().absoluteFilePath(path);
}

bool endedWithSuccess(const QProcess &process)
{
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

} // namespace

std::optional<QString> ProcessCommandRunner::runCommand(const QString &path, const QStringList &args)
{
    const QDeadlineTimer deadline(m_timeLimit);
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.setProgram(executableAt(path));
    process.setArguments(args);
    process.start(QIODevice::ReadWrite);
    if (!process.waitForStarted(int(qMax<qint64>(1, deadline.remainingTime()))))
        return std::nullopt;
    process.closeWriteChannel();

    QByteArray output;
    if (!drainUntilFinished(process, deadline, m_outputLimit, &output) || !endedWithSuccess(process))
        return std::nullopt;

    QStringDecoder decoder(QStringDecoder::Utf8,
                           QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    QString text = decoder.decode(output);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

bool ProcessCommandRunner::isProcessRunning(const QString &name)
{
    const QDeadlineTimer deadline(m_timeLimit);
    QProcess process;
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    process.setProgram(executableAt(m_pgrepPath));
    process.setArguments({QStringLiteral("-x"), name});
    process.start(QIODevice::WriteOnly);
    if (!process.waitForStarted(int(qMax<qint64>(1, deadline.remainingTime()))))
        return false;
    process.closeWriteChannel();
    return drainUntilFinished(process, deadline, m_outputLimit, nullptr) && endedWithSuccess(process);
}
