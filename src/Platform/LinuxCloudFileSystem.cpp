#include "Platform/LinuxCloudFileSystem.h"

#include <QFile>

#include <algorithm>
#include <atomic>
#include <climits>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace {

// Which of our attributes an item carries, from one listing.
enum Attribute : unsigned
{
    attrUbiquitous = 1u << 0,
    attrUploaded = 1u << 1,
    attrUploading = 1u << 2,
    attrConflicts = 1u << 3,
    attrDownloadingStatus = 1u << 4,
    attrUploadingError = 1u << 5,
    attrDownloadingError = 1u << 6,
};

constexpr char cloudPrefix[] = "user.cloud.";
constexpr size_t cloudPrefixLength = sizeof(cloudPrefix) - 1;

struct AttributeName
{
    const char *suffix;
    Attribute bit;
};

constexpr AttributeName attributeNames[] = {
    {"ubiquitous", attrUbiquitous},
    {"uploaded", attrUploaded},
    {"uploading", attrUploading},
    {"conflicts", attrConflicts},
    {"downloadingStatus", attrDownloadingStatus},
    {"uploadingError", attrUploadingError},
    {"downloadingError", attrDownloadingError},
};

unsigned presentAttributes(const char *list, size_t size)
{
    unsigned present = 0;
    const char *end = list + size;
    while (list < end) {
        const size_t length = strnlen(list, size_t(end - list));
        if (length > cloudPrefixLength && std::memcmp(list, cloudPrefix, cloudPrefixLength) == 0) {
            const char *suffix = list + cloudPrefixLength;
            const size_t suffixLength = length - cloudPrefixLength;
            for (const AttributeName &name : attributeNames) {
                if (std::strlen(name.suffix) == suffixLength &&
                    std::memcmp(suffix, name.suffix, suffixLength) == 0)
                    present |= name.bit;
            }
        }
        list += length + 1;
    }
    return present;
}

bool isMissingAttribute(int error)
{
    return error == ENODATA || error == ENOTSUP;
}

// An item as the attribute calls address it: by name in an open directory when the
// kernel has the *xattrat calls (6.13), which saves resolving the whole path each time.
struct ItemRef
{
    int directoryFd;
    const char *name;
    const char *path;
    bool byName;
};

// Not yet in the C library's headers.
constexpr long sysGetxattrat = 464;
constexpr long sysListxattrat = 465;

struct XattrArgs
{
    quint64 value;
    quint32 size;
    quint32 flags;
};

bool kernelHasAtCalls()
{
    static const bool available =
        ::syscall(sysListxattrat, AT_FDCWD, "/", AT_SYMLINK_NOFOLLOW, nullptr, 0) >= 0;
    return available;
}

// A path too long to resolve in one call still has a short name through its directory.
template <typename Call> ssize_t byPath(const ItemRef &item, Call call)
{
    const ssize_t result = call(item.path);
    if (result >= 0 || errno != ENAMETOOLONG || item.directoryFd == AT_FDCWD)
        return result;
    char viaDirectory[64 + NAME_MAX];
    std::snprintf(viaDirectory, sizeof viaDirectory, "/proc/self/fd/%d/%s", item.directoryFd, item.name);
    return call(viaDirectory);
}

ssize_t listRaw(const ItemRef &item, char *list, size_t size)
{
    if (item.byName)
        return ::syscall(sysListxattrat, item.directoryFd, item.name, AT_SYMLINK_NOFOLLOW, list, size);
    return byPath(item, [&](const char *path) { return ::llistxattr(path, list, size); });
}

ssize_t getRaw(const ItemRef &item, const char *attribute, char *value, size_t size)
{
    if (item.byName) {
        XattrArgs args{quint64(quintptr(value)), quint32(std::min<size_t>(size, 0xFFFFFFFFu)), 0};
        return ::syscall(sysGetxattrat, item.directoryFd, item.name, AT_SYMLINK_NOFOLLOW, attribute, &args,
                         sizeof args);
    }
    return byPath(item, [&](const char *path) { return ::lgetxattr(path, attribute, value, size); });
}

