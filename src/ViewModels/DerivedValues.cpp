/*
 * Cuts the scan history to fixed windows, counts blockers and incidents, and words the stability
 * text and the safety checklist. The history functions work from the front of the list, so the
 * first match is the most recent one, and none looks past the first 200 snapshots. What counts as
 * a coverage gap or as critical is decided by isCoverageGap() and isCritical(); safetyCriteria()
 * takes its gap number from coverageGapCount(), so the two agree.
 */
#include "ViewModels/DerivedValues.h"

#include <algorithm>

using namespace Qt::StringLiterals;

static constexpr qsizetype recentHistoryLength = 8;
static constexpr qsizetype fullHistoryLength = 200;
static constexpr qsizetype stabilityWindow = 10;

QList<ScanSnapshot> DerivedValues::recentHistory(const QList<ScanSnapshot> &snapshots)
{
    // QList::first() requires a length within the list, hence the min: 5 snapshots give 5, 30 give
    // 8.
    return snapshots.first(std::min(snapshots.size(), recentHistoryLength));
}

QList<ScanSnapshot> DerivedValues::fullHistory(const QList<ScanSnapshot> &snapshots)
{
    return snapshots.first(std::min(snapshots.size(), fullHistoryLength));
}

// Searches the same window that fullHistory() returns, so a match can be found there too. With 250
// snapshots and the only failure at index 230, the result is nullopt.
static std::optional<ScanSnapshot> firstWithVerdict(const QList<ScanSnapshot> &snapshots, bool safeToClose)
{
    const qsizetype count = std::min(snapshots.size(), fullHistoryLength);
    for (qsizetype i = 0; i < count; ++i) {
        if (snapshots.at(i).safeToClose == safeToClose)
            return snapshots.at(i);
    }
    return std::nullopt;
}

std::optional<ScanSnapshot> DerivedValues::lastFailedSnapshot(const QList<ScanSnapshot> &snapshots)
{
    return firstWithVerdict(snapshots, false);
}

std::optional<ScanSnapshot> DerivedValues::lastSafeSnapshot(const QList<ScanSnapshot> &snapshots)
{
    return firstWithVerdict(snapshots, true);
}

QString DerivedValues::recentStabilityText(const QList<ScanSnapshot> &snapshots)
{
    const qsizetype n = std::min(snapshots.size(), stabilityWindow);
    // Also keeps the division below from being 0/0.
    if (n == 0)
        return u"Not enough scans yet."_s;
    const auto safe = std::count_if(snapshots.cbegin(), snapshots.cbegin() + n,
                                    [](const ScanSnapshot &snapshot) { return snapshot.safeToClose; });
    // The cast cuts off the fraction: 2 safe scans of 3 give 66. 100 appears only when every scan
    // in the window was safe.
    const auto percent = static_cast<qint64>(double(safe) / double(n) * 100.0);
    return QString::number(percent) + u"% safe in last "_s + QString::number(n) + u" scans"_s;
}

qsizetype DerivedValues::coverageGapCount(const SyncHealthReport &report)
{
    // Counts blockers, so two gap blockers give 2 even if they concern the same folder.
    return std::count_if(report.blockers.cbegin(), report.blockers.cend(),
                         [](const SyncBlocker &blocker) { return isCoverageGap(blocker.reason); });
}

qsizetype DerivedValues::activeIncidentCount(const QList<IncidentRecord> &incidents)
{
    return std::count_if(incidents.cbegin(), incidents.cend(),
                         [](const IncidentRecord &incident) { return !incident.isResolved; });
}

qsizetype DerivedValues::resolvedIncidentCount(const QList<IncidentRecord> &incidents)
{
    return std::count_if(incidents.cbegin(), incidents.cend(),
                         [](const IncidentRecord &incident) { return incident.isResolved; });
}

qsizetype DerivedValues::recurringIncidentCount(const QList<IncidentRecord> &incidents)
{
    return std::count_if(incidents.cbegin(), incidents.cend(), [](const IncidentRecord &incident) {
        // A subset of the active incidents: one seen five times but resolved is left out, an open
        // one counts from its second occurrence.
        return !incident.isResolved && incident.occurrences >= 2;
    });
}

QList<DiagnosticFinding> DerivedValues::diagnosticsFor(const QList<DiagnosticFinding> &findings,
                                                       DiagnosticDomain domain)
{
    QList<DiagnosticFinding> result;
    // Keeps the order of the findings; no match gives an empty list.
    std::copy_if(findings.cbegin(), findings.cend(), std::back_inserter(result),
                 [domain](const DiagnosticFinding &finding) { return finding.domain == domain; });
    return result;
}

static SafetyCriterion criterion(const QString &title, qint64 failingCount, const QString &passingDetail,
                                 const QString &failingDetail)
{
    // Only a count of exactly zero passes. The failing text starts with a space because the number
    // goes in front of it: 3 becomes "3 uploads are still pending."
    const bool passing = failingCount == 0;
    return SafetyCriterion{QUuid::createUuid(), title, passing,
                           passing ? passingDetail : QString::number(failingCount) + failingDetail};
}

QList<SafetyCriterion> DerivedValues::safetyCriteria(const SyncHealthReport &report)
{
    const ScanMetrics &metrics = report.metrics;
    // An empty blocker list gives false, so the line passes. It has no number to show, which is
    // why it is built without criterion().
    const bool hasCritical =
        std::any_of(report.blockers.cbegin(), report.blockers.cend(),
                    [](const SyncBlocker &blocker) { return isCritical(blocker.reason); });
    const qsizetype gaps = coverageGapCount(report);
    return {
        criterion(u"No pending uploads"_s, metrics.pendingUploads, u"No pending uploads detected."_s,
                  u" uploads are still pending."_s),
        criterion(u"No unresolved conflicts"_s, metrics.unresolvedConflicts,
                  u"No unresolved conflict states detected."_s, u" conflict states remain unresolved."_s),
        criterion(u"No upload/download errors"_s, metrics.errors, u"No iCloud transfer errors detected."_s,
                  u" transfer errors were detected."_s),
        SafetyCriterion{QUuid::createUuid(), u"No critical blockers"_s, !hasCritical,
                        hasCritical ? u"Critical blockers exist in the current watchlist."_s
                                    : u"No critical blocker category is active."_s},
        criterion(u"Watchlist coverage intact"_s, gaps,
                  u"All watched folders are reachable and within coverage."_s,
                  u" watchlist entries are outside iCloud or missing."_s),
    };
}
