/*
 * Decides which incidents are listed, by resolved state and severity together, and maps each
 * choice to its stored text and translated title. The name tables are indexed by enumerator value,
 * while the reverse lookups walk the choice arrays of the header and compare stored texts.
 * filtered applies passes to one incident after another.
 */
#include "Models/IncidentFilter.h"

#include <QCoreApplication>

using namespace Qt::StringLiterals;

namespace {

// The stored text and the shown title of each choice, both the system's own.
struct ChoiceNames
{
    QLatin1StringView rawValue;
    // Untranslated source text; title() passes it to tr at each call, so the result follows the
    // translator installed then.
    const char *title;
};

// Rows must stand in the order of the IncidentScope enumerators, because the enumerator's value is
// the index: active is 1 and picks the second row.
constexpr ChoiceNames scopeNames[] = {
    {"all"_L1, QT_TRANSLATE_NOOP("IncidentFilter", "All")},
    {"active"_L1, QT_TRANSLATE_NOOP("IncidentFilter", "Active")},
    {"resolved"_L1, QT_TRANSLATE_NOOP("IncidentFilter", "Resolved")},
};

// Same rule as above, for IncidentSeverityFilter.
constexpr ChoiceNames severityNames[] = {
    {"all"_L1, QT_TRANSLATE_NOOP("IncidentFilter", "All")},
    {"warning"_L1, QT_TRANSLATE_NOOP("IncidentFilter", "Warnings")},
    {"error"_L1, QT_TRANSLATE_NOOP("IncidentFilter", "Errors")},
};

} // namespace

QString IncidentFilter::rawValue(IncidentScope scope)
{
    return scopeNames[static_cast<int>(scope)].rawValue;
}

QString IncidentFilter::title(IncidentScope scope)
{
    return tr(scopeNames[static_cast<int>(scope)].title);
}

// The match is exact and case-sensitive: "active" is found, while "Active" or an empty text gives
// nullopt.
std::optional<IncidentScope> IncidentFilter::scopeFromRawValue(const QString &text)
{
    for (IncidentScope scope : allScopes) {
        if (rawValue(scope) == text)
            return scope;
    }
    return std::nullopt;
}

QString IncidentFilter::rawValue(IncidentSeverityFilter filter)
{
    return severityNames[static_cast<int>(filter)].rawValue;
}

QString IncidentFilter::title(IncidentSeverityFilter filter)
{
    return tr(severityNames[static_cast<int>(filter)].title);
}

std::optional<IncidentSeverityFilter> IncidentFilter::severityFilterFromRawValue(const QString &text)
{
    for (IncidentSeverityFilter filter : allSeverityFilters) {
        if (rawValue(filter) == text)
            return filter;
    }
    return std::nullopt;
}

bool IncidentFilter::passes(const IncidentRecord &incident) const
{
    bool inScope = true;
    switch (scope) {
    case IncidentScope::all:
        break;
    case IncidentScope::active:
        inScope = !incident.isResolved;
        break;
    case IncidentScope::resolved:
        inScope = incident.isResolved;
        break;
    }
    // Severity is matched by equality, not as a threshold: the warning choice drops errors, and an
    // info incident passes under all alone. With the default filter, a resolved error has inScope
    // false and is refused.
    switch (severity) {
    case IncidentSeverityFilter::all:
        return inScope;
    case IncidentSeverityFilter::warning:
        return inScope && incident.severity == DiagnosticSeverity::warning;
    case IncidentSeverityFilter::error:
        return inScope && incident.severity == DiagnosticSeverity::error;
    }
    // Reached just when severity holds a value outside the enumerators; the scope alone then
    // decides.
    return inScope;
}

QList<IncidentRecord> IncidentFilter::filtered(const QList<IncidentRecord> &incidents) const
{
    QList<IncidentRecord> kept;
    for (const IncidentRecord &incident : incidents) {
        if (passes(incident))
            kept.append(incident);
    }
    return kept;
}
