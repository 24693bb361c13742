#pragma once

#include "Models/Domain.h"

#include <QList>
#include <QWidget>

class DashboardViewModel;
class QLabel;
class QVBoxLayout;

// The dashboard's "Safe Next Actions" card: the report's recommended actions in rank
// order, each as its rank, title and wrapping detail. No actions leave the header alone.
class NextActionsCardView final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(NextActionsCardView)

public:
    explicit NextActionsCardView(DashboardViewModel *viewModel, QWidget *parent = nullptr);

    // Reads the coordinator's current report. The row widgets are made once and filled
    // again only when the actions read differently: every scan gives its actions new ids.
    void showValues();

    // The rows in use, in rank order.
    QList<QWidget *> rows() const;

private:
    struct Row
    {
        QWidget *row;
        QLabel *rank;
        QLabel *title;
        QLabel *detail;
    };
    Row actionRow();

    DashboardViewModel *m_viewModel;
    QVBoxLayout *m_list;
    QList<Row> m_rows;
    qsizetype m_inUse = 0;
    // The actions shown, without their ids.
    std::optional<QList<RecommendedAction>> m_shown;
};
