#pragma once

#include "Models/Domain.h"

#include <QImage>
#include <QWidget>

class QLabel;
class QVariantAnimation;

// The upload trust score as a circular gauge: a faint track ring, an arc filling clockwise
// from twelve o'clock in the colours of the health state with a soft glow, and the score
// with "Upload Trust" in the middle. The arc follows the score limited to 0...100 (with a
// spring when motion is on); the number shows the score as given.
class ScoreDialView final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ScoreDialView)

public:
    ScoreDialView(qint64 score, HealthState status, bool motionEnabled, qreal dialSize = 148,
                  qreal strokeWidth = 12, qreal shadowRadius = 12, QWidget *parent = nullptr);

    // A new score springs the arc (with motion on); a new status alone recolours at once.
    void setValues(qint64 score, HealthState status, bool motionEnabled);

    qint64 score() const { return m_score; }
    HealthState status() const { return m_status; }
    // The fraction the arc is meant to reach and the fraction drawn at this moment.
    qreal progress() const;
    qreal shownProgress() const { return m_shownProgress; }
    bool isAnimating() const;
    QLabel *scoreLabel() const { return m_scoreLabel; }
    QLabel *captionLabel() const { return m_caption; }

    // The gradient's start and end colours and the glow colour of a health state.
    static QColor gradientStart(HealthState status);
    static QColor gradientEnd(HealthState status);
    static QColor glowColor(HealthState status);

    // Response 0.55 s, damping fraction 0.82, settled well within this time.
    static constexpr int springMs = 800;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void paintArc(QPainter &painter, const QColor *solid) const;
    void refreshAccessibleName();

    qint64 m_score;
    HealthState m_status;
    qreal m_dialSize;
    qreal m_strokeWidth;
    qreal m_shadowRadius;
    qreal m_shownProgress;
    QVariantAnimation *m_spring = nullptr;
    QImage m_glow;
    qreal m_glowProgress = -1;
    HealthState m_glowStatus = HealthState::warning;
    QLabel *m_scoreLabel;
    QLabel *m_caption;
};
