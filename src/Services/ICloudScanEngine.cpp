/*
 * Turns a list of watched folders into one health report. scan() queues scanNow() on a
 * single-thread pool; scanNow() walks the folders through m_fileSystem, and applyCloudRules()
 * turns the values of each cloud file into blockers and counters. The static helpers then derive
 * scores, states, actions and the summary from these. Blockers carry a reason and a path while
 * ScanMetrics only counts, and the final verdict needs both. The results of a scan are kept in
 * locals, so one scan does not affect the next.
 */
#include "Services/ICloudScanEngine.h"

#include "Models/JsonCodec.h"
#include "Platform/UserLocations.h"

#include <QDir>
#include <QSet>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// Where the cloud drive lives below a home folder; folders elsewhere are not covered.
constexpr auto cloudDriveRootMarker = UserLocations::cloudDriveBelowHome;

SyncBlocker makeBlocker(const QString &filePath, const QString &folderName, BlockerReason reason,
                        const QString &details, const std::optional<QDateTime> &lastModified)
{
    return SyncBlocker{QUuid::createUuid(), filePath, folderName, reason, details, lastModified};
}

RecommendedAction makeAction(qint64 rank, const QString &title, const QString &detail)
{
    return RecommendedAction{QUuid::createUuid(), rank, title, detail};
}

bool hasReason(const QList<SyncBlocker> &blockers, BlockerReason reason)
{
    return std::any_of(blockers.begin(), blockers.end(),
                       [reason](const SyncBlocker &b) { return b.reason == reason; });
}

// The folder path as a file URL would give it: absolute, without a trailing "/".
QString folderPathOf(const WatchFolder &folder)
{
    QString path = folder.path;
    // An empty path stays empty instead of turning into the current folder.
    if (!path.isEmpty() && !path.startsWith(u'/'))
        path = QDir::currentPath() + u'/' + path;
    // The size test keeps the root "/" whole, while "/Users/x//" becomes "/Users/x".
    while (path.size() > 1 && path.endsWith(u'/'))
        path.chop(1);
    return path;
}

// The file's path below the watched folder, as shown in texts.
QString displayPath(const QString &filePath, const QString &folderPath)
{
    // The separator belongs to the prefix, so that a sibling folder does not match: below "/a/b"
    // the file "/a/b/c/d.txt" is shown as "c/d.txt", but "/a/bc/d.txt" is shown whole. The root
    // already ends in "/" and gets no second one.
    const QString prefix = folderPath.endsWith(u'/') ? folderPath : folderPath + u'/';
    QString shown = filePath.startsWith(prefix) ? filePath.mid(prefix.size()) : filePath;
    if (shown.isEmpty())
        shown = filePath.section(u'/', -1);
    return shown;
}

// The text of a path from the file system. A name that is not UTF-8 keeps each stray byte as a
// lone surrogate (U+DC80..U+DCFF, which no UTF-8 text decodes to), so two such names never
// share one text and lose each other's blockers.
QString pathText(QByteArrayView bytes)
{
    if (bytes.isValidUtf8())
        return QString::fromUtf8(bytes);
    QString text;
    text.reserve(bytes.size());
    for (qsizetype i = 0; i < bytes.size();) {
        const uchar lead = uchar(bytes[i]);
        // The length comes from the lead byte alone and is only a guess until isValidUtf8()
        // confirms it. A stray continuation byte gets length 2, fails that test and is kept by
        // itself. In the bytes of "caf" followed by 0xE9, the last asks for three bytes where one
        // is left, so it becomes U+DCE9. A byte below 0x80 is valid alone, so the surrogates made
        // here start at U+DC80.
        const qsizetype length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        if (i + length <= bytes.size() && bytes.sliced(i, length).isValidUtf8()) {
            text += QString::fromUtf8(bytes.sliced(i, length));
            i += length;
        } else {
            text += QChar(char16_t(0xDC00 + lead));
            ++i;
        }
    }
    return text;
}

struct FolderScan
{
    QList<SyncBlocker> blockers;
    qint64 fileCount = 0;
};

