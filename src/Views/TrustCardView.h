#pragma once

#include <QList>
#include <QWidget>

class AdaptiveGridLayout;
class DashboardViewModel;
class QLabel;
class ScoreDialView;

// The dashboard's trust card: the "Safe to Close" verdict with the summary, both scores
// and the time of the scan, the score dial, and seven counters as tiles in a grid of
// columns at least 120 wide. Shown inside a card; redrawn by showValues().
class TrustCardView final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TrustCardView)

public:
    explicit TrustCardView(DashboardViewModel *viewModel, QWidget *parent = nullptr);

    // Reads the coordinator's current report and watchlist.
    void showValues();

    QLabel *verdictLabel() const { return m_verdict; }
    QLabel *summaryLabel() const { return m_summary; }
    QLabel *scoresLabel() const { return m_scores; }
    QLabel *updatedLabel() const { return m_updated; }
    ScoreDialView *dial() const { return m_dial; }
    AdaptiveGridLayout *tileGrid() const { return m_grid; }
    QList<QWidget *> tiles() const { return m_tiles; }
    // The value shown by the tile with this title (after any count-up), or empty.
    QString tileValue(const QString &title) const;

    static constexpr int countUpMs = 520;

private:
    QWidget *metricPill(const QString &title);
    void setTileValue(int index, qint64 value, bool animate);

    DashboardViewModel *m_viewModel;
    QLabel *m_verdict;
    QLabel *m_summary;
    QLabel *m_scores;
    QLabel *m_updated;
    ScoreDialView *m_dial;
    AdaptiveGridLayout *m_grid;
    QList<QWidget *> m_tiles;
    QList<QLabel *> m_tileValues;
    QList<qint64> m_shownValues;
};
