#pragma once

// A file system that answers from lists, for what a real tree cannot show on demand: the
// paths that exist and the items below each folder. No disk, no attributes.

#include "Platform/CloudFileSystem.h"

#include <QList>
#include <QMap>
#include <QStringList>
#include <QThread>

#include <atomic>

class ListedFileSystem final : public CloudFileSystem
{
public:
    struct Item
    {
        QByteArray path;
        // Absent for an item whose values cannot be read.
        std::optional<CloudItemValues> values;
    };

    // Set between walks only.
    QStringList existing;
    QMap<QString, QList<Item>> items;
    // The thread of the last walk.
    mutable std::atomic<QThread *> walkThread{nullptr};

    std::optional<bool> exists(const QString &path, std::stop_token = {}) const override
    {
        return existing.contains(path);
    }
    std::optional<CloudItemValues> readValues(const QString &) const override { return std::nullopt; }
    void walk(const QString &folder, const Visitor &visit) const override
    {
        walkThread = QThread::currentThread();
        for (const Item &item : items.value(folder))
            visit(CloudItem{item.path, item.values ? &*item.values : nullptr});
    }
};
