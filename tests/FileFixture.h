#pragma once

// Temporary folders under SYNCWARDEN_TEST_TMP and the small file reads and writes the tests share.
// The reads see the files as they stand once every save given so far has been written.

#include "Services/DataFileWriter.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <memory>
#include <optional>

#include <signal.h>
#include <sys/resource.h>

namespace FileFixture {

// Where the tests make their folders; the system's temporary folder when run outside CTest.
inline QString tempRoot()
{
    const QString root = qEnvironmentVariable("SYNCWARDEN_TEST_TMP", QDir::tempPath());
    QDir().mkpath(root);
    return root;
}

// A fresh folder "<prefix>-XXXXXX" under tempRoot(), removed with the object.
// The stores write on the DataFileWriter's thread; this waits until it has written
// everything given so far.
inline void waitForWrites()
{
    DataFileWriter::instance().waitForIdle();
}

// A save still waiting would make the folder again once it is gone, so removing one
// waits for the writer first.
struct RemoveAfterWrites
{
    void operator()(QTemporaryDir *dir) const
    {
        waitForWrites();
        delete dir;
    }
};
using TemporaryDir = std::unique_ptr<QTemporaryDir, RemoveAfterWrites>;

inline TemporaryDir temporaryDir(const QString &prefix)
{
    return TemporaryDir(new QTemporaryDir(tempRoot() + u'/' + prefix + QStringLiteral("-XXXXXX")));
}

// Empty when the file cannot be read.
inline QByteArray readBytes(const QString &path)
{
    waitForWrites();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// Replaces the file, making its folders.
inline void writeBytes(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

// An executable file holding exactly the content, its folder made; false when it cannot
// be written.
inline bool writeExecutable(const QString &path, const QByteArray &content)
{
    QFile file(path);
    if (!QDir().mkpath(QFileInfo(path).absolutePath()) || !file.open(QIODevice::WriteOnly) ||
        file.write(content) != content.size())
        return false;
    file.close();
    return file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// A shell script "#!/bin/sh" + body; false when it cannot be written.
inline bool writeScript(const QString &path, const QByteArray &body, bool executable = true)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write("#!/bin/sh\n" + body + '\n');
    file.close();
    QFile::Permissions permissions = QFile::ReadOwner | QFile::WriteOwner;
    if (executable)
        permissions |= QFile::ExeOwner;
    return file.setPermissions(permissions);
}

// The copies a store kept aside of a damaged file, "<name>.damaged-<UTC>", by name.
inline QStringList damagedCopies(const QString &path)
{
    waitForWrites();
    const QFileInfo info(path);
    return info.dir().entryList({info.fileName() + QStringLiteral(".damaged-*")},
                                QDir::AllEntries | QDir::Hidden, QDir::Name);
}

// While it lives, no file of this process can grow past `bytes`: a full disk (0) or a
// cut-short write without root. SIGXFSZ is ignored, so such a write fails with EFBIG
// instead of killing the test. The old limit and signal action come back with its end.
class FileSizeLimit final
{
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        struct sigaction ignore
        {
        };
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        m_active =
            ::getrlimit(RLIMIT_FSIZE, &m_oldLimit) == 0 && ::sigaction(SIGXFSZ, &ignore, &m_oldAction) == 0;
        if (!m_active)
            return;
        rlimit limit = m_oldLimit;
        limit.rlim_cur = std::min(bytes, m_oldLimit.rlim_max);
        m_active = ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &m_oldLimit);
        ::sigaction(SIGXFSZ, &m_oldAction, nullptr);
    }
    FileSizeLimit(const FileSizeLimit &) = delete;
    FileSizeLimit &operator=(const FileSizeLimit &) = delete;

    bool isActive() const { return m_active; }

private:
    rlimit m_oldLimit{};
    struct sigaction m_oldAction
    {
    };
    bool m_active = false;
};

// Sets (or, given nothing, unsets) an environment variable for its lifetime.
class ScopedEnvironment final
{
public:
    ScopedEnvironment(const char *name, const std::optional<QByteArray> &value)
        : m_name(name),
          m_old(qEnvironmentVariableIsSet(name) ? std::optional<QByteArray>(qgetenv(name)) : std::nullopt)
    {
        set(value);
    }
    ~ScopedEnvironment() { set(m_old); }
    ScopedEnvironment(const ScopedEnvironment &) = delete;
    ScopedEnvironment &operator=(const ScopedEnvironment &) = delete;

private:
    void set(const std::optional<QByteArray> &value)
    {
        if (value)
            qputenv(m_name, *value);
        else
            qunsetenv(m_name);
    }

    const char *m_name;
    std::optional<QByteArray> m_old;
};

// The names in a folder, hidden ones included: a save must leave no temporary file behind.
inline QStringList folderEntries(const QString &folder)
{
    waitForWrites();
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

} // namespace FileFixture