// Applies every rule to one cloud file. The rules are independent, so a file may add several
// blockers, for example an upload error and a pending upload. A value that the file system did not
// give counts as no problem. The counters in metrics run over all folders, while scan belongs to
// the current one.
void applyCloudRules(const QString &filePath, const QString &folderPath, const WatchFolder &folder,
                     const CloudItemValues &values, qint64 staleThreshold, const Clock &clock,
                     ScanMetrics &metrics, FolderScan &scan)
{
    // A file time that the stored date form cannot hold (outside years 1 to 9999) is no date:
    // reports and proof packets would carry it in a form no reader takes back.
    std::optional<QDateTime> modified = values.contentModificationDate;
    if (modified && !JsonCodec::isInDateForm(*modified))
        modified.reset();
    if (values.hasUnresolvedConflicts.value_or(false)) {
        ++metrics.unresolvedConflicts;
        scan.blockers.append(makeBlocker(
            filePath, folder.name, BlockerReason::unresolvedConflict,
            u"Conflict state reported for "_s + displayPath(filePath, folderPath) + u'.', std::nullopt));
    }
    if (values.uploadingError) {
        ++metrics.errors;
        scan.blockers.append(
            makeBlocker(filePath, folder.name, BlockerReason::uploadError, *values.uploadingError, modified));
    }
    if (values.downloadingError) {
        ++metrics.errors;
        scan.blockers.append(makeBlocker(filePath, folder.name, BlockerReason::downloadError,
                                         *values.downloadingError, modified));
    }
    // An absent value is read as uploaded, so only an explicit false makes the file pending.
    if (!values.isUploaded.value_or(true)) {
        ++metrics.pendingUploads;
        scan.blockers.append(makeBlocker(filePath, folder.name, BlockerReason::notUploaded,
                                         u"Still pending upload."_s, modified));
    }
    // The threshold is in seconds and msecsTo() in milliseconds, hence the factor. With a
    // threshold of 1200, a file changed exactly 1,200,000 ms ago is not yet stalled; one
    // millisecond more makes it so. Without a usable date the age is unknown and the rule is
    // passed over. No counter goes up here, so only the blocker records the stall.
    if (values.isUploading.value_or(false) && modified &&
        modified->msecsTo(clock()) > staleThreshold * 1000) {
        scan.blockers.append(makeBlocker(filePath, folder.name, BlockerReason::stalledUpload,
                                         u"Upload appears stuck for more than 20 minutes."_s, modified));
    }
    // Any status other than "current" counts as not downloaded, while an absent status does not.
    if (values.downloadingStatus && *values.downloadingStatus != "current"_L1) {
        ++metrics.notDownloaded;
        scan.blockers.append(makeBlocker(filePath, folder.name, BlockerReason::notDownloaded,
                                         u"File is in cloud-only state on this Mac."_s, modified));
    }
}

SyncHealthReport emptyWatchlistReport(const Clock &clock)
{
    SyncHealthReport report;
    report.status = HealthState::warning;
    report.score = 0;
    report.localAvailabilityScore = 0;
    report.safeToClose = false;
    report.generatedAt = clock();
    report.actions = {
        makeAction(1, u"Add a critical folder"_s,
                   u"Start with client work, school, or invoices so the score reflects what matters."_s)};
    report.summary = u"No watchlist folders are configured yet."_s;
    return report;
}

} // namespace

ICloudScanEngine::ICloudScanEngine(qint64 staleUploadThresholdSeconds, Clock clock,
                                   std::shared_ptr<const CloudFileSystem> fileSystem)
    : m_staleUploadThreshold(staleUploadThresholdSeconds), m_clock(std::move(clock)),
      m_fileSystem(fileSystem ? std::move(fileSystem) : systemCloudFileSystem())
{
    // One thread makes scans run one after another, in the order they were asked for.
    m_executor.setMaxThreadCount(1);
}

ICloudScanEngine::~ICloudScanEngine()
{
    // The queued lambdas hold a bare this, so the members must outlive them. The stop request goes
    // first, so that a running walk can end early through its token, and the wait then covers
    // running and queued scans alike.
    m_stop.request_stop();
    m_executor.waitForDone();
}

QFuture<SyncHealthReport> ICloudScanEngine::scan(QList<WatchFolder> folders)
{
    return QtConcurrent::run(&m_executor, [this, folders = std::move(folders)] { return scanNow(folders); });
}

