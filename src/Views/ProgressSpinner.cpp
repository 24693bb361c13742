/*
 * Draws twelve fading spokes and moves the fade one spoke clockwise on each timer tick, a full
 * turn taking 12 × 80 = 960 ms. The show and hide events start and stop the timer.
 */
#include "Views/ProgressSpinner.h"

#include <QPainter>

ProgressSpinner::ProgressSpinner(QWidget *parent) : QWidget(parent)
{
    setFixedSize(16, 16);
    setAccessibleName(tr("Scanning"));
    m_timer.setInterval(80);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        m_step = (m_step + 1) % 12;
        update();
    });
}

void ProgressSpinner::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_timer.start();
}

void ProgressSpinner::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    m_timer.stop();
}

void ProgressSpinner::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(width() / 2.0, height() / 2.0);
    const qreal radius = qMin(width(), height()) / 2.0;
    for (int i = 0; i < 12; ++i) {
        QColor colour = Qt::white;
        // Opacity rises from 0.15 to 1 around the circle: at step 0, spoke 0 is faintest and spoke
        // 11 brightest. Adding 12 keeps the remainder from going negative.
        colour.setAlphaF(float(0.15 + 0.85 * ((i - m_step + 12) % 12) / 11.0));
        painter.setPen(QPen(colour, 1.6, Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(QPointF(0, -radius * 0.45), QPointF(0, -radius * 0.92));
        painter.rotate(30);
    }
}
