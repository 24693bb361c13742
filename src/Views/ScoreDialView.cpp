/*
 * Draws a score as an arc around a number, over a faint full track and a blurred glow. setValues()
 * stores the score and status, then either jumps m_shownProgress to the new fraction or lets a
 * spring animation move it there. Painting uses m_shownProgress for the arc's length, whereas
 * progress() gives the target. The glow is cached with the progress, status and pixel ratio it was
 * made for, so repaints that change none of these skip the blur.
 */
#include "Views/ScoreDialView.h"

#include "Views/Theme.h"

#include <QConicalGradient>
#include <QEasingCurve>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// A damped spring of response 0.55 s and damping fraction 0.82, over springMs.
qreal springCurve(qreal t)
{
    // The formula below only approaches 1, so the end is pinned to land exactly on the target.
    if (t >= 1)
        return 1;
    constexpr qreal response = 0.55;
    constexpr qreal damping = 0.82;
    // With these constants omega is about 11.42 and the damped frequency about 6.54 radians per
    // second.
    const qreal omega = 2 * M_PI / response;
    const qreal damped = omega * std::sqrt(1 - damping * damping);
    const qreal seconds = t * ScoreDialView::springMs / 1000.0;
    // At t = 0 this is 1 - 1 × (1 + 0) = 0. The curve peaks about 1% past the target after some
    // 0.48 s, if the duration runs that long, so callers must accept values slightly above 1.
    return 1 - std::exp(-damping * omega * seconds) *
                   (std::cos(damped * seconds) + damping * omega / damped * std::sin(damped * seconds));
}

qreal clampedFraction(qint64 score)
{
    // Scores outside the range still give a valid arc: 87 becomes 0.87, 130 becomes 1 and -5
    // becomes 0. The number in the middle is not clamped.
    return qreal(std::clamp<qint64>(score, 0, 100)) / 100.0;
}

// One box-blur pass along rows (or columns) of a premultiplied image.
void boxBlur(QImage &image, int radius, bool horizontal)
{
    const int width = image.width();
    const int height = image.height();
    const int lines = horizontal ? height : width;
    const int length = horizontal ? width : height;
    const int window = 2 * radius + 1;
    // Each line is copied before it is overwritten, because the sliding window still needs
    // original values behind the current pixel.
    std::vector<QRgb> source(static_cast<size_t>(length));
    for (int line = 0; line < lines; ++line) {
        auto pixel = [&](int i) -> QRgb & {
            return horizontal ? reinterpret_cast<QRgb *>(image.scanLine(line))[i]
                              : reinterpret_cast<QRgb *>(image.scanLine(i))[line];
        };
        for (int i = 0; i < length; ++i)
            source[size_t(i)] = pixel(i);
        int sums[4] = {0, 0, 0, 0};
        auto add = [&](int i, int sign) {
            // Positions outside the image count as transparent. The sum is still divided by the
            // full window, so the blur fades out at the borders.
            if (i < 0 || i >= length)
                return;
            const QRgb value = source[size_t(i)];
            sums[0] += sign * qAlpha(value);
            sums[1] += sign * qRed(value);
            sums[2] += sign * qGreen(value);
            sums[3] += sign * qBlue(value);
        };
        // Primes the sums with all but the last pixel of the first window; the loop below adds
        // that one before it writes. With radius 1, alphas 0, 90, 0 give sums of 90 at each
        // position and so 30, 30, 30. Adding one pixel and removing one per step keeps the cost
        // independent of the radius.
        for (int i = -radius; i < radius; ++i)
            add(i, 1);
        for (int i = 0; i < length; ++i) {
            add(i + radius, 1);
            pixel(i) = qRgba(sums[1] / window, sums[2] / window, sums[3] / window, sums[0] / window);
            add(i - radius, -1);
        }
    }
}

} // namespace