SyncHealthReport ICloudScanEngine::scanNow(const QList<WatchFolder> &folders) const
{
    // Without this case an empty list would yield no blockers, a score of 100 and a safe verdict,
    // although nothing had been looked at.
    if (folders.isEmpty())
        return emptyWatchlistReport(m_clock);

    ScanMetrics metrics;
    metrics.scannedFolders = folders.size();
    QList<SyncBlocker> allBlockers;
    QList<FolderHealth> folderHealth;
    folderHealth.reserve(folders.size());

    for (const WatchFolder &folder : folders) {
        const QString folderPath = folderPathOf(folder);
        // No file system holds a NUL in a path; its calls would read only the text before it.
        // A folder that gives no answer is not gone: its walk counts it as an error.
        if (folderPath.contains(QChar(u'\0')) ||
            !m_fileSystem->exists(folderPath, m_stop.get_token()).value_or(true)) {
            ++metrics.errors;
            allBlockers.append(makeBlocker(folderPath, folder.name, BlockerReason::unavailableFolder,
                                           u"The folder path does not exist on this Mac."_s, std::nullopt));
            // The row shows no files, one blocker and a score of 0, and the folder is not walked.
            folderHealth.append(FolderHealth{folder.id, folder, 0, 1, HealthState::danger, 0});
            continue;
        }

        FolderScan scan;
        // The marker is looked for within the path, so the drive of any home folder matches. A
        // folder outside it is still walked and its files are counted.
        if (!folderPath.contains(cloudDriveRootMarker)) {
            scan.blockers.append(
                makeBlocker(folderPath, folder.name, BlockerReason::outsideICloud,
                            u"This folder is outside the iCloud Drive path, so upload trust is unknown."_s,
                            std::nullopt));
        }

        // The callback holds references to locals of this loop, and the lines after the walk read
        // what it gathered, so it may run only during the call.
        m_fileSystem->walk(
            folderPath,
            [&](const CloudItem &item) {
                // An item whose values could not be had adds no blocker. The error count is its
                // only trace, and that alone keeps safeToClose false.
                if (!item.values) {
                    ++metrics.errors;
                    return;
                }
                const CloudItemValues &values = *item.values;
                if (values.isDirectory.value_or(false))
                    return;
                // Counted before the cloud test, so purely local files enter totalFiles too and
                // count as available in the local score.
                ++scan.fileCount;
                ++metrics.totalFiles;
                if (!values.isUbiquitousItem.value_or(false))
                    return;
                applyCloudRules(pathText(item.path), folderPath, folder, values, m_staleUploadThreshold,
                                m_clock, metrics, scan);
            },
            m_stop.get_token());

        const QList<SyncBlocker> blockers = deduplicate(scan.blockers);
        // Penalties of several reasons can add up to more than 100, so the score is held at 0.
        // Unlike the overall score below, this one includes cloud-only files.
        const qint64 score = std::max<qint64>(0, 100 - penalty(blockers));
        folderHealth.append(FolderHealth{folder.id, folder, scan.fileCount, blockers.size(),
                                         healthState(score, blockers), score});
        allBlockers.append(blockers);
    }

    SyncHealthReport report;
    // Watched folders may overlap: a file below both "/a" and "/a/b" was found twice, and each
    // folder's row keeps it, but the report lists it once.
    report.blockers = deduplicate(allBlockers);
    std::stable_sort(report.blockers.begin(), report.blockers.end(), &ICloudScanEngine::blockerSort);

    // Cloud-only files do not lower the overall score; they show in localAvailabilityScore
    // instead. If they are the only blockers, the score is 100 and the status safe.
    QList<SyncBlocker> scored;
    std::copy_if(report.blockers.begin(), report.blockers.end(), std::back_inserter(scored),
                 [](const SyncBlocker &b) { return b.reason != BlockerReason::notDownloaded; });
    report.score = std::max<qint64>(0, 100 - penalty(scored));
    report.localAvailabilityScore = localReadinessScore(metrics);
    report.status = healthState(report.score, report.blockers);
    // The counters are tested besides the status because an error may have no blocker: with one
    // unreadable item and nothing else, the score is 100 and the status safe, yet closing is not
    // reported as safe.
    report.safeToClose = report.status == HealthState::safe &&
                         std::none_of(report.blockers.begin(), report.blockers.end(),
                                      [](const SyncBlocker &b) { return isCritical(b.reason); }) &&
                         metrics.pendingUploads == 0 && metrics.unresolvedConflicts == 0 &&
                         metrics.errors == 0;
    report.actions = recommendedActions(report.blockers, metrics);
    report.generatedAt = m_clock();
    // Folders of the same name keep their watchlist order, as the sort is stable.
    std::stable_sort(folderHealth.begin(), folderHealth.end(),
                     [](const FolderHealth &a, const FolderHealth &b) {
                         return plainTextLess(a.folder.name, b.folder.name);
                     });
    report.folderHealth = std::move(folderHealth);
    report.summary = summaryText(report.status, report.blockers, metrics);
    report.metrics = metrics;
    return report;
}

