#include "Platform/LinuxUserRuntime.h"

#include <QFile>

#include <errno.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A folder this user owns, that is no link and that nobody else may enter.
bool isPrivateFolder(const QByteArray &path)
{
    const int fd = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat status;
    const bool ok = ::fstat(fd, &status) == 0 && S_ISDIR(status.st_mode) && status.st_uid == ::geteuid() &&
                    (status.st_mode & (S_IRWXG | S_IRWXO)) == 0;
    ::close(fd);
    return ok;
}

} // namespace

LinuxUserRuntime::LinuxUserRuntime(std::optional<QByteArray> runtimeDirectory, QString fallbackParent)
    : m_runtimeDirectory(std::move(runtimeDirectory)), m_fallbackParent(std::move(fallbackParent))
{
}

std::optional<QByteArray> LinuxUserRuntime::environmentRuntimeDirectory()
{
    if (!qEnvironmentVariableIsSet("XDG_RUNTIME_DIR"))
        return std::nullopt;
    return qgetenv("XDG_RUNTIME_DIR");
}

QString LinuxUserRuntime::privateFolder() const
{
    // A relative value would depend on the working folder; the XDG rule is to ignore it.
    if (m_runtimeDirectory && m_runtimeDirectory->startsWith('/') && isPrivateFolder(*m_runtimeDirectory))
        return QFile::decodeName(*m_runtimeDirectory);
    if (!m_fallbackParent.startsWith(u'/'))
        return {};
    const QByteArray fallback =
        QFile::encodeName(m_fallbackParent) + "/syncwarden-" + QByteArray::number(::geteuid());
    // Made here, or made earlier by this user; anything else there is refused, never fixed.
    if (::mkdir(fallback.constData(), 0700) != 0 && errno != EEXIST)
        return {};
    return isPrivateFolder(fallback) ? QFile::decodeName(fallback) : QString();
}

bool LinuxUserRuntime::peerIsThisUser(qintptr socketDescriptor) const
{
    struct ucred peer = {};
    socklen_t length = sizeof peer;
    return socketDescriptor >= 0 &&
           ::getsockopt(int(socketDescriptor), SOL_SOCKET, SO_PEERCRED, &peer, &length) == 0 &&
           length == sizeof peer && peer.uid == ::geteuid();
}

std::shared_ptr<const UserRuntime> UserRuntime::create()
{
    return std::make_shared<LinuxUserRuntime>();
}
