#pragma once

#include "Platform/CloudFileSystem.h"

// Cloud state from "user.cloud.*" extended attributes, read without following symbolic
// links. A walk reads directories with a pool of threads (a shared queue of directories)
// and still visits the items in the order a single thread would.
class LinuxCloudFileSystem final : public CloudFileSystem
{
public:
    // threadCount: threads reading directories during a walk; 0 means min(8, usable cores).
    // useAtCalls: address items by name in their directory where the kernel can (6.13 and
    // later), which is faster than resolving each path; false always uses paths.
    explicit LinuxCloudFileSystem(int threadCount = 0, bool useAtCalls = true);

    static int defaultThreadCount();
    int threadCount() const { return m_threadCount; }
    bool usesAtCalls() const { return m_useAtCalls; }

    bool exists(const QString &path) const override;
    std::optional<CloudItemValues> readValues(const QString &path) const override;
    void walk(const QString &folderPath, const Visitor &visit) const override;

private:
    int m_threadCount;
    bool m_useAtCalls;
};