// The attribute names of one item. False when they cannot be read.
bool listAttributes(const ItemRef &item, unsigned &present)
{
    char buffer[1024];
    ssize_t size = listRaw(item, buffer, sizeof buffer);
    if (size >= 0) {
        present = presentAttributes(buffer, size_t(size));
        return true;
    }
    if (errno == ENOTSUP) {
        present = 0;
        return true;
    }
    // Rare: a long list. Ask for its size; it may grow between the two calls.
    for (int attempt = 0; attempt < 4 && errno == ERANGE; ++attempt) {
        size = listRaw(item, nullptr, 0);
        if (size < 0)
            break;
        std::vector<char> list(size_t(size) + 1);
        size = listRaw(item, list.data(), list.size());
        if (size >= 0) {
            present = presentAttributes(list.data(), size_t(size));
            return true;
        }
    }
    return false;
}

enum class ReadResult
{
    value,
    absent,
    failed
};

ReadResult readAttribute(const ItemRef &item, const char *name, QByteArray &out)
{
    char buffer[256];
    ssize_t size = getRaw(item, name, buffer, sizeof buffer);
    if (size >= 0) {
        out = QByteArray(buffer, size);
        return ReadResult::value;
    }
    for (int attempt = 0; attempt < 4 && errno == ERANGE; ++attempt) {
        size = getRaw(item, name, nullptr, 0);
        if (size < 0)
            break;
        out.resize(size + 1);
        size = getRaw(item, name, out.data(), size_t(out.size()));
        if (size >= 0) {
            out.resize(size);
            return ReadResult::value;
        }
    }
    return isMissingAttribute(errno) ? ReadResult::absent : ReadResult::failed;
}

std::optional<bool> parseBoolean(const QByteArray &text)
{
    if (text == "1")
        return true;
    if (text == "0")
        return false;
    return std::nullopt;
}

QDateTime dateFromTimespec(const struct timespec &time)
{
    return QDateTime::fromMSecsSinceEpoch(qint64(time.tv_sec) * 1000 + time.tv_nsec / 1000000, Qt::UTC);
}

// Reads the attributes named in `wanted` that the item carries. False on a read failure.
bool readAttributes(const ItemRef &item, unsigned wanted, CloudItemValues &values)
{
    QByteArray text;
    const auto readBoolean = [&](Attribute bit, const char *name, std::optional<bool> &target) {
        if (!(wanted & bit))
            return true;
        const ReadResult result = readAttribute(item, name, text);
        if (result == ReadResult::value)
            target = parseBoolean(text);
        return result != ReadResult::failed;
    };
    const auto readText = [&](Attribute bit, const char *name, std::optional<QString> &target) {
        if (!(wanted & bit))
            return true;
        const ReadResult result = readAttribute(item, name, text);
        if (result == ReadResult::value)
            target = QString::fromUtf8(text);
        return result != ReadResult::failed;
    };
    return readBoolean(attrUbiquitous, "user.cloud.ubiquitous", values.isUbiquitousItem) &&
           readBoolean(attrConflicts, "user.cloud.conflicts", values.hasUnresolvedConflicts) &&
           readText(attrUploadingError, "user.cloud.uploadingError", values.uploadingError) &&
           readText(attrDownloadingError, "user.cloud.downloadingError", values.downloadingError) &&
           readBoolean(attrUploaded, "user.cloud.uploaded", values.isUploaded) &&
           readBoolean(attrUploading, "user.cloud.uploading", values.isUploading) &&
           readText(attrDownloadingStatus, "user.cloud.downloadingStatus", values.downloadingStatus);
}

// A directory's values in a walk are just its type, but its attributes must still be
// readable, as for any item.
bool directoryAttributesReadable(const ItemRef &item)
{
    unsigned present = 0;
    if (!listAttributes(item, present))
        return false;
    CloudItemValues ignored;
    return present == 0 || readAttributes(item, present, ignored);
}

