#pragma once

#include "Models/VisualStyle.h"

#include <QElapsedTimer>
#include <QPixmap>
#include <QPointF>
#include <QTimer>
#include <QWidget>

// The full-window backdrop behind the main window's content: a plain gradient in the
// classic look, a gradient with two soft orbs in the liquid look. With motion on, the
// liquid orbs drift back and forth (8 s and 10 s each way) while the backdrop is shown.
//
// The drift is drawn at a fixed, low frame rate with each orb's place computed from the
// time drifted, and each frame repaints only where the orbs were and are: everything in
// front of the backdrop is translucent, so whatever a frame touches is drawn again.
class AppBackdropView final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AppBackdropView)

public:
    AppBackdropView(VisualStyle style, bool motionEnabled, QWidget *parent = nullptr);

    VisualStyle style() const { return m_style; }
    bool motionEnabled() const { return m_motionEnabled; }
    // A change of style while shown starts no drift; the next showing does. It swaps the
    // look, so a running drift ends and the orbs rest.
    void setStyle(VisualStyle style);
    // Takes effect at once: turned off, the drift stops and the orbs rest; turned on
    // while the liquid look is shown, the drift starts.
    void setMotionEnabled(bool enabled);

    // Whether each orb has been sent towards its second offset.
    bool animateOrbOne() const { return m_animateOrbOne; }
    bool animateOrbTwo() const { return m_animateOrbTwo; }
    // Where each orb's centre sits now, relative to the backdrop's centre.
    QPointF orbOneOffset() const;
    QPointF orbTwoOffset() const;
    // Whether the orbs drift now (false while hidden, though a drift carries on at the
    // next showing).
    bool isDrifting() const { return m_frameTimer.isActive(); }

    // How far an orb has gone from its resting offset (0) towards the other one (1) after
    // elapsedMs of drift: there and back in ease-in-out legs of periodMs each, forever.
    static qreal driftProgress(qint64 elapsedMs, int periodMs);

    static constexpr int orbOneDriftMs = 8000;
    static constexpr int orbTwoDriftMs = 10000;
    // 15 frames a second: the orbs are soft and move at most 5 pixels between frames.
    static constexpr int frameIntervalMs = 66;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void startDrift();
    void stopDrift();
    void showFrame();
    qint64 driftedMs() const;
    // Where an orb's picture is drawn for the given offset.
    QRect orbRect(const QPixmap &orb, QPointF offset) const;
    const QPixmap &background();

    VisualStyle m_style;
    bool m_motionEnabled;
    bool m_animateOrbOne = false;
    bool m_animateOrbTwo = false;
    // 0 at the resting offset, 1 at the other one.
    qreal m_orbOneProgress = 0;
    qreal m_orbTwoProgress = 0;
    // Drift time: m_driftedBeforeMs from earlier showings plus m_sinceShown while shown.
    bool m_driftStarted = false;
    qint64 m_driftedBeforeMs = 0;
    QElapsedTimer m_sinceShown;
    QTimer m_frameTimer;
    QPixmap m_orbOne;
    QPixmap m_orbTwo;
    // The gradient at the current size and look, drawn once.
    QPixmap m_background;
};