ScoreDialView::ScoreDialView(qint64 score, HealthState status, bool motionEnabled, qreal dialSize,
                             qreal strokeWidth, qreal shadowRadius, QWidget *parent)
    : QWidget(parent), m_score(score), m_status(status), m_dialSize(dialSize), m_strokeWidth(strokeWidth),
      m_shadowRadius(shadowRadius), m_shownProgress(clampedFraction(score))
{
    Q_UNUSED(motionEnabled);
    setObjectName(u"scoreDial"_s);
    // Leaves 14 on each side of the circle for the outer half of the stroke and for the glow,
    // which would otherwise be cut off at the widget's edge.
    const int side = qRound(dialSize + 28);
    setFixedSize(side, side);

    auto *centre = new QVBoxLayout(this);
    centre->setContentsMargins(0, 0, 0, 0);
    centre->setSpacing(2);
    centre->addStretch(1);
    m_scoreLabel =
        Theme::label(QString::number(score), Theme::systemFont(36, QFont::Black), Theme::white(), this);
    m_scoreLabel->setObjectName(u"scoreDialNumber"_s);
    m_scoreLabel->setAlignment(Qt::AlignCenter);
    centre->addWidget(m_scoreLabel, 0, Qt::AlignHCenter);
    m_caption = Theme::label(tr("Upload Trust"), Theme::font(Theme::TextStyle::caption, QFont::DemiBold),
                             Theme::white(0.72), this);
    m_caption->setAlignment(Qt::AlignCenter);
    centre->addWidget(m_caption, 0, Qt::AlignHCenter);
    centre->addStretch(1);
    refreshAccessibleName();
}

void ScoreDialView::setValues(qint64 score, HealthState status, bool motionEnabled)
{
    // Compared before m_score is overwritten, and on clamped values: going from 100 to 120 changes
    // the number but not the arc.
    const bool arcMoves = clampedFraction(score) != clampedFraction(m_score);
    m_score = score;
    m_status = status;
    m_scoreLabel->setText(QString::number(score));
    refreshAccessibleName();
    if (arcMoves) {
        // start() does nothing on a running animation, so the old spring has to stop first.
        // Without motion, the stop also keeps it from overwriting the value set directly below.
        if (m_spring)
            m_spring->stop();
        if (motionEnabled) {
            // Created on the first animated change and then reused, so the curve and the
            // connection are set up once.
            if (!m_spring) {
                m_spring = new QVariantAnimation(this);
                QEasingCurve curve;
                curve.setCustomType(springCurve);
                m_spring->setEasingCurve(curve);
                m_spring->setDuration(springMs);
                connect(m_spring, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
                    m_shownProgress = value.toReal();
                    update();
                });
            }
            // From wherever the arc is now, also in the middle of a spring.
            m_spring->setStartValue(m_shownProgress);
            m_spring->setEndValue(progress());
            m_spring->start();
        } else {
            m_shownProgress = progress();
        }
    }
    // Needed even when the arc stays put, since the status and its colours may have changed.
    update();
}

qreal ScoreDialView::progress() const
{
    return clampedFraction(m_score);
}

bool ScoreDialView::isAnimating() const
{
    // The spring is null until the first animated change, which counts as not animating.
    return m_spring && m_spring->state() == QAbstractAnimation::Running;
}

QColor ScoreDialView::gradientStart(HealthState status)
{
    switch (status) {
    case HealthState::safe:
        return Theme::named(Theme::NamedColor::green, 0.65);
    case HealthState::warning:
        return Theme::named(Theme::NamedColor::yellow, 0.65);
    case HealthState::danger:
        return Theme::named(Theme::NamedColor::orange);
    }
    // Reached only by a value outside the listed states, which gets the warning colours here and
    // in gradientEnd().
    return Theme::named(Theme::NamedColor::yellow, 0.65);
}

