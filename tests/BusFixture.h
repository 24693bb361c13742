#pragma once

// A session bus of our own, with no service folders: nothing installed on the machine starts on it.

#include "FileFixture.h"

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include <signal.h>

class PrivateBus final
{
public:
    PrivateBus() = default;
    ~PrivateBus() { stop(); }
    Q_DISABLE_COPY_MOVE(PrivateBus)

    // Runs dbus-daemon listening in a fresh folder; false when it cannot run.
    bool start()
    {
        m_dir = FileFixture::temporaryDir(QStringLiteral("bus"));
        if (!m_dir->isValid())
            return false;
        QFile config(m_dir->filePath(QStringLiteral("session.conf")));
        if (!config.open(QIODevice::WriteOnly))
            return false;
        config.write(R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:dir=)" +
                     QFile::encodeName(m_dir->path()) +
                     R"(</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)");
        config.close();

        m_daemon.start(QStringLiteral("dbus-daemon"),
                       {QStringLiteral("--nofork"), QStringLiteral("--print-address=1"),
                        QStringLiteral("--config-file=") + config.fileName()});
        if (!m_daemon.waitForStarted() || !QTest::qWaitFor([this] { return m_daemon.canReadLine(); }, 10000))
            return false;
        m_address = QString::fromUtf8(m_daemon.readLine().trimmed());
        return !m_address.isEmpty();
    }

    // A hung bus: the daemon stops reading (SIGSTOP) until resume(); clients still connect
    // and write, but no call is answered.
    bool pause()
    {
        return m_daemon.state() == QProcess::Running && ::kill(pid_t(m_daemon.processId()), SIGSTOP) == 0;
    }
    bool resume()
    {
        return m_daemon.state() == QProcess::Running && ::kill(pid_t(m_daemon.processId()), SIGCONT) == 0;
    }

    void stop()
    {
        if (m_daemon.state() == QProcess::NotRunning)
            return;
        // A stopped daemon only dies of SIGTERM once it runs again.
        resume();
        m_daemon.terminate();
        if (!m_daemon.waitForFinished(5000)) {
            m_daemon.kill();
            m_daemon.waitForFinished();
        }
    }

    // What QDBusConnection::connectToBus takes.
    const QString &address() const { return m_address; }
    // A path inside the bus's own folder.
    QString filePath(const QString &name) const { return m_dir->filePath(name); }

private:
    FileFixture::TemporaryDir m_dir;
    QProcess m_daemon;
    QString m_address;
};
