/*
 * Holds the fixed properties of each blocker reason and converts watched folders, blockers,
 * reports and snapshots to and from JSON. Enum values index the tables, so rows and cases must
 * keep the same order, while the stored form uses names. Records write their nested records
 * through those records' own toJson(). Reading goes the other way with a JsonReader: all keys are
 * read first and success is asked once at the end, so a record is returned complete or not at all.
 */
#include "Models/Domain.h"

#include "Models/JsonCodec.h"

using namespace Qt::StringLiterals;

namespace {

struct ReasonTraits
{
    QLatin1StringView rawValue;
    // Must end in a null character, since title() passes no length along with it.
    const char16_t *title;
    // The weight and the cap are handed out by penaltyWeight() and penaltyCap(); in every row the
    // cap is at least as large as the weight.
    qint64 weight;
    qint64 cap;
    // Independent of coverageGap: an unavailable folder is both, a folder outside iCloud is only a
    // gap, and a file not downloaded is neither.
    bool critical;
    bool coverageGap;
};

// Rows stand in the order of BlockerReason, because traits() uses the enum value as the row
// number. The first column is stored in JSON, so changing it would make saved blockers unreadable,
// while a title can change freely. A cloud-only file has weight and cap 0 and so carries no
// penalty.
constexpr ReasonTraits reasonTraits[] = {
    {"unavailableFolder"_L1, u"Folder Unavailable", 24, 40, true, true},
    {"outsideICloud"_L1, u"Outside iCloud", 16, 40, false, true},
    {"unresolvedConflict"_L1, u"Conflict Detected", 30, 60, true, false},
    {"uploadError"_L1, u"Upload Error", 24, 60, true, false},
    {"downloadError"_L1, u"Download Error", 24, 60, true, false},
    {"stalledUpload"_L1, u"Upload Stalled", 16, 40, true, false},
    {"notUploaded"_L1, u"Not Uploaded", 10, 40, true, false},
    {"notDownloaded"_L1, u"Cloud-Only (Not Local)", 0, 0, false, false},
};

// The index is not checked, so the reason must be a named case.
const ReasonTraits &traits(BlockerReason reason)
{
    return reasonTraits[static_cast<int>(reason)];
}

// Indexed by the value of HealthState and searched for the way back, so the order must follow the
// enum.
constexpr QLatin1StringView healthStateNames[] = {"safe"_L1, "warning"_L1, "danger"_L1};

// An unset value leaves its key out instead of writing null. A text that is set but empty is still
// written.
void putOptional(QJsonObject &object, QLatin1StringView key, const std::optional<QString> &value)
{
    if (value)
        object.insert(key, *value);
}

} // namespace

QString rawValue(HealthState state)
{
    return healthStateNames[static_cast<int>(state)];
}

std::optional<HealthState> healthStateFromRawValue(const QString &text)
{
    // The bound equals the number of names above; a new state needs both changed.
    for (int i = 0; i < 3; ++i) {
        if (text == healthStateNames[i])
            return static_cast<HealthState>(i);
    }
    return std::nullopt;
}

QString rawValue(BlockerReason reason)
{
    return traits(reason).rawValue;
}

std::optional<BlockerReason> blockerReasonFromRawValue(const QString &text)
{
    // Walks the list of reasons and not the table, so a new reason must also be in
    // allBlockerReasons or its stored text is not recognised.
    for (BlockerReason reason : allBlockerReasons) {
        if (text == traits(reason).rawValue)
            return reason;
    }
    return std::nullopt;
}

QString title(BlockerReason reason)
{
    return QString::fromUtf16(traits(reason).title);
}

qint64 penaltyWeight(BlockerReason reason)
{
    return traits(reason).weight;
}

qint64 penaltyCap(BlockerReason reason)
{
    return traits(reason).cap;
}

bool isCritical(BlockerReason reason)
{
    return traits(reason).critical;
}

bool isCoverageGap(BlockerReason reason)
{
    return traits(reason).coverageGap;
}

QJsonObject WatchFolder::toJson() const
{
    return {{"id"_L1, JsonCodec::uuidText(id)}, {"name"_L1, name}, {"path"_L1, path}};
}

std::optional<WatchFolder> WatchFolder::fromJson(const QJsonValue &value)
{
    JsonReader r(value);
    // Values in braces are read from left to right and fill the members by position, so their
    // order must match the declaration of WatchFolder.
    WatchFolder folder{r.uuid("id"_L1), r.string("name"_L1), r.string("path"_L1)};
    // The folder may hold unusable values until this check, so it must not be returned earlier.
    if (!r.ok())
        return std::nullopt;
    return folder;
}

