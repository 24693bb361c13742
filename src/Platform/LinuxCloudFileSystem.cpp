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
#include <unordered_map>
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

// An item as the attribute calls address it: by a path, which is its name when the
// reading thread's working folder is its directory, and its directory and name.
struct ItemRef
{
    int directoryFd;
    const char *name;
    const char *path;
};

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
    return byPath(item, [&](const char *path) { return ::llistxattr(path, list, size); });
}

ssize_t getRaw(const ItemRef &item, const char *attribute, char *value, size_t size)
{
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

// A file's kind and, for a cloud file, its values.
EntryKind readFile(const ItemRef &item, int directoryFd, CloudItemValues &values)
{
    unsigned present = 0;
    if (!listAttributes(item, present))
        return EntryKind::unreadable;
    if (!(present & attrUbiquitous))
        return EntryKind::unknownFile;
    values = typedValues(false);
    if (!readAttributes(item, attrUbiquitous, values))
        return EntryKind::unreadable;
    if (values.isUbiquitousItem != true)
        return values.isUbiquitousItem ? EntryKind::localFile : EntryKind::unknownFile;
    struct stat status;
    if (::fstatat(directoryFd, item.name, &status, AT_SYMLINK_NOFOLLOW) != 0 ||
        !readAttributes(item, present & ~unsigned(attrUbiquitous), values))
        return EntryKind::unreadable;
    values.contentModificationDate = dateFromTimespec(status.st_mtim);
    return EntryKind::cloudFile;
}

// The path of an item in a folder.
std::string childPath(const std::string &folder, const char *name, size_t length)
{
    std::string path;
    path.reserve(folder.size() + 1 + length);
    if (folder != "/")
        path = folder;
    path.push_back('/');
    path.append(name, length);
    return path;
}

// A folder that is gone, or is no longer a folder, has nothing left to vouch for.
bool isGone(int error)
{
    return error == ENOENT || error == ENOTDIR || error == ELOOP;
}

} // namespace

// What the walks of one file system share with their reading threads, some of which
// outlive the walk that started them.
struct ReadWatch
{
    ReadWatch(std::chrono::milliseconds readTimeout, LinuxCloudFileSystem::ReadHook hook)
        : timeout(std::max(readTimeout, std::chrono::milliseconds(1))), beforeRead(std::move(hook))
    {
    }

    const std::chrono::milliseconds timeout;
    const LinuxCloudFileSystem::ReadHook beforeRead;

    // Paths whose read still has not answered in a thread that a walk left behind.
    std::mutex mutex;
    std::unordered_map<std::string, int> stuck;
    std::atomic<int> stuckCount = 0;

    bool isStuck(const std::string &path)
    {
        if (stuckCount.load(std::memory_order_acquire) == 0)
            return false;
        std::lock_guard lock(mutex);
        return stuck.contains(path);
    }
    // Both under `mutex`: a read left behind on the path, and that read answering at last.
    void markStuck(const std::string &path)
    {
        ++stuck[path];
        ++stuckCount;
    }
    void clearStuck(const std::string &path)
    {
        const auto it = stuck.find(path);
        if (it != stuck.end() && --it->second == 0)
            stuck.erase(it);
        --stuckCount;
    }
};

