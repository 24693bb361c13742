#include "Views/IncidentFilterModel.h"

#include "Views/IncidentListModel.h"

IncidentFilterModel::IncidentFilterModel(int step, QObject *parent)
    : QSortFilterProxyModel(parent), m_step(step), m_limit(step)
{
    // Every change of the source is decided anew over all rows, below.
    setDynamicSortFilter(false);
}

void IncidentFilterModel::setSourceModel(QAbstractItemModel *source)
{
    for (const QMetaObject::Connection &connection : std::as_const(m_connections))
        disconnect(connection);
    m_connections.clear();
    if (source) {
        // Connected before the proxy's own handlers, so that these find the rows decided.
        const auto before = [this, source](auto signal) {
            m_connections.append(connect(source, signal, this, &IncidentFilterModel::decide));
        };
        before(&QAbstractItemModel::modelReset);
        before(&QAbstractItemModel::rowsInserted);
        before(&QAbstractItemModel::rowsRemoved);
        before(&QAbstractItemModel::rowsMoved);
        before(&QAbstractItemModel::layoutChanged);
    }
    QSortFilterProxyModel::setSourceModel(source);
    if (source) {
        // A changed or added row moves the limit's line for the rows after it.
        const auto after = [this, source](auto signal) {
            m_connections.append(connect(source, signal, this, &IncidentFilterModel::decideAndRefilter));
        };
        after(&QAbstractItemModel::dataChanged);
        after(&QAbstractItemModel::rowsInserted);
        after(&QAbstractItemModel::rowsRemoved);
        after(&QAbstractItemModel::rowsMoved);
    }
    decideAndRefilter();
}

void IncidentFilterModel::setFilter(const IncidentFilter &filter)
{
    if (filter == m_filter)
        return;
    // Most rows change: one reset costs the list one layout rather than one per run of rows.
    beginResetModel();
    m_filter = filter;
    m_limit = m_step;
    decide();
    endResetModel();
}

void IncidentFilterModel::showMore()
{
    if (!hasMore())
        return;
    m_limit += m_step;
    decideAndRefilter();
}

bool IncidentFilterModel::filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const
{
    return !sourceParent.isValid() && sourceRow < m_accepted.size() && m_accepted.at(sourceRow);
}

void IncidentFilterModel::decide()
{
    const QAbstractItemModel *source = sourceModel();
    const int rows = source ? source->rowCount() : 0;
    m_accepted.fill(false, rows);
    m_passing = 0;
    for (int row = 0; row < rows; ++row) {
        const auto incident =
            source->index(row, 0).data(IncidentListModel::recordRole).value<IncidentRecord>();
        if (!m_filter.passes(incident))
            continue;
        m_accepted[row] = m_passing < m_limit;
        ++m_passing;
    }
}

void IncidentFilterModel::decideAndRefilter()
{
    decide();
    invalidateFilter();
}
