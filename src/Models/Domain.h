#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QUuid>

#include <array>
#include <optional>

// The sync model: what is watched, what blocks a safe close, and how one scan is judged.
// Every record is a plain value compared by all its fields, with a JSON form whose keys
// are the field names. fromJson is all or nothing.

enum class HealthState
{
    safe,
    warning,
    danger
};

QString rawValue(HealthState state);
std::optional<HealthState> healthStateFromRawValue(const QString &text);

enum class BlockerReason
{
    unavailableFolder,
    outsideICloud,
    unresolvedConflict,
    uploadError,
    downloadError,
    stalledUpload,
    notUploaded,
    notDownloaded,
};

inline constexpr std::array<BlockerReason, 8> allBlockerReasons{
    BlockerReason::unavailableFolder, BlockerReason::outsideICloud, BlockerReason::unresolvedConflict,
    BlockerReason::uploadError,       BlockerReason::downloadError, BlockerReason::stalledUpload,
    BlockerReason::notUploaded,       BlockerReason::notDownloaded,
};

QString rawValue(BlockerReason reason);
std::optional<BlockerReason> blockerReasonFromRawValue(const QString &text);
// Display title wherever a reason is named.
QString title(BlockerReason reason);
// Cost of one blocker of the reason, and the cap on the reason's summed cost.
qint64 penaltyWeight(BlockerReason reason);
qint64 penaltyCap(BlockerReason reason);
// Decides the "Safe to Close" verdict.
bool isCritical(BlockerReason reason);
// The folder is not covered at all.
bool isCoverageGap(BlockerReason reason);

struct WatchFolder
{
    QUuid id;
    QString name;
    QString path;

    friend bool operator==(const WatchFolder &, const WatchFolder &) = default;
    QJsonObject toJson() const;
    static std::optional<WatchFolder> fromJson(const QJsonValue &value);
};

struct SyncBlocker
{
    QUuid id;
    QString filePath;
    QString folderName;
    BlockerReason reason = BlockerReason::notUploaded;
    QString details;
    std::optional<QDateTime> lastModified;

    friend bool operator==(const SyncBlocker &, const SyncBlocker &) = default;
    QJsonObject toJson() const;
    static std::optional<SyncBlocker> fromJson(const QJsonValue &value);
};

struct FolderHealth
{
    QUuid id;
    WatchFolder folder;
    qint64 scannedFileCount = 0;
    qint64 blockerCount = 0;
    HealthState status = HealthState::warning;
    qint64 score = 0;

    friend bool operator==(const FolderHealth &, const FolderHealth &) = default;
    QJsonObject toJson() const;
    static std::optional<FolderHealth> fromJson(const QJsonValue &value);
};

struct ScanMetrics
{
    qint64 totalFiles = 0;
    qint64 scannedFolders = 0;
    qint64 pendingUploads = 0;
    qint64 unresolvedConflicts = 0;
    qint64 errors = 0;
    qint64 notDownloaded = 0;

    friend bool operator==(const ScanMetrics &, const ScanMetrics &) = default;
    QJsonObject toJson() const;
    static std::optional<ScanMetrics> fromJson(const QJsonValue &value);
};

struct RecommendedAction
{
    QUuid id;
    qint64 rank = 0;
    QString title;
    QString detail;

    friend bool operator==(const RecommendedAction &, const RecommendedAction &) = default;
    QJsonObject toJson() const;
    static std::optional<RecommendedAction> fromJson(const QJsonValue &value);
};

struct SyncHealthReport
{
    HealthState status = HealthState::warning;
    qint64 score = 0;
    qint64 localAvailabilityScore = 0;
    bool safeToClose = false;
    QDateTime generatedAt;
    QList<SyncBlocker> blockers;
    QList<FolderHealth> folderHealth;
    ScanMetrics metrics;
    QList<RecommendedAction> actions;
    QString summary;

    // The report that stands before the first scan; made once per process.
    static const SyncHealthReport &empty();

    friend bool operator==(const SyncHealthReport &, const SyncHealthReport &) = default;
    QJsonObject toJson() const;
    static std::optional<SyncHealthReport> fromJson(const QJsonValue &value);
};

struct ScanSnapshot
{
    QUuid id;
    QDateTime timestamp;
    qint64 score = 0;
    HealthState status = HealthState::warning;
    bool safeToClose = false;
    qint64 blockerCount = 0;
    qint64 pendingUploads = 0;
    std::optional<qint64> localAvailabilityScore;
    std::optional<BlockerReason> topBlockerReason;
    std::optional<QString> topBlockerFilePath;
    std::optional<QString> topBlockerFolderName;

    friend bool operator==(const ScanSnapshot &, const ScanSnapshot &) = default;
    QJsonObject toJson() const;
    static std::optional<ScanSnapshot> fromJson(const QJsonValue &value);
};
