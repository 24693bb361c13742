/*
 * Holds the view model's incident list as table rows and turns each record into the texts, colours
 * and symbols that a card needs. The constructor takes the list once, then incidentsChanged drives
 * takeIncidents, which compares the new list with the held one and picks the smallest signal that
 * describes the difference. Views answer those signals by asking data() again, which derives every
 * role from the held record on request, so nothing derived is stored or can go stale.
 */
#include "Views/IncidentListModel.h"

#include "Models/DisplayFormat.h"
#include "ViewModels/DashboardViewModel.h"
#include "Views/DiagnosticsDomainView.h"
#include "Views/Theme.h"

#include <QColor>

using namespace Qt::StringLiterals;

QString IncidentListModel::occurrenceLine(const IncidentRecord &incident)
{
    // Only exactly 1 takes the singular, so a count of 0 reads "0 occurrences".
    const QString count = incident.occurrences == 1
                              ? tr("1 occurrence")
                              : tr("%1 occurrences").arg(QString::number(incident.occurrences));
    const QString bullet = u"•"_s;
    return QStringList{::rawValue(incident.domain),
                       bullet,
                       count,
                       bullet,
                       tr("First %1").arg(DisplayFormat::monthDayTime(incident.firstSeen, false)),
                       bullet,
                       tr("Last %1").arg(DisplayFormat::monthDayTime(incident.lastSeen, false))}
        .join(u' ');
}

IncidentListModel::IncidentListModel(DashboardViewModel *viewModel, QObject *parent)
    : QAbstractListModel(parent), m_viewModel(viewModel), m_incidents(viewModel->incidents())
{
    connect(m_viewModel, &DashboardViewModel::incidentsChanged, this, &IncidentListModel::takeIncidents);
}

int IncidentListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_incidents.size());
}

QVariant IncidentListModel::data(const QModelIndex &index, int role) const
{
    // Rejects an invalid, out-of-range, nested or foreign index, since at() below needs a row
    // inside the list.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const IncidentRecord &incident = m_incidents.at(index.row());
    // Shared by the badge and the spoken description, so both name the same state.
    const auto badge = [&] { return incident.isResolved ? tr("Resolved") : tr("Active"); };
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
    case Qt::ToolTipRole:
        return incident.title;
    case Qt::AccessibleDescriptionRole:
        // What the card draws besides its title, read out in the order drawn.
        return QStringList{DiagnosticsDomainView::severityLook(incident.severity).badge, badge(),
                           incident.lastDetail, occurrenceLine(incident)}
            .join(u". "_s);
    case recordRole:
        return QVariant::fromValue(incident);
    case detailRole:
        return incident.lastDetail;
    case occurrenceLineRole:
        return occurrenceLine(incident);
    case badgeRole:
        return badge();
    case badgeColorRole:
        return Theme::named(incident.isResolved ? Theme::NamedColor::green : Theme::NamedColor::orange);
    case symbolRole:
        return DiagnosticsDomainView::severityLook(incident.severity).symbol;
    case symbolColorRole:
        return Theme::named(DiagnosticsDomainView::severityLook(incident.severity).color);
    case buttonTextRole:
        return incident.isResolved ? tr("Reopen") : tr("Mark Resolved");
    default:
        return {};
    }
}

void IncidentListModel::takeIncidents()
{
    const QList<IncidentRecord> &published = m_viewModel->incidents();
    // Only rows present in both lists can be compared by id; a row beyond them is either new or
    // gone.
    const qsizetype kept = std::min(m_incidents.size(), published.size());
    bool sameRecords = true;
    for (qsizetype row = 0; row < kept && sameRecords; ++row)
        sameRecords = m_incidents.at(row).id == published.at(row).id;
    // A shorter list resets even when its ids match: A, B, C becoming A, B is not announced as a
    // removal.
    if (!sameRecords || published.size() < m_incidents.size()) {
        beginResetModel();
        m_incidents = published;
        endResetModel();
        return;
    }
    // The same records, changed in place, with any new ones after them.
    const QList<IncidentRecord> before = m_incidents;
    if (published.size() > before.size()) {
        // Going from 3 records to 5 announces rows 3 to 4. The list must be replaced between the
        // begin and end calls, because rowCount() reads it.
        beginInsertRows({}, int(before.size()), int(published.size() - 1));
        m_incidents = published;
        endInsertRows();
    } else {
        m_incidents = published;
    }
    // Neighbouring changed rows share one signal: changes in rows 1, 2 and 4 send 1 to 2, then 4
    // to 4. This runs after the replacement, so views that read back at once get the new records.
    for (qsizetype row = 0; row < kept;) {
        if (before.at(row) == published.at(row)) {
            ++row;
            continue;
        }
        qsizetype last = row;
        while (last + 1 < kept && before.at(last + 1) != published.at(last + 1))
            ++last;
        emit dataChanged(index(int(row)), index(int(last)));
        row = last + 1;
    }
}
