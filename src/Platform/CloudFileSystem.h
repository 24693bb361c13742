#pragma once

#include "Platform/CloudItemValues.h"

#include <QByteArrayView>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <stop_token>

// One item met by a walk. `values` is null when the item's values could not be read.
// For speed a walk reads only what a scan needs: a directory carries just its type,
// a file that is not a cloud item just its type and isUbiquitousItem.
struct CloudItem
{
    QByteArrayView path; // absolute, in the file system's own bytes; valid during the visit only
    const CloudItemValues *values = nullptr;
};

// The file system as the scan sees it: existence, per-item cloud values and the walk.
class CloudFileSystem
{
public:
    using Visitor = std::function<void(const CloudItem &)>;

    virtual ~CloudFileSystem() = default;

    // Whether anything exists at the path (a symbolic link counts by its target); empty
    // when the layer got no answer in time, or `stop` was requested first.
    virtual std::optional<bool> exists(const QString &path, std::stop_token stop = {}) const = 0;

    // All nine values of one item, without following a symbolic link; absent when unreadable.
    virtual std::optional<CloudItemValues> readValues(const QString &path) const = 0;

    // Every item below the folder, depth first in enumeration order, skipping hidden items
    // and the contents of packages, never following symbolic links. Items are visited on
    // the calling thread. A folder whose contents cannot be read whole (it cannot be opened,
    // or its listing fails or gives no answer in time) is visited without values, the watched
    // folder too, so that a scan never vouches for what it could not see; one that does not
    // exist has no items.
    virtual void walk(const QString &folderPath, const Visitor &visit) const = 0;

    // The same walk, ending early once `stop` is requested. A layer that cannot stop early
    // walks to the end.
    virtual void walk(const QString &folderPath, const Visitor &visit, std::stop_token stop) const
    {
        Q_UNUSED(stop);
        walk(folderPath, visit);
    }

    // The platform's implementation; threadCount 0 picks the default.
    static std::shared_ptr<const CloudFileSystem> create(int threadCount = 0);
};

// One file system for the process while anyone holds it, so that the scan and the
// diagnostics know the same folders that do not answer, and neither waits on them twice.
std::shared_ptr<const CloudFileSystem> systemCloudFileSystem();
