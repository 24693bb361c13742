#pragma once

#include "Models/Incident.h"

#include <QAbstractListModel>
#include <QList>

class DashboardViewModel;

// The coordinator's incident register as a list, one row per record in register order. A
// publication that changes records in place tells their rows alone, so the list keeps its
// rows, their buttons and the keyboard focus; any other change resets it.
class IncidentListModel final : public QAbstractListModel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(IncidentListModel)

public:
    enum Role
    {
        // The IncidentRecord itself.
        recordRole = Qt::UserRole + 1,
        detailRole,
        occurrenceLineRole,
        // "Active" or "Resolved", and its colour.
        badgeRole,
        badgeColorRole,
        symbolRole,
        symbolColorRole,
        // "Mark Resolved" or "Reopen".
        buttonTextRole,
    };

    // "Network • 3 occurrences • First Dec 17, 3:04 PM • Last Dec 18, 9:30 AM"
    static QString occurrenceLine(const IncidentRecord &incident);

    explicit IncidentListModel(DashboardViewModel *viewModel, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

private:
    void takeIncidents();

    DashboardViewModel *m_viewModel;
    // The register as the coordinator last published it, shared with it rather than copied.
    QList<IncidentRecord> m_incidents;
};
