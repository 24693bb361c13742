/*
 * Draws scan scores over time as a filled curve with dots, against fixed score marks and a time
 * axis fitted to the data. The constructor builds the series and axes, ties them together and ends
 * by handing over the first list. setSnapshots() sorts and keeps the list, then sets the dots and
 * the time range, and redrawCurve() computes the line and the area from what was kept. A change of
 * the plot's area calls redrawCurve() alone, so that method relies on the list and the time range
 * already being in place.
 */
#include "Views/ScoreTimelineChartView.h"

#include "Models/DisplayFormat.h"
#include "Views/Theme.h"

#include <QAreaSeries>
#include <QChart>
#include <QDateTimeAxis>
#include <QEasingCurve>
#include <QGraphicsLayout>
#include <QLineSeries>
#include <QLocale>
#include <QScatterSeries>
#include <QValueAxis>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

ScoreTimelineChartView::ScoreTimelineChartView(const QList<ScanSnapshot> &snapshots, bool motionEnabled,
                                               QWidget *parent)
    // Given the chart it keeps: the default one setChart() would replace is never freed.
    : QChartView(new QChart, parent), m_line(new QLineSeries), m_areaUpper(new QLineSeries),
      m_areaLower(new QLineSeries), m_area(new QAreaSeries(m_areaUpper, m_areaLower)),
      m_points(new QScatterSeries), m_timeAxis(new QDateTimeAxis), m_scoreAxis(new QValueAxis)
{
    setObjectName(u"scoreTimelineChart"_s);
    setFixedHeight(140);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setRenderHint(QPainter::Antialiasing);
    setFrameShape(QFrame::NoFrame);
    setStyleSheet(u"background: transparent"_s);
    setAccessibleName(tr("Score timeline"));
    // An area series does not own the lines that bound it.
    m_areaUpper->setParent(m_area);
    m_areaLower->setParent(m_area);

    QChart *chart = this->chart();
    chart->setBackgroundVisible(false);
    chart->setPlotAreaBackgroundVisible(false);
    chart->legend()->hide();
    chart->setMargins(QMargins(0, 4, 4, 0));
    chart->layout()->setContentsMargins(0, 0, 0, 0);
    chart->setBackgroundRoundness(0);

    // The gradient runs from 0 to 1 over the filled shape's own bounding box, so the stronger teal
    // sits at the curve's highest point, not at the top of the plot.
    QLinearGradient fill(0, 0, 0, 1);
    fill.setCoordinateMode(QGradient::ObjectBoundingMode);
    fill.setColorAt(0, Theme::named(Theme::NamedColor::teal, 0.25));
    fill.setColorAt(1, Theme::named(Theme::NamedColor::teal, 0.05));
    m_area->setBrush(fill);
    m_area->setPen(Qt::NoPen);
    m_line->setPen(
        QPen(Theme::named(Theme::NamedColor::teal), 2.5, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
    m_points->setMarkerShape(QScatterSeries::MarkerShapeCircle);
    m_points->setMarkerSize(5);
    m_points->setColor(Theme::white());
    m_points->setBorderColor(Theme::white());
    m_points->setPen(Qt::NoPen);
    // Series are drawn in the order they are added: the line lies over the area, and the dots over
    // both.
    chart->addSeries(m_area);
    chart->addSeries(m_line);
    chart->addSeries(m_points);

    const QColor labels = Theme::white(0.7);
    const QColor grid = Theme::white(0.14);
    for (QAbstractAxis *axis :
         {static_cast<QAbstractAxis *>(m_timeAxis), static_cast<QAbstractAxis *>(m_scoreAxis)}) {
        axis->setLabelsColor(labels);
        axis->setLabelsFont(Theme::font(Theme::TextStyle::caption2));
        axis->setGridLineColor(grid);
        axis->setLinePenColor(grid);
    }
    m_timeAxis->setTickCount(4);
    // A little room beyond 0 and 100, so the dots and the line at either end are drawn
    // whole; the marks stay at 0, 25, ..., 100.
    m_scoreAxis->setRange(-scorePadding, 100 + scorePadding);
    // Dynamic ticks count from the anchor in steps of 25. A fixed tick count would divide -5...105
    // evenly and put the first mark at -5.
    m_scoreAxis->setTickType(QValueAxis::TicksDynamic);
    m_scoreAxis->setTickAnchor(0);
    m_scoreAxis->setTickInterval(25);
    m_scoreAxis->setLabelFormat(u"%d"_s);
    chart->addAxis(m_timeAxis, Qt::AlignBottom);
    chart->addAxis(m_scoreAxis, Qt::AlignLeft);
    // A series can be attached only to an axis of the same chart, so this loop has to follow
    // addSeries() and addAxis().
    for (QAbstractSeries *series :
         {static_cast<QAbstractSeries *>(m_area), static_cast<QAbstractSeries *>(m_line),
          static_cast<QAbstractSeries *>(m_points)}) {
        series->attachAxis(m_timeAxis);
        series->attachAxis(m_scoreAxis);
    }
    // Only the timing is set here; setSnapshots() decides for each list whether an animation runs.
    chart->setAnimationDuration(animationMs);
    chart->setAnimationEasingCurve(QEasingCurve::InOutQuad);
    // The knots of the curve depend on the plot's shape.
    connect(chart, &QChart::plotAreaChanged, this, &ScoreTimelineChartView::redrawCurve);
    setSnapshots(snapshots, motionEnabled);
}

QList<ScanSnapshot> ScoreTimelineChartView::ascendingSnapshots(const QList<ScanSnapshot> &snapshots)
{
    QList<ScanSnapshot> ascending = snapshots;
    std::stable_sort(ascending.begin(), ascending.end(),
                     [](const ScanSnapshot &a, const ScanSnapshot &b) { return a.timestamp < b.timestamp; });
    return ascending;
}

QList<QPointF> ScoreTimelineChartView::smoothCurve(const QList<QPointF> &points, int stepsPerSegment,
                                                   QPointF scale)
{
    // Repeated points add nothing to the curve and would make a knot interval of zero.
    QList<QPointF> p;
    for (const QPointF &point : points) {
        // Compares with the last point kept, so only neighbours are merged: A, A, B, A becomes A,
        // B, A.
        if (p.isEmpty() || p.last() != point)
            p.append(point);
    }
    // There is no segment to sample: the result is empty or the single point.
    if (p.size() < 2)
        return p;
    auto scaled = [scale](QPointF point) { return QPointF(point.x() * scale.x(), point.y() * scale.y()); };
    auto knotStep = [&](QPointF a, QPointF b) {
        // The square root of the scaled distance is what alpha 0.5 means: points 9 apart get a
        // knot step of 3. The floor of 1e-9 keeps the divisions below finite when scaling makes a
        // distance vanish.
        const QPointF d = scaled(b) - scaled(a);
        return std::max(1e-9, std::pow(std::hypot(d.x(), d.y()), 0.5));
    };
    QList<QPointF> curve;
    curve.append(p.first());
    for (qsizetype i = 0; i + 1 < p.size(); ++i) {
        const QPointF p1 = p.at(i);
        const QPointF p2 = p.at(i + 1);
        // The ends are extended by mirroring their neighbours.
        const QPointF p0 = i > 0 ? p.at(i - 1) : p1 * 2 - p2;
        // With p1 = (0, 10) and p2 = (4, 20) as the only points, p0 is (-4, 0) and p3 is (8, 30),
        // so a lone segment comes out straight.
        const QPointF p3 = i + 2 < p.size() ? p.at(i + 2) : p2 * 2 - p1;
        const double t0 = 0;
        const double t1 = t0 + knotStep(p0, p1);
        const double t2 = t1 + knotStep(p1, p2);
        const double t3 = t2 + knotStep(p2, p3);
        for (int step = 1; step <= stepsPerSegment; ++step) {
            // The segment's end is copied, not computed, so each point is in the result without
            // rounding error. Three distinct points at 24 steps give 1 + 2 * 24 = 49 samples.
            if (step == stepsPerSegment) {
                curve.append(p2);
                break;
            }
            const double t = t1 + (t2 - t1) * step / stepsPerSegment;
            // Repeated linear blending: three blends of neighbouring points, then two blends of
            // those, then one. At t1 the result is p1 and at t2 it is p2, which is why adjoining
            // segments meet.
            const QPointF a1 = p0 * ((t1 - t) / (t1 - t0)) + p1 * ((t - t0) / (t1 - t0));
            const QPointF a2 = p1 * ((t2 - t) / (t2 - t1)) + p2 * ((t - t1) / (t2 - t1));
            const QPointF a3 = p2 * ((t3 - t) / (t3 - t2)) + p3 * ((t - t2) / (t3 - t2));
            const QPointF b1 = a1 * ((t2 - t) / (t2 - t0)) + a2 * ((t - t0) / (t2 - t0));
            const QPointF b2 = a2 * ((t3 - t) / (t3 - t1)) + a3 * ((t - t1) / (t3 - t1));
            curve.append(b1 * ((t2 - t) / (t2 - t1)) + b2 * ((t - t1) / (t2 - t1)));
        }
    }
    return curve;
}

void ScoreTimelineChartView::setSnapshots(const QList<ScanSnapshot> &snapshots, bool motionEnabled)
{
    const QList<ScanSnapshot> ascending = ascendingSnapshots(snapshots);
    // Compared before the kept list is overwritten. Setting the same list again therefore does not
    // replay the animation, while the first non-empty list counts as a change.
    const bool changed = ascending != m_ascending;
    m_ascending = ascending;
    // Set before any series is replaced, so that the choice applies to this update.
    chart()->setAnimationOptions(motionEnabled && changed ? QChart::SeriesAnimations : QChart::NoAnimation);

    QList<QPointF> dots;
    for (const ScanSnapshot &snapshot : m_ascending)
        dots.append(QPointF(double(snapshot.timestamp.toMSecsSinceEpoch()), double(snapshot.score)));
    m_points->replace(dots);
    if (m_ascending.isEmpty()) {
        // An empty plot still shows a time axis: the last hour up to now.
        const QDateTime now = QDateTime::currentDateTime();
        m_timeAxis->setRange(now.addSecs(-3600), now);
    } else {
        QDateTime first = m_ascending.first().timestamp;
        QDateTime last = m_ascending.last().timestamp;
        // A single scan, or several at one time, has no span to show; five minutes on either side
        // make it 600 s with the dot in the middle.
        if (first == last) {
            first = first.addSecs(-300);
            last = last.addSecs(300);
        }
        // The same room in time, so the oldest and the newest dot are not cut.
        const qint64 room = std::max<qint64>(1000, qRound64(first.msecsTo(last) * timePadding));
        // Scans an hour apart get 3600000 * 0.02 = 72000 ms of room at each end. The floor of 1000
        // ms matters only for spans under 50 s.
        m_timeAxis->setRange(first.addMSecs(-room), last.addMSecs(room));
        // Times of day within a day (with seconds when the marks are under a minute
        // apart), dates beyond.
        const qint64 span = first.secsTo(last);
        chart()->setLocale(QLocale());
        // The span leaves out the added room. Four ticks make three intervals, so seconds appear
        // below 3 * 60 s: a span of 170 s shows them, and a single scan with its 600 s does not.
        m_timeAxis->setFormat(span <= 86400 ? DisplayFormat::timeFormat(span < 3 * 60)
                                            : DisplayFormat::monthDayFormat());
    }
    // Comes after setRange(), because the curve's scale is read from the time axis.
    redrawCurve();
}

void ScoreTimelineChartView::redrawCurve()
{
    QList<QPointF> points;
    for (const ScanSnapshot &snapshot : m_ascending)
        points.append(QPointF(double(snapshot.timestamp.toMSecsSinceEpoch()), double(snapshot.score)));
    QList<QPointF> curve;
    // One scan makes no curve: the line and the area are emptied below and only the dot remains.
    if (points.size() >= 2) {
        // Knots in screen proportions, so the curve's shape does not depend on the units.
        const QRectF plot = chart()->plotArea();
        const double spanX = std::max(1.0, m_timeAxis->max().toMSecsSinceEpoch() -
                                               double(m_timeAxis->min().toMSecsSinceEpoch()));
        const double width = plot.width() > 0 ? plot.width() : 600;
        const double height = plot.height() > 0 ? plot.height() : 110;
        // The scale turns milliseconds and score points into approximate pixels: at a height of
        // 110 one score point counts as 1.1. It affects the knots only; the samples come back in
        // axis units.
        curve = smoothCurve(points, stepsPerSegment, QPointF(width / spanX, height / 100.0));
        // The curve swings past its points near sharp turns; a score never leaves 0...100.
        for (QPointF &point : curve)
            point.setY(std::clamp(point.y(), 0.0, 100.0));
    }
    m_line->replace(curve);
    m_areaUpper->replace(curve);
    // The lower edge has the same times as the curve at score 0, so the fill stops at the 0 mark
    // and not at the axis end of -5.
    QList<QPointF> baseline;
    for (const QPointF &point : curve)
        baseline.append(QPointF(point.x(), 0));
    m_areaLower->replace(baseline);
}
