#include "Views/AppBackdropView.h"

#include "Views/Theme.h"

#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>
#include <QSequentialAnimationGroup>
#include <QVariantAnimation>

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
}

AppBackdropView::~AppBackdropView()
{
    stopDrift();
}

void AppBackdropView::setStyle(VisualStyle style)
{
    if (style == m_style)
        return;
    m_style = style;
    update();
}

void AppBackdropView::setMotionEnabled(bool enabled)
{
    m_motionEnabled = enabled;
}

QPointF AppBackdropView::orbOneOffset() const
{
    return lerp(orbOneShape.restOffset, orbOneShape.movedOffset, m_orbOneProgress);
}

QPointF AppBackdropView::orbTwoOffset() const
{
    return lerp(orbTwoShape.restOffset, orbTwoShape.movedOffset, m_orbTwoProgress);
}

void AppBackdropView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!m_motionEnabled || m_style != VisualStyle::liquid)
        return;
    if (m_orbOneDrift) {
        m_orbOneDrift->resume();
        m_orbTwoDrift->resume();
        return;
    }
    m_animateOrbOne = !m_animateOrbOne;
    m_orbOneDrift = startDrift(m_orbOneProgress, orbOneDriftMs);
    m_animateOrbTwo = !m_animateOrbTwo;
    m_orbTwoDrift = startDrift(m_orbTwoProgress, orbTwoDriftMs);
}

void AppBackdropView::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // Nothing drifts while unseen; the next showing carries on from here.
    if (m_orbOneDrift) {
        m_orbOneDrift->pause();
        m_orbTwoDrift->pause();
    }
}

// Glides from wherever the orb is to the far offset and back, ease-in-out, forever.
QSequentialAnimationGroup *AppBackdropView::startDrift(qreal &progress, int durationMs)
{
    auto *group = new QSequentialAnimationGroup(this);
    for (const auto &[from, to] : {std::pair{0.0, 1.0}, std::pair{1.0, 0.0}}) {
        auto *leg = new QVariantAnimation(group);
        leg->setStartValue(from);
        leg->setEndValue(to);
        leg->setDuration(durationMs);
        leg->setEasingCurve(QEasingCurve::InOutSine);
        connect(leg, &QVariantAnimation::valueChanged, this, [this, &progress](const QVariant &value) {
            progress = value.toReal();
            if (m_style == VisualStyle::liquid)
                update();
        });
        group->addAnimation(leg);
    }
    group->setLoopCount(-1);
    group->start();
    return group;
}

void AppBackdropView::stopDrift()
{
    for (QSequentialAnimationGroup **drift : {&m_orbOneDrift, &m_orbTwoDrift}) {
        if (*drift) {
            (*drift)->stop();
            delete *drift;
            *drift = nullptr;
        }
    }
}

void AppBackdropView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QRectF area = rect();
    if (m_style == VisualStyle::classic) {
        QLinearGradient gradient(area.topLeft(), area.bottomLeft());
        gradient.setColorAt(0, Theme::srgb(0.09, 0.12, 0.18));
        gradient.setColorAt(1, Theme::srgb(0.04, 0.05, 0.10));
        painter.fillRect(area, gradient);
        return;
    }
    QLinearGradient gradient(area.topLeft(), area.bottomRight());
    gradient.setColorAt(0, Theme::srgb(0.04, 0.10, 0.16));
    gradient.setColorAt(1, Theme::srgb(0.01, 0.03, 0.07));
    painter.fillRect(area, gradient);
    const QPointF centre = area.center();
    for (const auto &[pixmap, offset] :
         {std::pair{&m_orbOne, orbOneOffset()}, std::pair{&m_orbTwo, orbTwoOffset()}}) {
        const QPointF orbCentre = centre + offset;
        painter.drawPixmap(
            QPointF(orbCentre.x() - pixmap->width() / 2.0, orbCentre.y() - pixmap->height() / 2.0), *pixmap);
    }
}
