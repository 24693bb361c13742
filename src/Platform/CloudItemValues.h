#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

// The per-item cloud state the scan reads; every value may be absent.
struct CloudItemValues
{
    std::optional<bool> isDirectory;
    std::optional<bool> isUbiquitousItem;
    std::optional<QDateTime> contentModificationDate;
    std::optional<bool> hasUnresolvedConflicts;
    std::optional<QString> uploadingError;
    std::optional<QString> downloadingError;
    std::optional<bool> isUploaded;
    std::optional<bool> isUploading;
    // "current", "downloaded", "notDownloaded" or whatever the platform wrote.
    std::optional<QString> downloadingStatus;

    friend bool operator==(const CloudItemValues &, const CloudItemValues &) = default;
};