namespace {

// One read of a single item (not a walk's) on a thread of its own, waited for at most the
// read timeout, or until `stop` is requested. A read with no answer by then is left to its
// thread and gives nothing; one that timed out counts as stuck until it answers, so the
// walks and later reads there give up at once instead of waiting again.
template <typename Result, typename Read>
std::optional<Result> readWithin(const std::shared_ptr<ReadWatch> &watch, const std::string &path, Read read,
                                 std::stop_token stop = {})
{
    if (watch->isStuck(path) || stop.stop_requested())
        return std::nullopt;
    struct Pending
    {
        std::mutex mutex;
        std::condition_variable_any answered;
        std::optional<Result> result;
        bool stuck = false;
    };
    auto pending = std::make_shared<Pending>();
    std::thread([watch, pending, path, read = std::move(read)] {
        if (watch->beforeRead)
            watch->beforeRead(QByteArrayView(path.data(), qsizetype(path.size())));
        Result result = read(path);
        std::lock_guard lock(pending->mutex);
        pending->result = std::move(result);
        pending->answered.notify_all();
        if (!pending->stuck)
            return;
        std::lock_guard watchLock(watch->mutex);
        watch->clearStuck(path);
    }).detach();
    std::unique_lock lock(pending->mutex);
    if (pending->answered.wait_for(lock, stop, watch->timeout, [&] { return pending->result.has_value(); }))
        return std::move(pending->result);
    if (stop.stop_requested())
        return std::nullopt;
    pending->stuck = true;
    std::lock_guard watchLock(watch->mutex);
    watch->markStuck(path);
    return std::nullopt;
}

// An open directory kept for its subdirectories to be opened from; closed by its last user.
class DirectoryHandle final
{
public:
    DirectoryHandle(int fd, std::shared_ptr<std::atomic<int>> count) : m_fd(fd), m_count(std::move(count))
    {
        ++*m_count;
    }
    ~DirectoryHandle()
    {
        ::close(m_fd);
        --*m_count;
    }
    Q_DISABLE_COPY_MOVE(DirectoryHandle)

    int fd() const { return m_fd; }

private:
    int m_fd;
    std::shared_ptr<std::atomic<int>> m_count;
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

    // Its place in the tree: its parent, which outlives it, and its index among the parent's
    // children. Its path is its name below its parent's; the watched folder's name is its
    // whole path. Neither a path nor a list of indices from the root is kept per folder:
    // in a deep tree each would cost its depth.
    const DirectoryTask *parent = nullptr;
    quint32 depth = 0;
    quint32 index = 0;
    std::string name;
    // Where the directory is opened from: the nearest directory above it that was kept
    // open, and the names from there. Null for the watched folder itself.
    std::shared_ptr<const DirectoryHandle> base;
    std::string relative;
    State state = State::queued;
    // Where the listing goes on after an item whose read did not answer.
    off_t resumeOffset = 0;
    bool readingItem = false; // the reading thread waits on the last entry, else on the listing
    bool failed = false;      // its contents could not be read whole

    std::vector<Entry> entries;
    std::string names;
    std::vector<CloudItemValues> cloudValues;
    std::vector<std::unique_ptr<DirectoryTask>> children;
};

std::string pathOf(const DirectoryTask &task)
{
    if (!task.parent)
        return task.name;
    std::string path = pathOf(*task.parent);
    if (path == "/")
        path.clear();
    path.push_back('/');
    path += task.name;
    return path;
}

// The order a single thread would read the tasks in: an ancestor before its descendants,
// and the subtrees of siblings in the order of the siblings.
struct DepthFirstOrder
{
    bool operator()(const DirectoryTask *a, const DirectoryTask *b) const
    {
        const DirectoryTask *x = a;
        const DirectoryTask *y = b;
        while (x->depth > y->depth)
            x = x->parent;
        while (y->depth > x->depth)
            y = y->parent;
        if (x == y)
            return a->depth < b->depth;
        while (x->parent != y->parent) {
            x = x->parent;
            y = y->parent;
        }
        return x->index < y->index;
    }
};

// One thread reading directories for a walk. `phase` is odd while the thread waits on a read;
// a walk that gives up on that read sets it to `abandoned`, and from then on the thread touches
// only this record and the ReadWatch, both of which it shares.
struct Reader
{
    static constexpr quint64 abandoned = ~quint64(0);

    explicit Reader(std::shared_ptr<ReadWatch> readWatch) : watch(std::move(readWatch)) {}

