#include "Models/IncidentFilter.h"

using namespace Qt::StringLiterals;

QString IncidentFilter::rawValue(IncidentScope scope)
{
    switch (scope) {
    case IncidentScope::all:
        return u"all"_s;
    case IncidentScope::active:
        return u"active"_s;
    case IncidentScope::resolved:
        return u"resolved"_s;
    }
    return u"all"_s;
}

QString IncidentFilter::title(IncidentScope scope)
{
    switch (scope) {
    case IncidentScope::all:
        return tr("All");
    case IncidentScope::active:
        return tr("Active");
    case IncidentScope::resolved:
        return tr("Resolved");
    }
    return tr("All");
}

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
    switch (filter) {
    case IncidentSeverityFilter::all:
        return u"all"_s;
    case IncidentSeverityFilter::warning:
        return u"warning"_s;
    case IncidentSeverityFilter::error:
        return u"error"_s;
    }
    return u"all"_s;
}

QString IncidentFilter::title(IncidentSeverityFilter filter)
{
    switch (filter) {
    case IncidentSeverityFilter::all:
        return tr("All");
    case IncidentSeverityFilter::warning:
        return tr("Warnings");
    case IncidentSeverityFilter::error:
        return tr("Errors");
    }
    return tr("All");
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
    switch (severity) {
    case IncidentSeverityFilter::all:
        return inScope;
    case IncidentSeverityFilter::warning:
        return inScope && incident.severity == DiagnosticSeverity::warning;
    case IncidentSeverityFilter::error:
        return inScope && incident.severity == DiagnosticSeverity::error;
    }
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
