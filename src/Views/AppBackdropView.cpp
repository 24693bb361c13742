#include "Views/AppBackdropView.h"

#include "Views/Theme.h"

#include <QEasingCurve>
#include <QLinearGradient>
#include <QPaintEvent>
#include <QPainter>
#include <QRadialGradient>

#include <cmath>

namespace {

struct OrbShape
{
    qreal diameter;
    qreal blur;
    QPointF restOffset;
    QPointF movedOffset;
};

constexpr OrbShape orbOneShape{420, 80, {170, -80}, {-210, -220}};
constexpr OrbShape orbTwoShape{380, 95, {-180, 40}, {210, 230}};

// A filled circle softened by a blur of the given radius: opaque inside, half at the rim,
// fading out one blur radius beyond it.
QPixmap orbPixmap(const OrbShape &shape, const QColor &color)
{
    const qreal outer = shape.diameter / 2 + shape.blur;
    const int side = int(outer * 2);
    QPixmap pixmap(side, side);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    QRadialGradient gradient(QPointF(outer, outer), outer);
    // A blurred disc: the edge profile of a Gaussian blur of the given radius.
    const qreal radius = shape.diameter / 2;
    const qreal sigma = shape.blur / 2;
    constexpr int steps = 32;
    for (int i = 0; i <= steps; ++i) {
        const qreal distance = outer * i / steps;
        const qreal share = 0.5 * (1 + std::erf((radius - distance) / (sigma * M_SQRT2)));
        QColor c = color;
        c.setAlphaF(float(color.alphaF() * (i == steps ? 0 : share)));
        gradient.setColorAt(qreal(i) / steps, c);
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(gradient);
    painter.drawEllipse(QRectF(0, 0, side, side));
    return pixmap;
}

QPointF lerp(QPointF from, QPointF to, qreal t)
{
    return from + (to - from) * t;
}

} // namespace

AppBackdropView::AppBackdropView(VisualStyle style, bool motionEnabled, QWidget *parent)
    : QWidget(parent), m_style(style), m_motionEnabled(motionEnabled),
      m_orbOne(orbPixmap(orbOneShape, Theme::named(Theme::NamedColor::teal, 0.32))),
      m_orbTwo(orbPixmap(orbTwoShape, Theme::named(Theme::NamedColor::blue, 0.28)))
{
    setObjectName(QStringLiteral("appBackdrop"));
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    m_frameTimer.setInterval(frameIntervalMs);
    connect(&m_frameTimer, &QTimer::timeout, this, &AppBackdropView::showFrame);
}

void AppBackdropView::setStyle(VisualStyle style)
{
    if (style == m_style)
        return;
    m_style = style;
    // The look is swapped, not carried on: new orbs appear at rest until the next showing.
    stopDrift();
    m_background = QPixmap();
    update();
}

void AppBackdropView::setMotionEnabled(bool enabled)
{
    if (enabled == m_motionEnabled)
        return;
    m_motionEnabled = enabled;
    // Motion off must leave nothing moving on screen.
    if (!enabled)
        stopDrift();
    else if (isVisible() && m_style == VisualStyle::liquid)
        startDrift();
}

QPointF AppBackdropView::orbOneOffset() const
{
    return lerp(orbOneShape.restOffset, orbOneShape.movedOffset, m_orbOneProgress);
}

QPointF AppBackdropView::orbTwoOffset() const
{
    return lerp(orbTwoShape.restOffset, orbTwoShape.movedOffset, m_orbTwoProgress);
}

qreal AppBackdropView::driftProgress(qint64 elapsedMs, int periodMs)
{
    static const QEasingCurve easing(QEasingCurve::InOutSine);
    const qint64 leg = elapsedMs / periodMs;
    const qreal eased = easing.valueForProgress(qreal(elapsedMs % periodMs) / periodMs);
    return leg % 2 == 0 ? eased : 1 - eased;
}

void AppBackdropView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!m_motionEnabled || m_style != VisualStyle::liquid)
        return;
    if (m_driftStarted) {
        // Nothing drifted while unseen: carry on from where the orbs were.
        m_sinceShown.start();
        m_frameTimer.start();
        return;
    }
    startDrift();
}