QJsonObject SyncBlocker::toJson() const
{
    QJsonObject object{
        {"id"_L1, JsonCodec::uuidText(id)}, {"filePath"_L1, filePath}, {"folderName"_L1, folderName},
        {"reason"_L1, rawValue(reason)},    {"details"_L1, details},
    };
    // A blocker without a known date has no such key, which is why fromJson() reads it as
    // optional.
    if (lastModified)
        object.insert("lastModified"_L1, JsonCodec::dateText(*lastModified));
    return object;
}

std::optional<SyncBlocker> SyncBlocker::fromJson(const QJsonValue &value)
{
    JsonReader r(value);
    SyncBlocker blocker;
    blocker.id = r.uuid("id"_L1);
    blocker.filePath = r.string("filePath"_L1);
    blocker.folderName = r.string("folderName"_L1);
    blocker.reason = r.enumeration("reason"_L1, blockerReasonFromRawValue);
    blocker.details = r.string("details"_L1);
    blocker.lastModified = r.optionalDate("lastModified"_L1);
    if (!r.ok())
        return std::nullopt;
    return blocker;
}

QJsonObject FolderHealth::toJson() const
{
    return {
        {"id"_L1, JsonCodec::uuidText(id)},        {"folder"_L1, folder.toJson()},
        {"scannedFileCount"_L1, scannedFileCount}, {"blockerCount"_L1, blockerCount},
        {"status"_L1, rawValue(status)},           {"score"_L1, score},
    };
}

std::optional<FolderHealth> FolderHealth::fromJson(const QJsonValue &value)
{
    JsonReader r(value);
    FolderHealth health;
    health.id = r.uuid("id"_L1);
    const auto folder = WatchFolder::fromJson(r.object("folder"_L1));
    // The nested folder is parsed by a reader of its own, whose failure this one does not see. It
    // has to be passed on by hand.
    if (!folder)
        r.fail();
    health.scannedFileCount = r.integer("scannedFileCount"_L1);
    health.blockerCount = r.integer("blockerCount"_L1);
    health.status = r.enumeration("status"_L1, healthStateFromRawValue);
    health.score = r.integer("score"_L1);
    if (!r.ok())
        return std::nullopt;
    // The optional can be read only here: an empty one has called fail(), and the check above has
    // already returned.
    health.folder = *folder;
    return health;
}

QJsonObject ScanMetrics::toJson() const
{
    return {
        {"totalFiles"_L1, totalFiles},
        {"scannedFolders"_L1, scannedFolders},
        {"pendingUploads"_L1, pendingUploads},
        {"unresolvedConflicts"_L1, unresolvedConflicts},
        {"errors"_L1, errors},
        {"notDownloaded"_L1, notDownloaded},
    };
}

std::optional<ScanMetrics> ScanMetrics::fromJson(const QJsonValue &value)
{
    JsonReader r(value);
    ScanMetrics metrics;
    metrics.totalFiles = r.integer("totalFiles"_L1);
    metrics.scannedFolders = r.integer("scannedFolders"_L1);
    metrics.pendingUploads = r.integer("pendingUploads"_L1);
    metrics.unresolvedConflicts = r.integer("unresolvedConflicts"_L1);
    metrics.errors = r.integer("errors"_L1);
    metrics.notDownloaded = r.integer("notDownloaded"_L1);
    // All six counts are required; one that cannot be read is not replaced by zero but rejects the
    // metrics.
    if (!r.ok())
        return std::nullopt;
    return metrics;
}

QJsonObject RecommendedAction::toJson() const
{
    return {
        {"id"_L1, JsonCodec::uuidText(id)},
        {"rank"_L1, rank},
        {"title"_L1, title},
        {"detail"_L1, detail},
    };
}

std::optional<RecommendedAction> RecommendedAction::fromJson(const QJsonValue &value)
{
    JsonReader r(value);
    // Filled by position as well: id, rank, title, detail.
    RecommendedAction action{r.uuid("id"_L1), r.integer("rank"_L1), r.string("title"_L1),
                             r.string("detail"_L1)};
    if (!r.ok())
        return std::nullopt;
    return action;
}