    // The reading thread's own.
    void begin()
    {
        ++own;
        phase.store(own, std::memory_order_release);
    }
    // False when the walk has given up on the read.
    bool end()
    {
        quint64 expected = own;
        if (!phase.compare_exchange_strong(expected, own + 1, std::memory_order_acq_rel))
            return false;
        ++own;
        return true;
    }

    const std::shared_ptr<ReadWatch> watch;
    std::atomic<quint64> phase = 0;
    quint64 own = 0;
    std::string stuckPath; // under ReadWatch::mutex

    // Under the walk's mutex.
    DirectoryTask *task = nullptr;
    bool exited = false;

    // The watching thread's.
    quint64 seenPhase = 0;
    std::chrono::steady_clock::time_point seenSince;
};

class Walk final
{
public:
    Walk(std::string rootPath, int threadCount, std::shared_ptr<ReadWatch> watch, std::stop_token stop,
         const CloudFileSystem::Visitor &visit)
        : m_rootPath(std::move(rootPath)), m_threadCount(std::max(threadCount, 1)),
          m_retainedLimit(retainedDirectoryLimit()), m_watch(std::move(watch)),
          m_slice(
              std::clamp(m_watch->timeout / 4, std::chrono::milliseconds(1), std::chrono::milliseconds(250))),
          m_stop(std::move(stop)), m_visit(visit)
    {
    }

    void run();

private:
    enum class Outcome
    {
        read,
        stopped,
        abandoned
    };

    struct ReaderThread
    {
        std::thread thread;
        std::shared_ptr<Reader> reader;
    };

    static void readerMain(Walk *walk, std::shared_ptr<Reader> reader);
    bool work(Reader &reader);
    Outcome read(Reader &reader, DirectoryTask &task);
    void enqueue(DirectoryTask *task, bool wake);
    void startReader();
    bool await(DirectoryTask &task);
    void watchReaders();
    bool abandon(ReaderThread &thread, quint64 seenPhase, bool remember);
    void finish();

    const std::string m_rootPath;
    const int m_threadCount;
    const int m_retainedLimit;
    const std::shared_ptr<std::atomic<int>> m_retained = std::make_shared<std::atomic<int>>(0);
    const std::shared_ptr<ReadWatch> m_watch;
    const std::chrono::milliseconds m_slice;
    const std::stop_token m_stop;
    const CloudFileSystem::Visitor &m_visit;
    std::atomic<bool> m_stopping = false;