void AppBackdropView::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    if (m_frameTimer.isActive()) {
        m_driftedBeforeMs = driftedMs();
        m_sinceShown.invalidate();
        m_frameTimer.stop();
    }
}

void AppBackdropView::startDrift()
{
    stopDrift();
    m_animateOrbOne = true;
    m_animateOrbTwo = true;
    m_driftStarted = true;
    m_sinceShown.start();
    m_frameTimer.start();
}

void AppBackdropView::stopDrift()
{
    const QRegion was = QRegion(orbRect(m_orbOne, orbOneOffset())) + orbRect(m_orbTwo, orbTwoOffset());
    m_frameTimer.stop();
    m_driftStarted = false;
    m_driftedBeforeMs = 0;
    m_sinceShown.invalidate();
    m_animateOrbOne = false;
    m_animateOrbTwo = false;
    m_orbOneProgress = 0;
    m_orbTwoProgress = 0;
    if (m_style == VisualStyle::liquid)
        update(was + orbRect(m_orbOne, orbOneOffset()) + orbRect(m_orbTwo, orbTwoOffset()));
}

qint64 AppBackdropView::driftedMs() const
{
    return m_driftedBeforeMs + (m_sinceShown.isValid() ? m_sinceShown.elapsed() : 0);
}

void AppBackdropView::showFrame()
{
    const QRect oneWas = orbRect(m_orbOne, orbOneOffset());
    const QRect twoWas = orbRect(m_orbTwo, orbTwoOffset());
    const qint64 drifted = driftedMs();
    m_orbOneProgress = driftProgress(drifted, orbOneDriftMs);
    m_orbTwoProgress = driftProgress(drifted, orbTwoDriftMs);
    // Only where the orbs were and are: the rest of the window stays as it is.
    update(QRegion(oneWas | orbRect(m_orbOne, orbOneOffset())) +
           (twoWas | orbRect(m_orbTwo, orbTwoOffset())));
}

QRect AppBackdropView::orbRect(const QPixmap &orb, QPointF offset) const
{
    const QPointF centre = QRectF(rect()).center() + offset;
    return QRect((centre - QPointF(orb.width(), orb.height()) / 2).toPoint(), orb.size());
}

void AppBackdropView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    m_background = QPixmap();
}

const QPixmap &AppBackdropView::background()
{
    if (m_background.size() == size())
        return m_background;
    m_background = QPixmap(size());
    QPainter painter(&m_background);
    const QRectF area = rect();
    QLinearGradient gradient;
    if (m_style == VisualStyle::classic) {
        gradient = QLinearGradient(area.topLeft(), area.bottomLeft());
        gradient.setColorAt(0, Theme::srgb(0.09, 0.12, 0.18));
        gradient.setColorAt(1, Theme::srgb(0.04, 0.05, 0.10));
    } else {
        gradient = QLinearGradient(area.topLeft(), area.bottomRight());
        gradient.setColorAt(0, Theme::srgb(0.04, 0.10, 0.16));
        gradient.setColorAt(1, Theme::srgb(0.01, 0.03, 0.07));
    }
    painter.fillRect(area, gradient);
    return m_background;
}

void AppBackdropView::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    // One rectangle of the frame at a time: Qt copies and blends images clipped to a plain
    // rectangle on this thread, but hands a taller region's rows to its thread pool.
    for (const QRect &part : event->region()) {
        painter.setClipRect(part);
        // The gradient does not move: drawn once, then copied where the frame needs it.
        painter.drawPixmap(part, background(), part);
        if (m_style == VisualStyle::classic)
            continue;
        for (const auto &[pixmap, offset] :
             {std::pair{&m_orbOne, orbOneOffset()}, std::pair{&m_orbTwo, orbTwoOffset()}}) {
            const QRect where = orbRect(*pixmap, offset);
            if (where.intersects(part))
                painter.drawPixmap(where.topLeft(), *pixmap);
        }
    }
}
