/*
 * Draws a thin capsule bar filled in proportion to a ratio. setRatio turns the ratio into a whole
 * progress value, and paintEvent works out the fill from that value rather than from the ratio
 * itself.
 */
#include "Views/LinearCapacityGauge.h"

#include "Views/Theme.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace {

constexpr int steps = 1000;
constexpr int barHeight = 6;

} // namespace

LinearCapacityGauge::LinearCapacityGauge(QWidget *parent)
    : QProgressBar(parent), m_tint(Theme::named(Theme::NamedColor::green))
{
    setRange(0, steps);
    setTextVisible(false);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void LinearCapacityGauge::setRatio(double ratio)
{
    m_ratio = ratio;
    // NaN and infinities show as empty; clamping alone would let NaN through to the rounding.
    // Finite values outside 0 to 1 stop at the ends, while m_ratio keeps what was given.
    const double shown = std::isfinite(ratio) ? std::clamp(ratio, 0.0, 1.0) : 0.0;
    // A ratio of 0.4567 becomes 457 of 1000.
    setValue(int(std::lround(shown * steps)));
    update();
}

void LinearCapacityGauge::setTint(const QColor &tint)
{
    m_tint = tint;
    update();
}

QSize LinearCapacityGauge::sizeHint() const
{
    return {160, barHeight};
}

QSize LinearCapacityGauge::minimumSizeHint() const
{
    return {barHeight * 2, barHeight};
}

void LinearCapacityGauge::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF track(0, (height() - barHeight) / 2.0, width(), barHeight);
    const qreal radius = barHeight / 2.0;
    QPainterPath trackPath;
    trackPath.addRoundedRect(track, radius, radius);
    painter.fillPath(trackPath, Theme::white(0.16));
    const qreal filled = track.width() * (value() - minimum()) / qreal(maximum() - minimum());
    if (filled <= 0)
        return;
    // The fill keeps the capsule's rounded ends even when it is shorter than the bar is high.
    QPainterPath fill;
    // At width 160, a value of 10 gives 1.6 pixels, widened here to 6. The intersection below
    // keeps that minimum inside a narrower track.
    fill.addRoundedRect(QRectF(track.left(), track.top(), std::max(filled, qreal(barHeight)), barHeight),
                        radius, radius);
    painter.fillPath(fill.intersected(trackPath), m_tint);
}
