/*
 * Converts domains and severities to and from their stored text, findings to and from JSON, and
 * sorts findings. Both name tables are indexed by enum value and searched for the way back. The
 * domain names are also the sort key, so changing one alters the stored form and the order
 * together.
 */
#include "Models/Diagnostics.h"

#include "Models/JsonCodec.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

constexpr QLatin1StringView domainNames[] = {
    "iCloud"_L1, "Finder"_L1, "Network"_L1, "Storage"_L1, "Power"_L1, "Performance"_L1, "System"_L1,
};

constexpr QLatin1StringView severityNames[] = {"info"_L1, "ok"_L1, "warning"_L1, "error"_L1};

} // namespace

QString rawValue(DiagnosticDomain domain)
{
    return domainNames[static_cast<int>(domain)];
}

std::optional<DiagnosticDomain> diagnosticDomainFromRawValue(const QString &text)
{
    for (DiagnosticDomain domain : allDiagnosticDomains) {
        if (text == domainNames[static_cast<int>(domain)])
            return domain;
    }
    return std::nullopt;
}

QString rawValue(DiagnosticSeverity severity)
{
    return severityNames[static_cast<int>(severity)];
}

std::optional<DiagnosticSeverity> diagnosticSeverityFromRawValue(const QString &text)
{
    // The bound is the number of severities and must grow with the enum and the name table.
    for (int i = 0; i < 4; ++i) {
        if (text == severityNames[i])
            return static_cast<DiagnosticSeverity>(i);
    }
    return std::nullopt;
}

// The enum lists info before ok, so its numeric values cannot serve as the rank. The return after
// the switch covers values that are no named case.
int sortRank(DiagnosticSeverity severity)
{
    switch (severity) {
    case DiagnosticSeverity::ok:
        return 0;
    case DiagnosticSeverity::info:
        return 1;
    case DiagnosticSeverity::warning:
        return 2;
    case DiagnosticSeverity::error:
        return 3;
    }
    return 0;
}

QJsonObject DiagnosticFinding::toJson() const
{
    return {
        {"id"_L1, JsonCodec::uuidText(id)},
        {"domain"_L1, rawValue(domain)},
        {"severity"_L1, rawValue(severity)},
        {"title"_L1, title},
        {"detail"_L1, detail},
        {"observedAt"_L1, JsonCodec::dateText(observedAt)},
    };
}

std::optional<DiagnosticFinding> DiagnosticFinding::fromJson(const QJsonValue &value)
{
    JsonReader r(value);
    DiagnosticFinding finding;
    finding.id = r.uuid("id"_L1);
    finding.domain = r.enumeration("domain"_L1, diagnosticDomainFromRawValue);
    finding.severity = r.enumeration("severity"_L1, diagnosticSeverityFromRawValue);
    finding.title = r.string("title"_L1);
    finding.detail = r.string("detail"_L1);
    finding.observedAt = r.date("observedAt"_L1);
    // Asked once after all the reads: one bad field rejects the whole finding.
    if (!r.ok())
        return std::nullopt;
    return finding;
}

bool findingPrecedes(const DiagnosticFinding &a, const DiagnosticFinding &b)
{
    // Capitals come before small letters in code units, so "iCloud" sorts after "System" although
    // it is the first case of the enum.
    if (a.domain != b.domain)
        return domainNames[static_cast<int>(a.domain)] < domainNames[static_cast<int>(b.domain)];
    // The greater rank comes first, so an error (3) precedes a warning (2). Equal ranks give false
    // both ways, as a sort predicate must.
    return sortRank(a.severity) > sortRank(b.severity);
}

void sortFindings(QList<DiagnosticFinding> &findings)
{
    std::stable_sort(findings.begin(), findings.end(), findingPrecedes);
}
