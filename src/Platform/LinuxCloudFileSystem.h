#pragma once

#include "Platform/CloudFileSystem.h"

#include <chrono>

struct ReadWatch;

// Cloud state from "user.cloud.*" extended attributes, read without following symbolic
// links. A walk reads directories with a pool of threads (a shared queue of directories)
// and still visits the items in the order a single thread would.
//
// A walk never waits on a read for longer than `readTimeout`: an item whose type or
// attributes, or a folder whose listing, give no answer by then is visited without values
// and the walk goes on with the rest. The thread stuck in that read is left behind; until
// its read answers, later walks visit that item without values at once. exists() and
// readValues() are bound alike: a path with no answer in time gives nothing.
class LinuxCloudFileSystem final : public CloudFileSystem
{
public:
    // Called on a reading thread with an item's path before its reads, and with a folder's
    // path before its listing; a hook that blocks acts as a read that does not answer.
    using ReadHook = std::function<void(QByteArrayView path)>;

    // threadCount: threads reading directories during a walk; 0 means min(8, usable cores).
    explicit LinuxCloudFileSystem(int threadCount = 0,
                                  std::chrono::milliseconds readTimeout = std::chrono::seconds(30),
                                  ReadHook beforeRead = {});

    static int defaultThreadCount();
    int threadCount() const { return m_threadCount; }

    std::optional<bool> exists(const QString &path, std::stop_token stop = {}) const override;
    std::optional<CloudItemValues> readValues(const QString &path) const override;
    void walk(const QString &folderPath, const Visitor &visit) const override;
    void walk(const QString &folderPath, const Visitor &visit, std::stop_token stop) const override;

private:
    int m_threadCount;
    // Shared with reading threads that outlive the walk that started them.
    std::shared_ptr<ReadWatch> m_watch;
};