const SyncHealthReport &SyncHealthReport::empty()
{
    // Built at the first call and kept until the program ends, so the reference stays valid and
    // generatedAt is the time of that first call, not of later ones. Before any scan nothing is
    // known to be uploaded, so the state is a warning and closing is not called safe. The values
    // follow the order of the members.
    static const SyncHealthReport report{
        HealthState::warning,
        0,
        0,
        false,
        QDateTime::currentDateTimeUtc(),
        {},
        {},
        {},
        {},
        u"Add a critical folder and run your first scan."_s,
    };
    return report;
}

QJsonObject SyncHealthReport::toJson() const
{
    return {
        {"status"_L1, rawValue(status)},
        {"score"_L1, score},
        {"localAvailabilityScore"_L1, localAvailabilityScore},
        {"safeToClose"_L1, safeToClose},
        {"generatedAt"_L1, JsonCodec::dateText(generatedAt)},
        {"blockers"_L1, encodeRecordList(blockers)},
        {"folderHealth"_L1, encodeRecordList(folderHealth)},
        {"metrics"_L1, metrics.toJson()},
        {"actions"_L1, encodeRecordList(actions)},
        {"summary"_L1, summary},
    };
}

std::optional<SyncHealthReport> SyncHealthReport::fromJson(const QJsonValue &value)
{
    JsonReader r(value);
    SyncHealthReport report;
    report.status = r.enumeration("status"_L1, healthStateFromRawValue);
    report.score = r.integer("score"_L1);
    report.localAvailabilityScore = r.integer("localAvailabilityScore"_L1);
    report.safeToClose = r.boolean("safeToClose"_L1);
    report.generatedAt = r.date("generatedAt"_L1);
    report.blockers = r.list<SyncBlocker>("blockers"_L1);
    report.folderHealth = r.list<FolderHealth>("folderHealth"_L1);
    const auto metrics = ScanMetrics::fromJson(r.object("metrics"_L1));
    // As with the folder in FolderHealth, the failure is passed on, so the metrics are read from
    // the optional below only when they exist.
    if (!metrics)
        r.fail();
    report.actions = r.list<RecommendedAction>("actions"_L1);
    report.summary = r.string("summary"_L1);
    if (!r.ok())
        return std::nullopt;
    report.metrics = *metrics;
    return report;
}

QJsonObject ScanSnapshot::toJson() const
{
    QJsonObject object{
        {"id"_L1, JsonCodec::uuidText(id)},
        {"timestamp"_L1, JsonCodec::dateText(timestamp)},
        {"score"_L1, score},
        {"status"_L1, rawValue(status)},
        {"safeToClose"_L1, safeToClose},
        {"blockerCount"_L1, blockerCount},
        {"pendingUploads"_L1, pendingUploads},
    };
    // An unknown score is left out and not written as 0, so reading can tell it from a real score
    // of 0.
    if (localAvailabilityScore)
        object.insert("localAvailabilityScore"_L1, *localAvailabilityScore);
    // Stored by name, so the saved reason does not depend on the order of the enum.
    if (topBlockerReason)
        object.insert("topBlockerReason"_L1, rawValue(*topBlockerReason));
    putOptional(object, "topBlockerFilePath"_L1, topBlockerFilePath);
    putOptional(object, "topBlockerFolderName"_L1, topBlockerFolderName);
    return object;
}

std::optional<ScanSnapshot> ScanSnapshot::fromJson(const QJsonValue &value)
{
    JsonReader r(value);
    ScanSnapshot snapshot;
    snapshot.id = r.uuid("id"_L1);
    snapshot.timestamp = r.date("timestamp"_L1);
    snapshot.score = r.integer("score"_L1);
    snapshot.status = r.enumeration("status"_L1, healthStateFromRawValue);
    snapshot.safeToClose = r.boolean("safeToClose"_L1);
    snapshot.blockerCount = r.integer("blockerCount"_L1);
    snapshot.pendingUploads = r.integer("pendingUploads"_L1);
    // This value and the three after it use the optional readers, because toJson() leaves their
    // keys out when they are unset. The seven before them are required.
    snapshot.localAvailabilityScore = r.optionalInteger("localAvailabilityScore"_L1);
    snapshot.topBlockerReason = r.optionalEnumeration("topBlockerReason"_L1, blockerReasonFromRawValue);
    snapshot.topBlockerFilePath = r.optionalString("topBlockerFilePath"_L1);
    snapshot.topBlockerFolderName = r.optionalString("topBlockerFolderName"_L1);
    if (!r.ok())
        return std::nullopt;
    return snapshot;
}