    std::mutex m_mutex;
    std::condition_variable m_workAvailable;
    std::condition_variable m_taskDone;
    std::set<DirectoryTask *, DepthFirstOrder> m_queue;
    const DirectoryTask *m_awaited = nullptr;
    quint64 m_completed = 0;    // tasks read so far
    quint64 m_awaitedSince = 0; // m_completed when the visiting thread began to wait
    bool m_finished = false;
    std::vector<ReaderThread> m_readers; // the visiting thread's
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

// Set on a walk's own threads that have a working folder of their own.
thread_local bool t_ownWorkingFolder = false;

void Walk::readerMain(Walk *walk, std::shared_ptr<Reader> reader)
{
    if (walk->work(*reader))
        return;
    // Left behind by the walk, which may be gone: the read has answered at last, so later
    // walks may read there again.
    ReadWatch &watch = *reader->watch;
    std::lock_guard lock(watch.mutex);
    if (!reader->stuckPath.empty())
        watch.clearStuck(reader->stuckPath);
}

// False when the walk gave up on one of this thread's reads.
bool Walk::work(Reader &reader)
{
    // Items are named relative to a working folder of this thread's own.
    t_ownWorkingFolder = ::unshare(CLONE_FS) == 0;
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_workAvailable.wait(lock, [this] { return m_finished || !m_queue.empty(); });
        if (m_finished)
            break;
        DirectoryTask *task = *m_queue.begin();
        m_queue.erase(m_queue.begin());
        task->state = DirectoryTask::State::running;
        reader.task = task;
        lock.unlock();
        if (read(reader, *task) == Outcome::abandoned)
            return false;
        lock.lock();
        reader.task = nullptr;
        task->state = DirectoryTask::State::done;
        // The visiting thread is woken once some tasks past the one it awaits are read too,
        // so that on a single core the two threads do not take turns at every directory.
        constexpr quint64 wakeBatch = 32;
        ++m_completed;
        if (m_awaited && m_awaited->state == DirectoryTask::State::done &&
            (m_completed - m_awaitedSince >= wakeBatch || m_queue.empty())) {
            // Not under the lock: on a single core the woken thread would run only to wait
            // for it, and take the core twice more.
            lock.unlock();
            m_taskDone.notify_all();
            lock.lock();
        }
    }
    reader.exited = true;
    m_taskDone.notify_all();
    return true;
}

void Walk::startReader()
{
    auto reader = std::make_shared<Reader>(m_watch);
    m_readers.push_back({std::thread(&Walk::readerMain, this, reader), reader});
}

// Gives up on a reader's read, unless it answered meanwhile. Called under the walk's mutex.
bool Walk::abandon(ReaderThread &thread, quint64 seenPhase, bool remember)
{
    Reader &reader = *thread.reader;
    {
        std::lock_guard lock(m_watch->mutex);
        quint64 expected = seenPhase;
        if (!reader.phase.compare_exchange_strong(expected, Reader::abandoned, std::memory_order_acq_rel))
            return false;
        // The thread no longer touches its task.
        if (remember && reader.task) {
            const DirectoryTask &task = *reader.task;
            std::string path = pathOf(task);
            if (task.readingItem) {
                const Entry &entry = task.entries.back();
                path = childPath(path, task.names.data() + entry.nameOffset, entry.nameLength);
            }
            m_watch->markStuck(path);
            reader.stuckPath = std::move(path);
        }
    }
    thread.thread.detach();
    return true;
}

// A read that has not answered for the whole timeout is given up: the item it reads is left
// without values and another thread goes on with the rest of its folder; a listing that
// does not answer leaves its folder without values.
void Walk::watchReaders()
{
    const auto now = std::chrono::steady_clock::now();
    for (size_t i = 0; i < m_readers.size();) {
        Reader &reader = *m_readers[i].reader;
        const quint64 phase = reader.phase.load(std::memory_order_acquire);
        if (!(phase & 1) || phase != reader.seenPhase) {
            reader.seenPhase = phase;
            reader.seenSince = now;
            ++i;
            continue;
        }
        if (now - reader.seenSince < m_watch->timeout || !abandon(m_readers[i], phase, true)) {
            ++i;
            continue;
        }
        if (DirectoryTask *task = reader.task) {
            if (task->readingItem) {
                task->state = DirectoryTask::State::queued;
                m_queue.insert(task);
                m_workAvailable.notify_one();
            } else {
                task->failed = true;
                task->state = DirectoryTask::State::done;
            }
        }
        m_readers.erase(m_readers.begin() + qsizetype(i));
        startReader();
    }
}

// Waits until the task has been read. False once the walk is asked to stop.
bool Walk::await(DirectoryTask &task)
{
    std::unique_lock lock(m_mutex);
    while (task.state != DirectoryTask::State::done) {
        if (m_stop.stop_requested())
            return false;
        m_awaited = &task;
        m_awaitedSince = m_completed;
        m_taskDone.wait_for(lock, m_slice, [&] {
            return task.state == DirectoryTask::State::done || m_stop.stop_requested();
        });
        m_awaited = nullptr;
        if (task.state != DirectoryTask::State::done)
            watchReaders();
    }
    return true;
}

Walk::Outcome Walk::read(Reader &reader, DirectoryTask &task)
{
    // Between begin() and end() nothing of the walk or the task is used, only these copies:
    // a read the walk gives up on goes on after both are gone.
    ReadWatch &watch = *reader.watch;
    const bool isRoot = !task.base;
    const std::shared_ptr<const DirectoryHandle> base = task.base;
    const std::string relative = task.relative;
    const std::string rootPath = isRoot ? task.name : std::string();
    // The folder's path, for the hook and the paths still stuck; made only for them.
    std::string folderPath;
    bool named = watch.beforeRead || watch.stuckCount.load(std::memory_order_relaxed) > 0;
    if (named)
        folderPath = pathOf(task);
    const off_t resumeOffset = task.resumeOffset;
    task.readingItem = false;
    if (m_stopping.load(std::memory_order_relaxed))
        return Outcome::stopped;
    if (named && watch.isStuck(folderPath)) {
        task.failed = true;
        return Outcome::read;
    }

    // The watched folder itself may be a link the user chose; nothing below it is followed.
    // Each directory is opened from one above it, so a deep tree costs what a wide one does.
    reader.begin();
    if (watch.beforeRead)
        watch.beforeRead(QByteArrayView(folderPath.data(), qsizetype(folderPath.size())));
    int fd = isRoot ? openDirectory(rootPath) : openBelow(base->fd(), relative);
    int openError = fd < 0 ? errno : 0;
    if (fd >= 0 && resumeOffset != 0 && ::lseek(fd, resumeOffset, SEEK_SET) < 0) {
        openError = errno;
        ::close(fd);
        fd = -1;
    }
    if (!reader.end()) {
        if (fd >= 0)
            ::close(fd);
        return Outcome::abandoned;
    }
    if (fd < 0) {
        task.failed = !isGone(openError);
        return Outcome::read;
    }
    const bool relativeNames = t_ownWorkingFolder && ::fchdir(fd) == 0;
    // Kept open for the subdirectories while few directories are; otherwise they are
    // opened from this directory's own base.
    std::shared_ptr<const DirectoryHandle> handle;
    bool handleDecided = false;
    const auto release = [&] {
        if (!handle)
            ::close(fd);
    };

    // How the attribute calls name an item: relative to this thread's working folder, else
    // through the descriptor.
    char viaDirectory[64 + NAME_MAX];
    const auto callPath = [&](const char *name) -> const char * {
        if (relativeNames)
            return name;
        std::snprintf(viaDirectory, sizeof viaDirectory, "/proc/self/fd/%d/%s", fd, name);
        return viaDirectory;
    };

    alignas(8) char buffer[32768];
    std::string itemPath;
    for (;;) {
        reader.begin();
        const long size = ::syscall(SYS_getdents64, fd, buffer, sizeof buffer);
        if (!reader.end()) {
            release();
            return Outcome::abandoned;
        }
        if (size < 0)
            task.failed = true;
        if (size <= 0)
            break;
        for (long offset = 0; offset < size;) {
            const auto *dirent = reinterpret_cast<const struct dirent64 *>(buffer + offset);
            offset += dirent->d_reclen;
            const char *name = dirent->d_name;
            if (name[0] == '.') // hidden, and "." and ".."
                continue;
            if (m_stopping.load(std::memory_order_relaxed)) {
                release();
                return Outcome::stopped;
            }
            const size_t nameLength = std::strlen(name);
            Entry entry{quint32(task.names.size()), quint32(nameLength), EntryKind::unreadable, 0};
            task.names.append(name, nameLength);
            task.entries.push_back(entry);
            task.resumeOffset = dirent->d_off;

            if (!named && watch.stuckCount.load(std::memory_order_relaxed) > 0) {
                named = true;
                folderPath = pathOf(task);
            }
            if (named) {
                itemPath = childPath(folderPath, name, nameLength);
                if (watch.isStuck(itemPath))
                    continue;
            }
            task.readingItem = true;
            reader.begin();
            if (watch.beforeRead)
                watch.beforeRead(QByteArrayView(itemPath.data(), qsizetype(itemPath.size())));
            unsigned char type = dirent->d_type;
            if (type == DT_UNKNOWN) {
                struct stat status;
                type = ::fstatat(fd, name, &status, AT_SYMLINK_NOFOLLOW) != 0 ? DT_UNKNOWN
                       : S_ISDIR(status.st_mode)                              ? DT_DIR
                                                                              : DT_REG;
            }
            const ItemRef item{fd, name, callPath(name)};
            bool readable = false;
            CloudItemValues values;
            if (type == DT_DIR)
                readable = directoryAttributesReadable(item);
            else if (type != DT_UNKNOWN)
                entry.kind = readFile(item, fd, values);
            if (!reader.end()) {
                release();
                return Outcome::abandoned;
            }
            task.readingItem = false;

            if (type == DT_DIR) {
                if (isPackageName(name, nameLength)) {
                    entry.kind = readable ? EntryKind::package : EntryKind::unreadable;
                } else {
                    auto child = std::make_unique<DirectoryTask>();
                    child->parent = &task;
                    child->depth = task.depth + 1;
                    child->index = quint32(task.children.size());
                    child->name.assign(name, nameLength);
                    if (!handleDecided) {
                        handleDecided = true;
                        if (isRoot || m_retained->load(std::memory_order_relaxed) < m_retainedLimit)
                            handle = std::make_shared<const DirectoryHandle>(fd, m_retained);
                    }
                    if (handle) {
                        child->base = handle;
                        child->relative.assign(name, nameLength);
                    } else {
                        child->base = base;
                        child->relative = relative;
                        child->relative.push_back('/');
                        child->relative.append(name, nameLength);
                    }
                    entry.kind = readable ? EntryKind::directory : EntryKind::unreadableDirectory;
                    entry.index = quint32(task.children.size());
                    DirectoryTask *queued = child.get();
                    task.children.push_back(std::move(child));
                    // The thread reading this directory takes the next task before it sleeps,
                    // so a chain of single folders wakes no other thread.
                    enqueue(queued, task.children.size() > 1);
                }
            } else if (entry.kind == EntryKind::cloudFile) {
                entry.index = quint32(task.cloudValues.size());
                task.cloudValues.push_back(std::move(values));
            }
            task.entries.back() = entry;
        }
    }
    release();
    task.base.reset();
    task.relative = {};
    return Outcome::read;
}

// Ends the reading threads: those waiting on a read are left to it.
void Walk::finish()
{
    m_stopping = true;
    std::unique_lock lock(m_mutex);
    m_finished = true;
    m_workAvailable.notify_all();
    while (!m_readers.empty()) {
        for (size_t i = 0; i < m_readers.size();) {
            ReaderThread &thread = m_readers[i];
            const quint64 phase = thread.reader->phase.load(std::memory_order_acquire);
            if (thread.reader->exited) {
                lock.unlock();
                thread.thread.join();
                lock.lock();
            } else if (!(phase & 1) || !abandon(thread, phase, false)) {
                ++i;
                continue;
            }
            m_readers.erase(m_readers.begin() + qsizetype(i));
        }
        if (!m_readers.empty())
            m_taskDone.wait_for(lock, std::chrono::milliseconds(1));
    }
}

void Walk::run()
{
    const std::stop_callback wake(m_stop, [this] {
        std::lock_guard lock(m_mutex);
        m_taskDone.notify_all();
    });
    {
        std::lock_guard lock(m_mutex);
        for (int i = 0; i < m_threadCount; ++i)
            startReader();
    }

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
    std::unique_ptr<DirectoryTask> unfinished; // still being read when the walk stopped
    auto root = std::make_unique<DirectoryTask>();
    root->name = m_rootPath;
    enqueue(root.get(), true);
    if (!await(*root)) {
        unfinished = std::move(root);
        finish();
        return;
    }
    if (root->failed)
        m_visit(CloudItem{QByteArrayView(m_rootPath.data(), qsizetype(m_rootPath.size())), nullptr});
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

        std::unique_ptr<DirectoryTask> child;
        if (entry.kind == EntryKind::directory || entry.kind == EntryKind::unreadableDirectory) {
            child = std::move(task.children[entry.index]);
            if (!await(*child)) {
                unfinished = std::move(child);
                break;
            }
        }
        const CloudItemValues *values = nullptr;
        switch (entry.kind) {
        case EntryKind::package:
        case EntryKind::directory:
            values = child && child->failed ? nullptr : &directoryValues;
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

        if (child) {
            path.push_back('/');
            stack.push_back({std::move(child), path.size()}); // invalidates frame and task
        }
    }
    finish();
}

} // namespace