constexpr int directoryFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;

// Opens the watched folder by path, following links; one longer than PATH_MAX is opened
// a component at a time.
int openDirectory(const std::string &path)
{
    constexpr int flags = directoryFlags;
    const int fd = ::open(path.c_str(), flags);
    if (fd >= 0 || errno != ENAMETOOLONG)
        return fd;
    int current = ::open(path[0] == '/' ? "/" : ".", flags);
    size_t start = 0;
    while (current >= 0) {
        start = path.find_first_not_of('/', start);
        if (start == std::string::npos)
            return current;
        size_t end = path.find('/', start);
        if (end == std::string::npos)
            end = path.size();
        const std::string component = path.substr(start, end - start);
        const int next = ::openat(current, component.c_str(), flags);
        ::close(current);
        current = next;
        start = end;
    }
    return -1;
}

constexpr int belowFlags = directoryFlags | O_NOFOLLOW;

// Opens names joined by "/" (shorter than PATH_MAX) below an open directory, following
// no link on the way.
int openWithoutLinks(int baseFd, const std::string &relative)
{
    if (relative.find('/') == std::string::npos)
        return ::openat(baseFd, relative.c_str(), belowFlags);
    struct open_how how = {};
    how.flags = belowFlags;
    how.resolve = RESOLVE_NO_SYMLINKS;
    const int fd = int(::syscall(SYS_openat2, baseFd, relative.c_str(), &how, sizeof how));
    if (fd >= 0 || (errno != ENOSYS && errno != EPERM && errno != E2BIG))
        return fd;
    // Kernels before 5.6: a name at a time.
    int current = baseFd;
    size_t start = 0;
    while (current >= 0 && start < relative.size()) {
        const size_t end = std::min(relative.find('/', start), relative.size());
        const int next = ::openat(current, relative.substr(start, end - start).c_str(), belowFlags);
        if (current != baseFd)
            ::close(current);
        current = next;
        start = end + 1;
    }
    return current;
}

// Opens a directory below an open one. `relative` is one name, or several when the
// directories between keep no descriptor; then as many as one call takes at a time.
int openBelow(int baseFd, const std::string &relative)
{
    if (relative.size() < PATH_MAX)
        return openWithoutLinks(baseFd, relative);
    int current = baseFd;
    size_t start = 0;
    while (current >= 0 && start < relative.size()) {
        size_t end = relative.size();
        if (end - start >= PATH_MAX) {
            end = relative.rfind('/', start + PATH_MAX - 1);
            if (end == std::string::npos || end <= start)
                end = std::min(relative.find('/', start), relative.size());
        }
        const int next = openWithoutLinks(current, relative.substr(start, end - start));
        if (current != baseFd)
            ::close(current);
        current = next;
        start = end + 1;
    }
    return current;
}

// How many directories a walk keeps open for their subdirectories to be opened from.
int retainedDirectoryLimit()
{
    struct rlimit limit;
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return 128;
    return int(std::clamp<rlim_t>(limit.rlim_cur / 8, 8, 128));
}

// Packages are directories shown as one document; their contents are not walked.
bool isPackageName(const char *name, size_t length)
{
    static constexpr const char *extensions[] = {
        "app", "bundle", "framework",     "plugin",       "kext",   "pages",     "numbers",
        "key", "rtfd",   "photoslibrary", "musiclibrary", "logicx", "xcodeproj", "playground",
    };
    const char *dot = static_cast<const char *>(memrchr(name, '.', length));
    if (!dot)
        return false;
    const char *extension = dot + 1;
    const size_t extensionLength = size_t(name + length - extension);
    if (extensionLength == 0 || extensionLength > 13)
        return false;
    for (const char *candidate : extensions) {
        if (std::strlen(candidate) == extensionLength &&
            strncasecmp(extension, candidate, extensionLength) == 0)
            return true;
    }
    return false;
}

