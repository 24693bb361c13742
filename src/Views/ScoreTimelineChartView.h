#pragma once

#include "Models/Domain.h"

#include <QChartView>
#include <QList>
#include <QPointF>

class QAreaSeries;
class QDateTimeAxis;
class QLineSeries;
class QScatterSeries;
class QValueAxis;

// The upload trust score of recent scans over time: a soft teal area under a teal line,
// one smooth curve through every scan, with a white dot per scan, oldest at the left.
// The score axis always runs from 0 to 100, with a little room beyond both ends and both
// ends of the time range for the dots. 140 high; its width follows its container.
class ScoreTimelineChartView final : public QChartView
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ScoreTimelineChartView)

public:
    ScoreTimelineChartView(const QList<ScanSnapshot> &snapshots, bool motionEnabled,
                           QWidget *parent = nullptr);

    // A changed list eases in over 0.6 s with motion on, and shows at once with it off.
    void setSnapshots(const QList<ScanSnapshot> &snapshots, bool motionEnabled);

    // The snapshots by time, oldest first; equal times keep their given order.
    static QList<ScanSnapshot> ascendingSnapshots(const QList<ScanSnapshot> &snapshots);
    // A centripetal Catmull-Rom curve (alpha 0.5) through the points in order, sampled
    // with the given number of steps per segment; the points themselves are among the
    // samples. Coordinates are scaled by `scale` while the knots are worked out.
    static QList<QPointF> smoothCurve(const QList<QPointF> &points, int stepsPerSegment,
                                      QPointF scale = QPointF(1, 1));

    QLineSeries *lineSeries() const { return m_line; }
    QAreaSeries *areaSeries() const { return m_area; }
    QScatterSeries *pointSeries() const { return m_points; }
    QDateTimeAxis *timeAxis() const { return m_timeAxis; }
    QValueAxis *scoreAxis() const { return m_scoreAxis; }

    static constexpr int animationMs = 600;
    static constexpr int stepsPerSegment = 24;
    // The room beyond the scores 0 and 100, in score points, and beyond the first and the
    // last scan, as a share of the time between them.
    static constexpr double scorePadding = 5;
    static constexpr double timePadding = 0.02;

private:
    void redrawCurve();

    QList<ScanSnapshot> m_ascending;
    QLineSeries *m_line;
    QLineSeries *m_areaUpper;
    QLineSeries *m_areaLower;
    QAreaSeries *m_area;
    QScatterSeries *m_points;
    QDateTimeAxis *m_timeAxis;
    QValueAxis *m_scoreAxis;
};
