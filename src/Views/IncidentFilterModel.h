#pragma once

#include "Models/IncidentFilter.h"

#include <QList>
#include <QSortFilterProxyModel>

// The rows of an incident list that pass an IncidentFilter, in their order, and of those
// only the first `limit`: a long list is shown a part at a time, `step` rows more each time.
class IncidentFilterModel final : public QSortFilterProxyModel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(IncidentFilterModel)

public:
    explicit IncidentFilterModel(int step, QObject *parent = nullptr);

    // The source rows give their IncidentRecord under IncidentListModel::recordRole.
    void setSourceModel(QAbstractItemModel *source) override;

    const IncidentFilter &filter() const { return m_filter; }
    // A new filter shows its first `step` rows.
    void setFilter(const IncidentFilter &filter);
    int limit() const { return m_limit; }
    // More rows pass the filter than the limit lets through.
    bool hasMore() const { return m_passing > m_limit; }
    // Lets `step` rows more through, after the ones shown.
    void showMore();

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;

private:
    // Which source rows pass and are within the limit, worked out once for all rows: a
    // row's place under the limit depends on the rows before it.
    void decide();
    void decideAndRefilter();

    IncidentFilter m_filter;
    int m_step;
    int m_limit;
    QList<bool> m_accepted;
    qsizetype m_passing = 0;
    QList<QMetaObject::Connection> m_connections;
};