CloudItemValues typedValues(bool isDirectory, std::optional<bool> isUbiquitousItem = std::nullopt)
{
    CloudItemValues values;
    values.isDirectory = isDirectory;
    values.isUbiquitousItem = isUbiquitousItem;
    return values;
}

const CloudItemValues directoryValues = typedValues(true);
const CloudItemValues unknownFileValues = typedValues(false);
const CloudItemValues localFileValues = typedValues(false, false);

enum class EntryKind : quint8
{
    package,
    directory,
    unknownFile,
    localFile,
    cloudFile,
    unreadable,
    unreadableDirectory // visited without values; its contents are still walked
};

struct Entry
{
    quint32 nameOffset;
    quint32 nameLength;
    EntryKind kind;
    quint32 index; // child task of a directory, or values of a cloud file
};

// An open directory kept for its subdirectories to be opened from; closed by its last user.
class DirectoryHandle final
{
public:
    DirectoryHandle(int fd, std::atomic<int> &count) : m_fd(fd), m_count(count) { ++m_count; }
    ~DirectoryHandle()
    {
        ::close(m_fd);
        --m_count;
    }
    Q_DISABLE_COPY_MOVE(DirectoryHandle)

    int fd() const { return m_fd; }

private:
    int m_fd;
    std::atomic<int> &m_count;
};

// One directory of a walk: read whole by one thread, visited later in order.
struct DirectoryTask
{
    enum class State
    {
        queued,
        running,
        done
    };

    std::vector<quint32> key; // position in the depth-first order: child indices from the root
    // Where the directory is opened from: the nearest directory above it that was kept
    // open, and the names from there. Null for the watched folder itself.
    std::shared_ptr<const DirectoryHandle> base;
    std::string relative;
    State state = State::queued;

    std::vector<Entry> entries;
    std::string names;
    std::vector<CloudItemValues> cloudValues;
    std::vector<std::unique_ptr<DirectoryTask>> children;
};

struct DepthFirstOrder
{
    bool operator()(const DirectoryTask *a, const DirectoryTask *b) const
    {
        return std::lexicographical_compare(a->key.begin(), a->key.end(), b->key.begin(), b->key.end());
    }
};

class Walk final
{
public:
    Walk(std::string rootPath, int threadCount, bool byName, const CloudFileSystem::Visitor &visit)
        : m_rootPath(std::move(rootPath)),
          // Without the *xattrat calls, items are named relative to a thread's own working
          // folder, which only threads of the walk may move; so then the caller only waits.
          m_helperCount(byName ? threadCount - 1 : std::max(threadCount, 1)), m_callerReads(byName),
          m_byName(byName), m_retainedLimit(retainedDirectoryLimit()), m_visit(visit)
    {
    }

    void run();

private:
    void read(DirectoryTask &task);
    void readFile(int directoryFd, const char *name, const char *path, DirectoryTask &task, Entry &entry);
    void enqueue(DirectoryTask *task, bool wake);
    void complete(DirectoryTask &task);
    void work();
    void await(DirectoryTask &task);

    std::string m_rootPath;
    int m_helperCount;
    bool m_callerReads;
    bool m_byName;
    int m_retainedLimit;
    std::atomic<int> m_retained = 0;
    const CloudFileSystem::Visitor &m_visit;

    std::mutex m_mutex;
    std::condition_variable m_workAvailable;
    std::condition_variable m_taskDone;
    std::set<DirectoryTask *, DepthFirstOrder> m_queue;
    const DirectoryTask *m_awaited = nullptr;
    bool m_finished = false;
};

void Walk::enqueue(DirectoryTask *task, bool wake)
{
    {
        std::lock_guard lock(m_mutex);
        m_queue.insert(task);
    }
    if (wake)
        m_workAvailable.notify_one();
}

