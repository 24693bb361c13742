/*
 * Converts incident records to and from JSON, and derives the fingerprint and the hash of a
 * record. Reading runs every field through one JsonReader and asks once at the end whether all of
 * it succeeded, so a half-read record never leaves fromJson. Dates are written in whole seconds,
 * so a record holding milliseconds does not compare equal after a round trip.
 */
#include "Models/Incident.h"

#include "Models/JsonCodec.h"

#include <QHashFunctions>

using namespace Qt::StringLiterals;

QJsonObject IncidentRecord::toJson() const
{
    QJsonObject object{
        {"id"_L1, JsonCodec::uuidText(id)},
        {"fingerprint"_L1, fingerprint},
        {"domain"_L1, rawValue(domain)},
        {"severity"_L1, rawValue(severity)},
        {"title"_L1, title},
        {"lastDetail"_L1, lastDetail},
        {"firstSeen"_L1, JsonCodec::dateText(firstSeen)},
        {"lastSeen"_L1, JsonCodec::dateText(lastSeen)},
        {"occurrences"_L1, occurrences},
        {"isResolved"_L1, isResolved},
    };
    // The key is left out when there is no date, which optionalDate reads back as absent.
    if (resolvedAt)
        object.insert("resolvedAt"_L1, JsonCodec::dateText(*resolvedAt));
    return object;
}

std::optional<IncidentRecord> IncidentRecord::fromJson(const QJsonValue &value)
{
    JsonReader r(value);
    IncidentRecord record;
    record.id = r.uuid("id"_L1);
    record.fingerprint = r.string("fingerprint"_L1);
    record.domain = r.enumeration("domain"_L1, diagnosticDomainFromRawValue);
    record.severity = r.enumeration("severity"_L1, diagnosticSeverityFromRawValue);
    record.title = r.string("title"_L1);
    record.lastDetail = r.string("lastDetail"_L1);
    record.firstSeen = r.date("firstSeen"_L1);
    record.lastSeen = r.date("lastSeen"_L1);
    record.occurrences = r.integer("occurrences"_L1);
    record.isResolved = r.boolean("isResolved"_L1);
    record.resolvedAt = r.optionalDate("resolvedAt"_L1);
    if (!r.ok())
        return std::nullopt;
    return record;
}

// Titles that differ just in case or outer spaces share a fingerprint: " Disk Full " and "disk
// full" both end in "::disk full".
QString IncidentRecord::fingerprintOf(const DiagnosticFinding &finding)
{
    // QString::toLower is the locale-independent Unicode mapping; trimmed()
    // strips white space and line breaks but keeps inner spacing.
    return rawValue(finding.domain).toLower() + u"::"_s + finding.title.toLower().trimmed();
}

size_t qHash(const IncidentRecord &record, size_t seed) noexcept
{
    seed = qHashMulti(seed, record.id, record.fingerprint, rawValue(record.domain), rawValue(record.severity),
                      record.title, record.lastDetail, record.firstSeen, record.lastSeen, record.occurrences,
                      record.isResolved);
    // The 0 or 1 mixed in keeps an absent date apart from a present one.
    if (!record.resolvedAt)
        return qHashMulti(seed, 0);
    return qHashMulti(seed, 1, *record.resolvedAt);
}
