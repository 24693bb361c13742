#pragma once

#include "Models/VisualStyle.h"

#include <QPixmap>
#include <QPointF>
#include <QWidget>

class QSequentialAnimationGroup;
class QVariantAnimation;

// The full-window backdrop behind the main window's content: a plain gradient in the
// classic look, a gradient with two soft orbs in the liquid look. With motion on, the
// liquid orbs drift back and forth (8 s and 10 s each way) while the backdrop is shown.
class AppBackdropView final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AppBackdropView)

public:
    AppBackdropView(VisualStyle style, bool motionEnabled, QWidget *parent = nullptr);
    ~AppBackdropView() override;

    VisualStyle style() const { return m_style; }
    bool motionEnabled() const { return m_motionEnabled; }
    // Changing these while shown neither starts nor stops a drift; the next showing does.
    void setStyle(VisualStyle style);
    void setMotionEnabled(bool enabled);

    // Whether each orb has been sent towards its second offset.
    bool animateOrbOne() const { return m_animateOrbOne; }
    bool animateOrbTwo() const { return m_animateOrbTwo; }
    // Where each orb's centre sits now, relative to the backdrop's centre.
    QPointF orbOneOffset() const;
    QPointF orbTwoOffset() const;
    // The running drift of each orb, or null.
    const QSequentialAnimationGroup *orbOneDrift() const { return m_orbOneDrift; }
    const QSequentialAnimationGroup *orbTwoDrift() const { return m_orbTwoDrift; }

    static constexpr int orbOneDriftMs = 8000;
    static constexpr int orbTwoDriftMs = 10000;

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QSequentialAnimationGroup *startDrift(qreal &progress, int durationMs);
    void stopDrift();

    VisualStyle m_style;
    bool m_motionEnabled;
    bool m_animateOrbOne = false;
    bool m_animateOrbTwo = false;
    // 0 at the resting offset, 1 at the other one.
    qreal m_orbOneProgress = 0;
    qreal m_orbTwoProgress = 0;
    QSequentialAnimationGroup *m_orbOneDrift = nullptr;
    QSequentialAnimationGroup *m_orbTwoDrift = nullptr;
    QPixmap m_orbOne;
    QPixmap m_orbTwo;
};
