#pragma once

#include <QList>
#include <QUuid>
#include <QWidget>

class DashboardViewModel;
class QVBoxLayout;

// The dashboard's "Safe Next Actions" card: the report's recommended actions in rank
// order, each as its rank, title and wrapping detail. No actions leave the header alone.
class NextActionsCardView final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(NextActionsCardView)

public:
    explicit NextActionsCardView(DashboardViewModel *viewModel, QWidget *parent = nullptr);

    // Reads the coordinator's current report; rows are rebuilt only for other actions.
    void showValues();

    QList<QWidget *> rows() const { return m_rows; }

private:
    QWidget *actionRow(qint64 rank, const QString &title, const QString &detail, QWidget *parent);

    DashboardViewModel *m_viewModel;
    QVBoxLayout *m_list;
    QWidget *m_rowHolder = nullptr;
    QList<QWidget *> m_rows;
    QList<QUuid> m_shownIds;
};