LinuxCloudFileSystem::LinuxCloudFileSystem(int threadCount, std::chrono::milliseconds readTimeout,
                                           ReadHook beforeRead)
    : m_threadCount(threadCount > 0 ? threadCount : defaultThreadCount()),
      m_watch(std::make_shared<ReadWatch>(readTimeout, std::move(beforeRead)))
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

// A path as the walks name it: absolute, without a trailing slash. None when it cannot
// be named so.
static std::optional<std::string> walkedPath(const QString &path)
{
    const auto native = nativePath(path);
    if (!native)
        return std::nullopt;
    std::string named = native->toStdString();
    while (named.size() > 1 && named.back() == '/')
        named.pop_back();
    if (named.front() != '/') {
        // Threads of the walk change their working folder.
        char *current = ::getcwd(nullptr, 0);
        if (!current)
            return std::nullopt;
        named = std::string(current) + '/' + named;
        std::free(current);
    }
    return named;
}

std::optional<bool> LinuxCloudFileSystem::exists(const QString &path, std::stop_token stop) const
{
    const auto named = walkedPath(path);
    if (!named)
        return false;
    return readWithin<bool>(
        m_watch, *named,
        [](const std::string &item) {
            struct stat status;
            return ::stat(item.c_str(), &status) == 0;
        },
        std::move(stop));
}