void Walk::complete(DirectoryTask &task)
{
    bool wake = false;
    {
        std::lock_guard lock(m_mutex);
        task.state = DirectoryTask::State::done;
        wake = m_awaited == &task;
    }
    if (wake)
        m_taskDone.notify_one();
}

// Set on a walk's own threads that have a working folder of their own.
thread_local bool t_ownWorkingFolder = false;

void Walk::work()
{
    t_ownWorkingFolder = !m_byName && ::unshare(CLONE_FS) == 0;
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_workAvailable.wait(lock, [this] { return m_finished || !m_queue.empty(); });
        if (m_finished)
            return;
        DirectoryTask *task = *m_queue.begin();
        m_queue.erase(m_queue.begin());
        task->state = DirectoryTask::State::running;
        lock.unlock();
        read(*task);
        complete(*task);
        lock.lock();
    }
}

// Makes sure the task has been read: by this thread when nobody has started it yet.
void Walk::await(DirectoryTask &task)
{
    if (m_helperCount == 0) {
        read(task);
        task.state = DirectoryTask::State::done;
        return;
    }
    std::unique_lock lock(m_mutex);
    if (task.state == DirectoryTask::State::queued && m_callerReads) {
        m_queue.erase(&task);
        task.state = DirectoryTask::State::running;
        lock.unlock();
        read(task);
        lock.lock();
        task.state = DirectoryTask::State::done;
        return;
    }
    m_awaited = &task;
    m_taskDone.wait(lock, [&task] { return task.state == DirectoryTask::State::done; });
    m_awaited = nullptr;
}

void Walk::readFile(int directoryFd, const char *name, const char *path, DirectoryTask &task, Entry &entry)
{
    const ItemRef item{directoryFd, name, path, m_byName};
    unsigned present = 0;
    if (!listAttributes(item, present)) {
        entry.kind = EntryKind::unreadable;
        return;
    }
    if (!(present & attrUbiquitous)) {
        entry.kind = EntryKind::unknownFile;
        return;
    }
    CloudItemValues values = typedValues(false);
    if (!readAttributes(item, attrUbiquitous, values)) {
        entry.kind = EntryKind::unreadable;
        return;
    }
    if (values.isUbiquitousItem != true) {
        entry.kind = values.isUbiquitousItem ? EntryKind::localFile : EntryKind::unknownFile;
        return;
    }
    struct stat status;
    if (::fstatat(directoryFd, name, &status, AT_SYMLINK_NOFOLLOW) != 0 ||
        !readAttributes(item, present & ~unsigned(attrUbiquitous), values)) {
        entry.kind = EntryKind::unreadable;
        return;
    }
    values.contentModificationDate = dateFromTimespec(status.st_mtim);
    entry.kind = EntryKind::cloudFile;
    entry.index = quint32(task.cloudValues.size());
    task.cloudValues.push_back(std::move(values));
}