// Two blockers are the same when reason and path agree; folder name, details and date are not
// compared. The first one stays, so for overlapping folders the blocker carries the name of the
// folder listed earlier. The order of the rest is unchanged.
QList<SyncBlocker> ICloudScanEngine::deduplicate(const QList<SyncBlocker> &blockers)
{
    QList<SyncBlocker> kept;
    kept.reserve(blockers.size());
    QSet<QString> seen;
    for (const SyncBlocker &blocker : blockers) {
        const QString key = rawValue(blocker.reason) + u'|' + blocker.filePath;
        if (seen.contains(key))
            continue;
        seen.insert(key);
        kept.append(blocker);
    }
    return kept;
}

// Adds up weight times count for each reason, limited by that reason's cap, so that many files
// with one problem cannot outweigh everything else. With a weight of 5 and a cap of 20, say, six
// blockers cost 20 and not 30. The counts are indexed by the enum value, so each value must lie
// below the size of allBlockerReasons.
qint64 ICloudScanEngine::penalty(const QList<SyncBlocker> &blockers)
{
    qint64 counts[allBlockerReasons.size()] = {};
    for (const SyncBlocker &blocker : blockers)
        ++counts[static_cast<int>(blocker.reason)];
    qint64 total = 0;
    for (BlockerReason reason : allBlockerReasons) {
        const qint64 count = counts[static_cast<int>(reason)];
        if (count > 0)
            total += std::min(penaltyCap(reason), penaltyWeight(reason) * count);
    }
    return total;
}

// Safe needs a score of at least 95 and no blocker other than cloud-only ones; an empty list meets
// the second condition. A single blocker of another kind gives warning at best, even at 98. In
// both branches 69 is danger and 70 is warning.
HealthState ICloudScanEngine::healthState(qint64 score, const QList<SyncBlocker> &blockers)
{
    const bool onlyCloudOnly = std::all_of(blockers.begin(), blockers.end(), [](const SyncBlocker &b) {
        return b.reason == BlockerReason::notDownloaded;
    });
    if (!onlyCloudOnly)
        return score <= 69 ? HealthState::danger : HealthState::warning;
    if (score >= 95)
        return HealthState::safe;
    return score <= 69 ? HealthState::danger : HealthState::warning;
}

// Orders by weight, heaviest first, then by date, oldest first. At equal weight a dated blocker
// precedes an undated one, and two undated ones go by path. Equal weights and dates compare as
// equal, which leaves them in the order found because the caller's sort is stable.
bool ICloudScanEngine::blockerSort(const SyncBlocker &lhs, const SyncBlocker &rhs)
{
    const qint64 lhsWeight = penaltyWeight(lhs.reason);
    const qint64 rhsWeight = penaltyWeight(rhs.reason);
    if (lhsWeight != rhsWeight)
        return lhsWeight > rhsWeight;
    if (lhs.lastModified && rhs.lastModified)
        return *lhs.lastModified < *rhs.lastModified;
    if (lhs.lastModified || rhs.lastModified)
        return lhs.lastModified.has_value();
    return plainTextLess(lhs.filePath, rhs.filePath);
}

bool ICloudScanEngine::plainTextLess(const QString &lhs, const QString &rhs)
{
    // UTF-16 order differs from code point order only where a surrogate meets U+E000..U+FFFF.
    const auto rank = [](char16_t unit) -> char32_t {
        // Moves U+E000..U+FFFF down to 0xD800..0xF7FF and the surrogates up to 0xF800..0xFFFF, so
        // the two ranges swap places without overlapping. U+FF5E gets 0xF75E and the lead
        // surrogate 0xD83D gets 0xF83D, so the character beyond U+FFFF sorts last, as its code
        // point demands.
        if (unit >= 0xE000)
            return unit - 0x800;
        if (unit >= 0xD800)
            return unit + 0x2000;
        return unit;
    };
    const qsizetype common = std::min(lhs.size(), rhs.size());
    for (qsizetype i = 0; i < common; ++i) {
        const char16_t a = lhs.at(i).unicode();
        const char16_t b = rhs.at(i).unicode();
        if (a != b)
            return rank(a) < rank(b);
    }
    // One text is the start of the other, or both are equal: the shorter goes first, and equal
    // texts give false, as a sort requires.
    return lhs.size() < rhs.size();
}

