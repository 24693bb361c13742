#pragma once

#include "Models/Incident.h"

#include <QCoreApplication>
#include <QList>
#include <QString>

#include <array>
#include <optional>

// Which incidents the incident centre lists: by whether they are resolved, and by severity.
enum class IncidentScope
{
    all,
    active,
    resolved
};
enum class IncidentSeverityFilter
{
    all,
    warning,
    error
};

// The scope and severity filter of the incident centre, and the rule an incident passes them by.
struct IncidentFilter
{
    Q_DECLARE_TR_FUNCTIONS(IncidentFilter)

public:
    static constexpr std::array<IncidentScope, 3> allScopes{IncidentScope::all, IncidentScope::active,
                                                            IncidentScope::resolved};
    static constexpr std::array<IncidentSeverityFilter, 3> allSeverityFilters{
        IncidentSeverityFilter::all, IncidentSeverityFilter::warning, IncidentSeverityFilter::error};

    static QString rawValue(IncidentScope scope);
    static QString title(IncidentScope scope);
    static std::optional<IncidentScope> scopeFromRawValue(const QString &text);
    static QString rawValue(IncidentSeverityFilter filter);
    static QString title(IncidentSeverityFilter filter);
    static std::optional<IncidentSeverityFilter> severityFilterFromRawValue(const QString &text);

    IncidentScope scope = IncidentScope::active;
    IncidentSeverityFilter severity = IncidentSeverityFilter::all;

    bool passes(const IncidentRecord &incident) const;
    // The incidents that pass, in the order given.
    QList<IncidentRecord> filtered(const QList<IncidentRecord> &incidents) const;

    friend bool operator==(const IncidentFilter &, const IncidentFilter &) = default;
};
