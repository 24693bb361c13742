#pragma once

#include "Models/Domain.h"

#include <QList>
#include <QWidget>

class DashboardViewModel;
class QPushButton;
class QVBoxLayout;

// The dashboard's "Critical Folder Watchlist" card: every watched folder with its path
// and a remove button (the folder goes at once, then a refresh; no confirmation), and
// "Add Folder", which opens the coordinator's folder chooser.
class WatchlistCardView final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(WatchlistCardView)

public:
    explicit WatchlistCardView(DashboardViewModel *viewModel, QWidget *parent = nullptr);

    // Reads the coordinator's watchlist store.
    void showValues();

    QPushButton *addButton() const { return m_add; }
    QList<QWidget *> rows() const { return m_rows; }
    QWidget *emptyState() const { return m_empty; }

private:
    QWidget *folderRow(const WatchFolder &folder);

    DashboardViewModel *m_viewModel;
    QPushButton *m_add;
    QVBoxLayout *m_list;
    QWidget *m_empty = nullptr;
    QList<QWidget *> m_rows;
    // The folders the rows show, to rebuild them only when the list changed.
    QList<WatchFolder> m_shown;
    bool m_built = false;
};