void Walk::read(DirectoryTask &task)
{
    const bool isRoot = !task.base;
    // The watched folder itself may be a link the user chose; nothing below it is followed.
    // Each directory is opened from one above it, so a deep tree costs what a wide one does.
    const int fd = isRoot ? openDirectory(m_rootPath) : openBelow(task.base->fd(), task.relative);
    // The key has done its work once the task has left the queue; the children copy it below.
    std::vector<quint32> key = std::move(task.key);
    task.key = {};
    if (fd < 0) {
        task.base.reset();
        return;
    }
    const bool relative = t_ownWorkingFolder && ::fchdir(fd) == 0;
    // Kept open for the subdirectories while few directories are; otherwise they are
    // opened from this directory's own base.
    std::shared_ptr<const DirectoryHandle> handle;
    bool handleDecided = false;

    // How the attribute calls name an item when they cannot take it by name in the
    // directory: relative to this thread's working folder, else through the descriptor.
    char viaDirectory[64 + NAME_MAX];
    const auto itemPath = [&](const char *name) -> const char * {
        if (m_byName || relative)
            return name;
        std::snprintf(viaDirectory, sizeof viaDirectory, "/proc/self/fd/%d/%s", fd, name);
        return viaDirectory;
    };

    alignas(8) char buffer[32768];
    for (;;) {
        const long size = ::syscall(SYS_getdents64, fd, buffer, sizeof buffer);
        if (size <= 0)
            break;
        for (long offset = 0; offset < size;) {
            const auto *dirent = reinterpret_cast<const struct dirent64 *>(buffer + offset);
            offset += dirent->d_reclen;
            const char *name = dirent->d_name;
            if (name[0] == '.') // hidden, and "." and ".."
                continue;
            const size_t nameLength = std::strlen(name);
            Entry entry{quint32(task.names.size()), quint32(nameLength), EntryKind::unreadable, 0};
            task.names.append(name, nameLength);

            unsigned char type = dirent->d_type;
            if (type == DT_UNKNOWN) {
                struct stat status;
                if (::fstatat(fd, name, &status, AT_SYMLINK_NOFOLLOW) != 0) {
                    task.entries.push_back(entry);
                    continue;
                }
                type = S_ISDIR(status.st_mode) ? DT_DIR : DT_REG;
            }
            if (type == DT_DIR) {
                const bool readable =
                    directoryAttributesReadable(ItemRef{fd, name, itemPath(name), m_byName});
                if (isPackageName(name, nameLength)) {
                    entry.kind = readable ? EntryKind::package : EntryKind::unreadable;
                } else {
                    auto child = std::make_unique<DirectoryTask>();
                    child->key = key;
                    child->key.push_back(quint32(task.children.size()));
                    if (!handleDecided) {
                        handleDecided = true;
                        if (isRoot || m_retained.load(std::memory_order_relaxed) < m_retainedLimit)
                            handle = std::make_shared<const DirectoryHandle>(fd, m_retained);
                    }
                    if (handle) {
                        child->base = handle;
                        child->relative.assign(name, nameLength);
                    } else {
                        child->base = task.base;
                        child->relative = task.relative;
                        child->relative.push_back('/');
                        child->relative.append(name, nameLength);
                    }
                    entry.kind = readable ? EntryKind::directory : EntryKind::unreadableDirectory;
                    entry.index = quint32(task.children.size());
                    DirectoryTask *queued = child.get();
                    task.children.push_back(std::move(child));
                    // The thread reading this directory goes on with one subdirectory itself
                    // (a helper takes the next task before it sleeps, the caller reads what
                    // it awaits), so a chain of single folders wakes no other thread.
                    if (m_helperCount > 0)
                        enqueue(queued, task.children.size() > 1);
                }
            } else {
                readFile(fd, name, itemPath(name), task, entry);
            }
            task.entries.push_back(entry);
        }
    }
    if (!handle)
        ::close(fd);
    task.base.reset();
    task.relative = {};
}