std::optional<CloudItemValues> LinuxCloudFileSystem::readValues(const QString &path) const
{
    const auto named = walkedPath(path);
    if (!named)
        return std::nullopt;
    return readWithin<std::optional<CloudItemValues>>(
               m_watch, *named,
               [](const std::string &item) -> std::optional<CloudItemValues> {
                   struct stat status;
                   if (::lstat(item.c_str(), &status) != 0)
                       return std::nullopt;
                   CloudItemValues values;
                   values.isDirectory = S_ISDIR(status.st_mode);
                   values.contentModificationDate = dateFromTimespec(status.st_mtim);
                   const ItemRef ref{AT_FDCWD, item.c_str(), item.c_str()};
                   unsigned present = 0;
                   if (!listAttributes(ref, present) || !readAttributes(ref, present, values))
                       return std::nullopt;
                   return values;
               })
        .value_or(std::nullopt);
}

void LinuxCloudFileSystem::walk(const QString &folderPath, const Visitor &visit) const
{
    walk(folderPath, visit, {});
}

void LinuxCloudFileSystem::walk(const QString &folderPath, const Visitor &visit, std::stop_token stop) const
{
    auto root = walkedPath(folderPath);
    if (root)
        Walk(std::move(*root), m_threadCount, m_watch, std::move(stop), visit).run();
}

std::shared_ptr<const CloudFileSystem> CloudFileSystem::create(int threadCount)
{
    return std::make_shared<LinuxCloudFileSystem>(threadCount);
}

std::shared_ptr<const CloudFileSystem> systemCloudFileSystem()
{
    static std::mutex mutex;
    static std::weak_ptr<const CloudFileSystem> shared;
    const std::lock_guard lock(mutex);
    std::shared_ptr<const CloudFileSystem> fileSystem = shared.lock();
    if (!fileSystem) {
        fileSystem = CloudFileSystem::create();
        shared = fileSystem;
    }
    return fileSystem;
}
