#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QUuid>

#include <array>
#include <optional>

// What the machine probes observed: findings by domain and severity, and the
// lines of the "Safe to Close" checklist.

enum class DiagnosticDomain
{
    iCloud,
    finder,
    network,
    storage,
    power,
    performance,
    system
};

inline constexpr std::array<DiagnosticDomain, 7> allDiagnosticDomains{
    DiagnosticDomain::iCloud,  DiagnosticDomain::finder, DiagnosticDomain::network,
    DiagnosticDomain::storage, DiagnosticDomain::power,  DiagnosticDomain::performance,
    DiagnosticDomain::system,
};

// The stored string, which is also the name shown to the user.
QString rawValue(DiagnosticDomain domain);
std::optional<DiagnosticDomain> diagnosticDomainFromRawValue(const QString &text);

enum class DiagnosticSeverity
{
    info,
    ok,
    warning,
    error
};

QString rawValue(DiagnosticSeverity severity);
std::optional<DiagnosticSeverity> diagnosticSeverityFromRawValue(const QString &text);
// Higher is more severe: ok 0, info 1, warning 2, error 3.
int sortRank(DiagnosticSeverity severity);

struct DiagnosticFinding
{
    QUuid id;
    DiagnosticDomain domain = DiagnosticDomain::system;
    DiagnosticSeverity severity = DiagnosticSeverity::info;
    QString title;
    QString detail;
    QDateTime observedAt;

    friend bool operator==(const DiagnosticFinding &, const DiagnosticFinding &) = default;
    QJsonObject toJson() const;
    static std::optional<DiagnosticFinding> fromJson(const QJsonValue &value);
};

// The one order of findings: domain by stored string in code-unit order, then
// more severe first. Stable, so equal findings keep the probes' order.
bool findingPrecedes(const DiagnosticFinding &a, const DiagnosticFinding &b);
void sortFindings(QList<DiagnosticFinding> &findings);

struct SafetyCriterion
{
    QUuid id;
    QString title;
    bool isPassing = false;
    QString detail;
};
