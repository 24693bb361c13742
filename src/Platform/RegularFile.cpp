/*
 * Reads a file's bytes through one descriptor that is opened, checked to be a regular file and
 * then read in chunks. Both public readers go through openRegular, hand the descriptor to a
 * Descriptor that closes it on every return, and let readUpTo enforce the bound. They differ in
 * what a longer file means: one refuses it, the other keeps its start.
 */
#include "Platform/RegularFile.h"

#include <QFile>

#include <algorithm>
#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr qint64 chunkSize = 64 * 1024;

class Descriptor final
{
public:
    explicit Descriptor(int fd) : m_fd(fd) {}
    ~Descriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;
    int get() const { return m_fd; }

private:
    int m_fd;
};

// The descriptor of a regular file, opened for reading, or the status that stands instead.
RegularFile::Status openRegular(const QString &path, int &fd, qint64 &reportedSize)
{
    const QByteArray name = QFile::encodeName(path);
    do {
        // O_NONBLOCK lets the open of a FIFO without a writer return at once, and O_NOCTTY keeps a
        // terminal from becoming the controlling one; fstat then refuses both.
        fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return errno == ENOENT || errno == ENOTDIR ? RegularFile::Status::missing
                                                   : RegularFile::Status::unreadable;
    struct stat status
    {
    };
    // Checks the open descriptor, not the path, so the file judged is the one read even if the
    // path is replaced meanwhile.
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(fd);
        fd = -1;
        return RegularFile::Status::unreadable;
    }
    reportedSize = qint64(status.st_size);
    return RegularFile::Status::read;
}

// Appends until the end of the file or until `limit` bytes are held; false on a read error.
bool readUpTo(int fd, qint64 limit, QByteArray &bytes)
{
    while (bytes.size() < limit) {
        const qsizetype held = bytes.size();
        // With a limit of 100001 and full reads, the first asks for 65536 bytes and the second for
        // 34465.
        const qint64 wanted = std::min(limit - held, chunkSize);
        bytes.resize(held + wanted);
        const ssize_t n = ::read(fd, bytes.data() + held, size_t(wanted));
        // Cuts the buffer back to the bytes really received; after an error or EINTR it is as long
        // as before, so a retry leaves no gap.
        bytes.resize(held + std::max<ssize_t>(n, 0));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (n == 0)
            return true;
    }
    return true;
}

} // namespace

RegularFile::Content RegularFile::readWhole(const QString &path, qint64 maxBytes)
{
    int fd = -1;
    qint64 reportedSize = 0;
    Content content;
    content.status = openRegular(path, fd, reportedSize);
    if (content.status != Status::read)
        return content;
    const Descriptor descriptor(fd);
    // The reported size only refuses early; the bound below is what holds.
    if (reportedSize > maxBytes) {
        content.status = Status::tooLarge;
        return content;
    }
    content.bytes.reserve(qsizetype(reportedSize) + 1);
    // One byte past the bound tells an exact fit from an overflow: with maxBytes 10, a 10-byte
    // file ends at 10, a longer one yields 11 and is refused.
    if (!readUpTo(fd, maxBytes + 1, content.bytes)) {
        content = Content{Status::unreadable, {}};
    } else if (content.bytes.size() > maxBytes) {
        content = Content{Status::tooLarge, {}};
    }
    return content;
}

std::optional<QByteArray> RegularFile::readStart(const QString &path, qint64 maxBytes)
{
    int fd = -1;
    qint64 reportedSize = 0;
    if (openRegular(path, fd, reportedSize) != Status::read)
        return std::nullopt;
    const Descriptor descriptor(fd);
    QByteArray bytes;
    if (!readUpTo(fd, maxBytes, bytes))
        return std::nullopt;
    return bytes;
}
