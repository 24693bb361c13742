#pragma once

#include "Models/Diagnostics.h"
#include "Models/Domain.h"
#include "Models/Incident.h"
#include "Models/SystemStatus.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>

#include <optional>

// Everything the system knows, saved as one document for a support desk. Its
// nested records take the same JSON form as in the data files.
struct ProofPacket
{
    QDateTime exportedAt;
    SyncHealthReport report;
    QList<ScanSnapshot> history;
    QList<DiagnosticFinding> diagnostics;
    QList<IncidentRecord> incidents;
    SystemStatusSnapshot systemStatus;

    friend bool operator==(const ProofPacket &, const ProofPacket &) = default;
    QJsonObject toJson() const;
    // All six keys are required.
    static std::optional<ProofPacket> fromJson(const QJsonValue &value);
};
