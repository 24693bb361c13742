#pragma once

#include "Models/Clock.h"
#include "Models/Domain.h"

#include <QList>
#include <QWidget>

class DashboardViewModel;
class ElidedLabel;
class QLabel;
class QPushButton;
class QVBoxLayout;

// The dashboard's "Top Blockers" card: the count of all blockers and rows for the first
// five, each with its reason, file, path, details, folder, age and "Reveal in Finder".
// Only those five are ever turned into widgets or texts; the row widgets are made once
// and filled again for every new report, so a new report costs one relayout.
class BlockersCardView final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BlockersCardView)

public:
    static constexpr qsizetype shownBlockers = 5;

    BlockersCardView(DashboardViewModel *viewModel, Clock clock, QWidget *parent = nullptr);

    // Reads the coordinator's current report; rows are filled again only for blockers
    // that read differently, the ages on every call.
    void showValues();

    QLabel *countLabel() const { return m_count; }
    // The rows in use, in the report's order.
    QList<QWidget *> rows() const;
    // The empty-state panel while there are no blockers, else null.
    QWidget *emptyState() const;

    // "2d 3h old", or "Unknown age" without a date or a text for the interval.
    static QString ageText(const std::optional<QDateTime> &lastModified, const QDateTime &now);
    // The last path component, or the whole path when that is empty.
    static QString fileName(const QString &filePath);
    static QColor iconColor(BlockerReason reason);

private:
    struct Row
    {
        QWidget *panel;
        QLabel *icon;
        QLabel *reason;
        QLabel *age;
        QLabel *name;
        ElidedLabel *path;
        ElidedLabel *details;
        QLabel *folder;
        QPushButton *reveal;
    };
    Row blockerRow(qsizetype index);
    void fillRow(qsizetype index, const SyncBlocker &blocker);

    DashboardViewModel *m_viewModel;
    Clock m_clock;
    QLabel *m_count;
    QVBoxLayout *m_list;
    QWidget *m_empty;
    QList<Row> m_rows;
    qsizetype m_inUse = 0;
    // The paths the rows' buttons reveal.
    QStringList m_paths;
    // The blockers the rows show, without their ids (every scan gives new ones), to fill
    // the rows again only when they read differently.
    std::optional<QList<SyncBlocker>> m_shown;
};