QColor ScoreDialView::gradientEnd(HealthState status)
{
    switch (status) {
    case HealthState::safe:
        return Theme::named(Theme::NamedColor::green);
    case HealthState::warning:
        return Theme::named(Theme::NamedColor::orange);
    case HealthState::danger:
        return Theme::named(Theme::NamedColor::red);
    }
    return Theme::named(Theme::NamedColor::orange);
}

QColor ScoreDialView::glowColor(HealthState status)
{
    QColor colour = Theme::stateColor(status);
    colour.setAlphaF(0.35f);
    return colour;
}

void ScoreDialView::refreshAccessibleName()
{
    setAccessibleName(tr("Upload Trust") + u' ' + QString::number(m_score));
}

// The arc in its gradient, or in one solid colour for the glow.
void ScoreDialView::paintArc(QPainter &painter, const QColor *solid) const
{
    const QPointF centre(width() / 2.0, height() / 2.0);
    const qreal radius = m_dialSize / 2.0;
    const QRectF circle(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius);
    QPen pen;
    pen.setWidthF(m_strokeWidth);
    pen.setCapStyle(Qt::RoundCap);
    if (solid) {
        pen.setColor(*solid);
    } else {
        // Qt's conical gradient runs counter-clockwise; its stops are reversed so the
        // first colour sits at twelve o'clock and the colours advance clockwise.
        QConicalGradient gradient(centre, 90);
        gradient.setColorAt(0, gradientEnd(m_status));
        gradient.setColorAt(1, gradientStart(m_status));
        pen.setBrush(gradient);
    }
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    // A full circle has no ends to cap. This also catches the moment when the spring overshoots 1.
    if (m_shownProgress >= 1) {
        painter.drawEllipse(circle);
        return;
    }
    // Angles are in sixteenths of a degree, starting at twelve o'clock, and a negative span runs
    // clockwise: progress 0.25 gives -1440, a quarter turn ending at three o'clock.
    painter.drawArc(circle, 90 * 16, -qRound(m_shownProgress * 360 * 16));
}

void ScoreDialView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPointF centre(width() / 2.0, height() / 2.0);
    const qreal radius = m_dialSize / 2.0;
    QPen track(Theme::white(0.12), m_strokeWidth, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    painter.setPen(track);
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(centre, radius, radius);
    // Only the track is drawn at zero, with no dot from the round caps. A spring falling to 0 can
    // also dip slightly below it.
    if (m_shownProgress <= 0)
        return;

    // The glow: the arc in the status colour, blurred, 5 lower. Blurred again only when
    // the arc or its colour changed.
    const qreal ratio = devicePixelRatioF();
    if (m_glow.isNull() || m_glowProgress != m_shownProgress || m_glowStatus != m_status ||
        m_glow.devicePixelRatio() != ratio) {
        // The image has device pixels but carries the ratio, so paintArc() can use the same
        // logical coordinates as on the widget.
        QImage glow(size() * ratio, QImage::Format_ARGB32_Premultiplied);
        glow.setDevicePixelRatio(ratio);
        glow.fill(Qt::transparent);
        {
            // The enclosing block ends this painter before boxBlur() writes to the image's pixels
            // directly.
            QPainter glowPainter(&glow);
            glowPainter.setRenderHint(QPainter::Antialiasing);
            const QColor colour = glowColor(m_status);
            paintArc(glowPainter, &colour);
        }
        // Three box passes in each direction come close to a Gaussian blur. Each takes a third of
        // the radius in device pixels: a shadow of 12 at ratio 2 gives 8, and three passes
        // together reach 24.
        const int blurRadius = qMax(1, qRound(m_shadowRadius * ratio / 3));
        for (int pass = 0; pass < 3; ++pass) {
            boxBlur(glow, blurRadius, true);
            boxBlur(glow, blurRadius, false);
        }
        m_glow = glow;
        m_glowProgress = m_shownProgress;
        m_glowStatus = m_status;
    }
    // Drawn before the arc, so the glow lies beneath it.
    painter.drawImage(QPointF(0, 5), m_glow);
    paintArc(painter, nullptr);
}
