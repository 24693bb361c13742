#pragma once

#include "Platform/CloudFileSystem.h"

// Cloud state from "user.cloud.*" extended attributes, read without following symbolic
// links. A walk reads directories with a pool of threads (a shared queue of directories)
// and still visits the items in the order a single thread would.
class LinuxCloudFileSystem final : public CloudFileSystem
{
public:
    // threadCount: threads reading directories during a walk; 0 means min(8, usable cores).
    explicit LinuxCloudFileSystem(int threadCount = 0);

    static int defaultThreadCount();
    int threadCount() const { return m_threadCount; }

    bool exists(const QString &path) const override;
    std::optional<CloudItemValues> readValues(const QString &path) const override;
    void walk(const QString &folderPath, const Visitor &visit) const override;

private:
    int m_threadCount;
};
