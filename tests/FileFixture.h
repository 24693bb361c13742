#pragma once

// Temporary folders under SYNCWARDEN_TEST_TMP and the small file reads and writes the tests share.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace FileFixture {

// Where the tests make their folders; the system's temporary folder when run outside CTest.
inline QString tempRoot()
{
    const QString root = qEnvironmentVariable("SYNCWARDEN_TEST_TMP", QDir::tempPath());
    QDir().mkpath(root);
    return root;
}

// A fresh folder "<prefix>-XXXXXX" under tempRoot(), removed with the object.
inline std::unique_ptr<QTemporaryDir> temporaryDir(const QString &prefix)
{
    return std::make_unique<QTemporaryDir>(tempRoot() + u'/' + prefix + QStringLiteral("-XXXXXX"));
}

// Empty when the file cannot be read.
inline QByteArray readBytes(const QString &path)
{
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
    const QFileInfo info(path);
    return info.dir().entryList({info.fileName() + QStringLiteral(".damaged-*")},
                                QDir::AllEntries | QDir::Hidden, QDir::Name);
}

} // namespace FileFixture
