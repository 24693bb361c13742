/*
 * Flushes a directory through a short-lived descriptor; callers learn of no failure.
 */
#include "Platform/FolderSync.h"

#include <QFile>

#include <fcntl.h>
#include <unistd.h>

void FolderSync::sync(const QString &folder)
{
    // O_DIRECTORY makes opening a plain file fail.
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}
