#pragma once

#include "Models/Clock.h"
#include "Models/Domain.h"

#include <QList>
#include <QUuid>
#include <QWidget>

class DashboardViewModel;
class QLabel;
class QVBoxLayout;

// The dashboard's "Top Blockers" card: the count of all blockers and rows for the first
// five, each with its reason, file, path, details, folder, age and "Reveal in Finder".
// Only those five are ever turned into widgets or texts.
class BlockersCardView final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BlockersCardView)

public:
    static constexpr qsizetype shownBlockers = 5;

    BlockersCardView(DashboardViewModel *viewModel, Clock clock, QWidget *parent = nullptr);

    // Reads the coordinator's current report; rows are rebuilt only for other blockers,
    // the ages on every call.
    void showValues();

    QLabel *countLabel() const { return m_count; }
    QList<QWidget *> rows() const { return m_rows; }
    QWidget *emptyState() const { return m_empty; }

    // "2d 3h old", or "Unknown age" without a date or a text for the interval.
    static QString ageText(const std::optional<QDateTime> &lastModified, const QDateTime &now);
    // The last path component, or the whole path when that is empty.
    static QString fileName(const QString &filePath);
    static QColor iconColor(BlockerReason reason);

private:
    QWidget *blockerRow(const SyncBlocker &blocker, QWidget *parent);
    void clearRows();

    DashboardViewModel *m_viewModel;
    Clock m_clock;
    QLabel *m_count;
    QVBoxLayout *m_list;
    QWidget *m_empty = nullptr;
    QWidget *m_rowHolder = nullptr;
    QList<QWidget *> m_rows;
    QList<QLabel *> m_ages;
    // The blockers the rows show, to rebuild them only for a new report.
    QList<QUuid> m_shownIds;
};
