#pragma once

#include "Models/Diagnostics.h"

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <QUuid>

#include <optional>

// One recurring issue of the incident register, keyed by the fingerprint of the
// finding's domain and title. The record enforces no relation between its fields:
// a stored one may be resolved without a resolvedAt.
struct IncidentRecord
{
    QUuid id;
    QString fingerprint;
    DiagnosticDomain domain = DiagnosticDomain::system;
    DiagnosticSeverity severity = DiagnosticSeverity::info;
    QString title;
    QString lastDetail;
    QDateTime firstSeen;
    QDateTime lastSeen;
    qint64 occurrences = 0;
    bool isResolved = false;
    std::optional<QDateTime> resolvedAt;

    friend bool operator==(const IncidentRecord &, const IncidentRecord &) = default;
    QJsonObject toJson() const;
    // Strict: a missing required key, a wrong type or an unknown domain or
    // severity string fails the read.
    static std::optional<IncidentRecord> fromJson(const QJsonValue &value);

    // Lower-cased domain, "::", lower-cased title trimmed at both ends.
    static QString fingerprintOf(const DiagnosticFinding &finding);
};

size_t qHash(const IncidentRecord &record, size_t seed = 0) noexcept;
