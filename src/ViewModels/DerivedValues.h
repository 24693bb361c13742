#pragma once

#include "Models/Diagnostics.h"
#include "Models/Domain.h"
#include "Models/Incident.h"

#include <QList>
#include <QString>

#include <optional>

// What the views derive from the coordinator's state and the scan history. Pure
// functions of their arguments, so nothing is cached; the history is newest first.
class DerivedValues final
{
public:
    DerivedValues() = delete;

    static QList<ScanSnapshot> recentHistory(const QList<ScanSnapshot> &snapshots);
    static QList<ScanSnapshot> fullHistory(const QList<ScanSnapshot> &snapshots);
    static std::optional<ScanSnapshot> lastFailedSnapshot(const QList<ScanSnapshot> &snapshots);
    static std::optional<ScanSnapshot> lastSafeSnapshot(const QList<ScanSnapshot> &snapshots);
    static QString recentStabilityText(const QList<ScanSnapshot> &snapshots);

    static qsizetype coverageGapCount(const SyncHealthReport &report);
    static qsizetype activeIncidentCount(const QList<IncidentRecord> &incidents);
    static qsizetype resolvedIncidentCount(const QList<IncidentRecord> &incidents);
    static qsizetype recurringIncidentCount(const QList<IncidentRecord> &incidents);

    static QList<DiagnosticFinding> diagnosticsFor(const QList<DiagnosticFinding> &findings,
                                                   DiagnosticDomain domain);
    // The five lines of the "Safe to Close" checklist, each with a fresh id.
    static QList<SafetyCriterion> safetyCriteria(const SyncHealthReport &report);
};