// The share of files present on this Mac, in whole percent: 3 files with 1 not downloaded give
// 66.67, rounded to 67. With no files there is nothing missing, so the result is 100 and the
// division by zero is avoided.
qint64 ICloudScanEngine::localReadinessScore(const ScanMetrics &metrics)
{
    if (metrics.totalFiles < 1)
        return 100;
    const double local = double(std::max<qint64>(metrics.totalFiles - metrics.notDownloaded, 0));
    return qint64(std::round(local / double(metrics.totalFiles) * 100.0));
}

// Collects advice in a fixed order of urgency, which also gives the ranks: each new action gets
// the current list size plus one.
QList<RecommendedAction> ICloudScanEngine::recommendedActions(const QList<SyncBlocker> &blockers,
                                                              const ScanMetrics &metrics)
{
    if (blockers.isEmpty()) {
        return {makeAction(
            1, u"You are clear"_s,
            u"No blockers were detected. Keep scans running before major travel or shutdown events."_s)};
    }
    QList<RecommendedAction> actions;
    const auto add = [&actions](const QString &title, const QString &detail) {
        actions.append(makeAction(actions.size() + 1, title, detail));
    };
    if (hasReason(blockers, BlockerReason::unavailableFolder)) {
        add(u"Reconnect missing watchlist folders"_s,
            u"Open Watchlist and remove/re-add any folder paths that no longer exist on this Mac."_s);
    }
    if (hasReason(blockers, BlockerReason::unresolvedConflict)) {
        add(u"Resolve file conflicts first"_s,
            u"Open conflicted files and decide which version is canonical before more edits happen."_s);
    }
    if (hasReason(blockers, BlockerReason::uploadError) ||
        hasReason(blockers, BlockerReason::downloadError)) {
        add(u"Stabilize network and re-check"_s,
            u"Confirm reliable internet, then run scan again before trying deeper troubleshooting."_s);
    }
    if (hasReason(blockers, BlockerReason::stalledUpload) || metrics.pendingUploads >= 1) {
        add(u"Keep Mac awake until pending uploads clear"_s,
            u"Avoid shutdown or travel until pending files drop to zero in the next scan cycle."_s);
    }
    if (hasReason(blockers, BlockerReason::outsideICloud)) {
        add(u"Move critical folders into iCloud Drive"_s,
            u"Folders outside iCloud cannot be covered by upload trust checks."_s);
    }
    // Reached when no reason above matched, for example when all blockers are cloud-only files.
    if (actions.isEmpty()) {
        add(u"Run another scan in 2-3 minutes"_s,
            u"If blockers persist across scans, export a proof packet for support."_s);
    }
    // Cutting from the end drops the least urgent advice and leaves the ranks 1 to 3 without a
    // gap. With missing folders, conflicts, upload errors and pending uploads together, the advice
    // to keep the Mac awake is dropped.
    if (actions.size() > 3)
        actions.resize(3);
    return actions;
}

QString ICloudScanEngine::summaryText(HealthState status, const QList<SyncBlocker> &blockers,
                                      const ScanMetrics &metrics)
{
    if (blockers.isEmpty())
        return u"No blockers detected in your watchlist."_s;
    const bool onlyCloudOnly = std::all_of(blockers.begin(), blockers.end(), [](const SyncBlocker &b) {
        return b.reason == BlockerReason::notDownloaded;
    });
    // Comes before the switch so that cloud-only files get their own text whatever the status is.
    if (onlyCloudOnly && metrics.notDownloaded >= 1) {
        return u"Upload trust is strong. "_s + QString::number(metrics.notDownloaded) +
               u" files are cloud-only on this Mac."_s;
    }
    switch (status) {
    case HealthState::safe:
        return u"Minor issues found, but critical upload risk appears clear."_s;
    case HealthState::warning:
        return QString::number(blockers.size()) +
               u" issues found. Review blockers before leaving or shutting down."_s;
    case HealthState::danger:
        break;
    }
    // The figures come from the counters and not from the blocker list, so errors without a
    // blocker are included.
    return u"Sync trust is low: "_s + QString::number(metrics.pendingUploads) + u" pending uploads and "_s +
           QString::number(metrics.errors) + u" errors need attention."_s;
}
