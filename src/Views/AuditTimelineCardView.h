#pragma once

#include "Models/Domain.h"

#include <QList>
#include <QUuid>
#include <QWidget>

class DashboardViewModel;
class ElidedLabel;
class QLabel;
class QPushButton;
class QVBoxLayout;
class ScoreTimelineChartView;

// The dashboard's "Audit Timeline" card: "Export Proof Packet" with the outcome of the
// latest export, the score chart of the recent scans and one line per recent scan,
// newest first.
class AuditTimelineCardView final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AuditTimelineCardView)

public:
    explicit AuditTimelineCardView(DashboardViewModel *viewModel, QWidget *parent = nullptr);

    // Reads the coordinator's export note and recent history.
    void showValues();

    QPushButton *exportButton() const { return m_export; }
    QLabel *exportNote() const { return m_note; }
    ScoreTimelineChartView *chart() const { return m_chart; }
    // The lines in use, newest first.
    QList<QWidget *> rows() const { return m_rows; }
    QWidget *emptyState() const { return m_empty; }

    // The colour of a score by health state, and of the verdict badge.
    static QColor scoreColor(HealthState status);
    static QColor badgeColor(bool safeToClose);

private:
    struct Line
    {
        QWidget *row;
        QLabel *time;
        QLabel *score;
        QLabel *badge;
        QLabel *blockers;
        QLabel *local;
        ElidedLabel *reason;
    };
    Line timelineRow();
    void fillRow(const Line &line, const ScanSnapshot &snapshot);

    DashboardViewModel *m_viewModel;
    QPushButton *m_export;
    QLabel *m_note;
    QWidget *m_empty = nullptr;
    ScoreTimelineChartView *m_chart;
    QVBoxLayout *m_list;
    QList<Line> m_lines;
    QList<QWidget *> m_rows;
    QList<QUuid> m_shownIds;
    bool m_built = false;
};