void Walk::run()
{
    std::vector<std::thread> helpers;
    for (int i = 0; i < m_helperCount; ++i)
        helpers.emplace_back(&Walk::work, this);

    // The path being visited grows and shrinks with the stack: each frame's directory
    // path and "/" are its first prefixLength bytes, so a deep folder's path is not copied
    // again for each item.
    struct Frame
    {
        std::unique_ptr<DirectoryTask> task;
        size_t prefixLength;
        size_t next = 0;
    };
    std::vector<Frame> stack;
    auto root = std::make_unique<DirectoryTask>();
    if (m_helperCount > 0 && !m_callerReads)
        enqueue(root.get(), true);
    await(*root);
    std::string path = (m_rootPath == "/" ? std::string() : m_rootPath) + '/';
    stack.push_back({std::move(root), path.size()});

    while (!stack.empty()) {
        Frame &frame = stack.back();
        DirectoryTask &task = *frame.task;
        if (frame.next == task.entries.size()) {
            stack.pop_back();
            continue;
        }
        const Entry &entry = task.entries[frame.next++];
        path.resize(frame.prefixLength);
        path.append(task.names, entry.nameOffset, entry.nameLength);

        const CloudItemValues *values = nullptr;
        switch (entry.kind) {
        case EntryKind::package:
        case EntryKind::directory:
            values = &directoryValues;
            break;
        case EntryKind::unknownFile:
            values = &unknownFileValues;
            break;
        case EntryKind::localFile:
            values = &localFileValues;
            break;
        case EntryKind::cloudFile:
            values = &task.cloudValues[entry.index];
            break;
        case EntryKind::unreadable:
        case EntryKind::unreadableDirectory:
            break;
        }
        m_visit(CloudItem{QByteArrayView(path.data(), qsizetype(path.size())), values});

        if (entry.kind == EntryKind::directory || entry.kind == EntryKind::unreadableDirectory) {
            std::unique_ptr<DirectoryTask> child = std::move(task.children[entry.index]);
            await(*child);
            path.push_back('/');
            stack.push_back({std::move(child), path.size()}); // invalidates frame and task
        }
    }

    {
        std::lock_guard lock(m_mutex);
        m_finished = true;
    }
    m_workAvailable.notify_all();
    for (std::thread &helper : helpers)
        helper.join();
}

} // namespace

LinuxCloudFileSystem::LinuxCloudFileSystem(int threadCount, bool useAtCalls)
    : m_threadCount(threadCount > 0 ? threadCount : defaultThreadCount()),
      m_useAtCalls(useAtCalls && kernelHasAtCalls())
{
}

int LinuxCloudFileSystem::defaultThreadCount()
{
    int cores = 0;
    cpu_set_t set;
    if (::sched_getaffinity(0, sizeof set, &set) == 0)
        cores = CPU_COUNT(&set);
    if (cores <= 0)
        cores = int(std::thread::hardware_concurrency());
    return std::clamp(cores, 1, 8);
}

// The native form of a path; none for an empty one or one holding a NUL, which
// the kernel would silently cut short and so name another item.
static std::optional<QByteArray> nativePath(const QString &path)
{
    if (path.isEmpty() || path.contains(QChar(0)))
        return std::nullopt;
    return QFile::encodeName(path);
}

bool LinuxCloudFileSystem::exists(const QString &path) const
{
    const auto native = nativePath(path);
    struct stat status;
    return native && ::stat(native->constData(), &status) == 0;
}

std::optional<CloudItemValues> LinuxCloudFileSystem::readValues(const QString &path) const
{
    const auto nativeOrNone = nativePath(path);
    struct stat status;
    if (!nativeOrNone || ::lstat(nativeOrNone->constData(), &status) != 0)
        return std::nullopt;
    const QByteArray &native = *nativeOrNone;
    CloudItemValues values;
    values.isDirectory = S_ISDIR(status.st_mode);
    values.contentModificationDate = dateFromTimespec(status.st_mtim);
    const ItemRef item{AT_FDCWD, native.constData(), native.constData(), m_useAtCalls};
    unsigned present = 0;
    if (!listAttributes(item, present) || !readAttributes(item, present, values))
        return std::nullopt;
    return values;
}

void LinuxCloudFileSystem::walk(const QString &folderPath, const Visitor &visit) const
{
    const auto native = nativePath(folderPath);
    if (!native)
        return;
    std::string root = native->toStdString();
    while (root.size() > 1 && root.back() == '/')
        root.pop_back();
    if (root.empty())
        return;
    if (root.front() != '/') {
        // Threads of the walk change their working folder.
        char *current = ::getcwd(nullptr, 0);
        if (!current)
            return;
        root = std::string(current) + '/' + root;
        std::free(current);
    }
    Walk(std::move(root), m_threadCount, m_useAtCalls, visit).run();
}

std::shared_ptr<const CloudFileSystem> CloudFileSystem::create(int threadCount)
{
    return std::make_shared<LinuxCloudFileSystem>(threadCount);
}
