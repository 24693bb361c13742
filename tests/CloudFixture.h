#pragma once

// Builds fixture trees with real "user.cloud.*" attributes (in folders made with FileFixture).

#include <QByteArray>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QString>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

#include <errno.h>
#include <fcntl.h>
#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace CloudFixture {

// Attribute name after "user.cloud." mapped to its value.
using Attributes = QMap<QByteArray, QByteArray>;

inline bool setAttribute(const QByteArray &path, const QByteArray &name, const QByteArray &value)
{
    return ::lsetxattr(path.constData(), name.constData(), value.constData(), size_t(value.size()), 0) == 0;
}

inline bool setAttributes(const QByteArray &path, const Attributes &attributes)
{
    for (auto it = attributes.cbegin(); it != attributes.cend(); ++it) {
        if (!setAttribute(path, "user.cloud." + it.key(), it.value()))
            return false;
    }
    return true;
}

inline bool setModified(const QByteArray &path, const QDateTime &when)
{
    const qint64 ms = when.toMSecsSinceEpoch();
    struct timespec times[2];
    times[0].tv_sec = times[1].tv_sec = time_t(ms / 1000);
    times[0].tv_nsec = times[1].tv_nsec = long(ms % 1000) * 1000000;
    return ::utimensat(AT_FDCWD, path.constData(), times, AT_SYMLINK_NOFOLLOW) == 0;
}

// Writes a small file (making its folders), then its attributes and modification time.
inline bool writeFile(const QByteArray &path, const Attributes &attributes = {},
                      const std::optional<QDateTime> &modified = std::nullopt)
{
    const QString name = QFile::decodeName(path);
    QDir().mkpath(QFileInfo(name).path());
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0 || ::write(fd, "x", 1) != 1) {
        if (fd >= 0)
            ::close(fd);
        return false;
    }
    ::close(fd);
    return setAttributes(path, attributes) && (!modified || setModified(path, *modified));
}

inline bool writeFile(const QString &path, const Attributes &attributes = {},
                      const std::optional<QDateTime> &modified = std::nullopt)
{
    return writeFile(QFile::encodeName(path), attributes, modified);
}

// Empty when the file system takes user attributes, else why it refuses them.
inline QString userAttributeProblem(const QString &folder)
{
    const QString probe = folder + QStringLiteral("/xattr-probe");
    if (!writeFile(probe))
        return QStringLiteral("cannot write ") + probe;
    const bool ok = setAttribute(QFile::encodeName(probe), "user.cloud.ubiquitous", "1");
    const int error = errno;
    QFile::remove(probe);
    return ok ? QString()
              : QStringLiteral("user attributes refused: ") + QString::fromLocal8Bit(strerror(error));
}

// Makes the calling thread read as a user without the power to read what a file's mode
// forbids (root reads any file whatever its mode). Threads it starts inherit that.
// False when it cannot.
inline bool dropFileModeOverride()
{
    if (::geteuid() != 0)
        return true;
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2] = {};
    if (::syscall(SYS_capget, &header, data) != 0)
        return false;
    for (int capability : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER}) {
        data[capability / 32].effective &= ~(1u << (capability % 32));
        data[capability / 32].permitted &= ~(1u << (capability % 32));
    }
    return ::syscall(SYS_capset, &header, data) == 0;
}

// A read that does not answer until released, as on a hung network share: a hook for the
// file system's reading threads that holds every call naming one path, after letting the
// first `pass` of them through.
class ReadGate final
{
public:
    explicit ReadGate(QByteArray path, int pass = 0) : m_state(std::make_shared<State>())
    {
        m_state->path = std::move(path);
        m_state->pass = pass;
    }
    ~ReadGate()
    {
        release();
        waitUntilLeft(std::chrono::seconds(30));
    }
    ReadGate(const ReadGate &) = delete;
    ReadGate &operator=(const ReadGate &) = delete;

    std::function<void(QByteArrayView)> hook() const
    {
        return [state = m_state](QByteArrayView path) {
            if (path != QByteArrayView(state->path))
                return;
            std::unique_lock lock(state->mutex);
            if (state->calls++ < state->pass || state->open)
                return;
            ++state->inside;
            state->changed.notify_all();
            state->changed.wait(lock, [&] { return state->open; });
            --state->inside;
            state->changed.notify_all();
        };
    }

    // Whether a call is held within the time.
    bool waitUntilHeld(std::chrono::milliseconds timeout) const
    {
        std::unique_lock lock(m_state->mutex);
        return m_state->changed.wait_for(lock, timeout, [&] { return m_state->inside > 0; });
    }
    bool waitUntilLeft(std::chrono::milliseconds timeout) const
    {
        std::unique_lock lock(m_state->mutex);
        return m_state->changed.wait_for(lock, timeout, [&] { return m_state->inside == 0; });
    }
    // Calls naming the path so far.
    int calls() const
    {
        std::lock_guard lock(m_state->mutex);
        return m_state->calls;
    }
    // Lets the held calls answer, and every later one at once.
    void release()
    {
        std::lock_guard lock(m_state->mutex);
        m_state->open = true;
        m_state->changed.notify_all();
    }

private:
    struct State
    {
        std::mutex mutex;
        std::condition_variable changed;
        QByteArray path;
        int pass = 0;
        int calls = 0;
        int inside = 0;
        bool open = false;
    };
    std::shared_ptr<State> m_state;
};

} // namespace CloudFixture
