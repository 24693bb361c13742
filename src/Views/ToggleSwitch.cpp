/*
 * Paints a checkable button as a rounded track with a round knob, taking the on or off state and
 * the focus from the base class at each repaint.
 */
#include "Views/ToggleSwitch.h"

#include "Views/Theme.h"

#include <QPainter>
#include <QPainterPath>

ToggleSwitch::ToggleSwitch(QWidget *parent) : QAbstractButton(parent)
{
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setFocusPolicy(Qt::StrongFocus);
}

void ToggleSwitch::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF track = QRectF(rect()).adjusted(1, 1, -1, -1);
    QPainterPath path;
    path.addRoundedRect(track, track.height() / 2, track.height() / 2);
    painter.fillPath(path, isChecked() ? Theme::named(Theme::NamedColor::green) : Theme::white(0.22));
    if (hasFocus()) {
        painter.setPen(QPen(Theme::white(0.6), 1));
        painter.drawPath(path);
    }
    // At the hinted 34 by 20 the track is 32 by 18 and the knob 14 wide, two pixels inside the
    // track. Its left edge is then 3 when off and 33 - 2 - 14 = 17 when on.
    const qreal knob = track.height() - 4;
    const qreal x = isChecked() ? track.right() - 2 - knob : track.left() + 2;
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    painter.drawEllipse(QRectF(x, track.top() + 2, knob, knob));
}
