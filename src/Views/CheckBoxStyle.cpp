/*
 * Paints the check box indicator from the style option alone, in layers: fill, outline, then a bar
 * for the partial state or a tick for the checked one. The state flags choose the colours, and
 * both marks are placed as fractions of the box's side, so they scale with the indicator.
 */
#include "Views/CheckBoxStyle.h"

#include "Views/Theme.h"

#include <QCoreApplication>
#include <QPainter>
#include <QPainterPath>
#include <QStyleOption>

CheckBoxStyle::CheckBoxStyle() = default;

CheckBoxStyle *CheckBoxStyle::shared()
{
    // Made on the first call, which must come after the application object exists, since that
    // object becomes the parent and deletes the style.
    static CheckBoxStyle *style = [] {
        auto *made = new CheckBoxStyle;
        made->setParent(QCoreApplication::instance());
        return made;
    }();
    return style;
}

void CheckBoxStyle::drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                                  const QWidget *widget) const
{
    if (element != PE_IndicatorCheckBox) {
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        return;
    }
    // A partly checked box counts as checked here, so it gets the blue fill too; only the mark
    // differs.
    const bool checked = option->state & (State_On | State_NoChange);
    const bool enabled = option->state & State_Enabled;
    const bool pressed = option->state & State_Sunken;
    // The largest centred square, less one pixel: an 18 by 16 rectangle gives a side of 15, inset
    // by 1.5 across and 0.5 down.
    const qreal side = qMin(option->rect.width(), option->rect.height()) - 1;
    const QRectF box(option->rect.x() + (option->rect.width() - side) / 2.0,
                     option->rect.y() + (option->rect.height() - side) / 2.0, side, side);

    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setOpacity(enabled ? 1.0 : 0.45);
    const QColor accent = Theme::named(Theme::NamedColor::blue);
    QColor fill = checked ? accent : Theme::white(0.08);
    if (pressed)
        fill = checked ? accent.lighter(120) : Theme::white(0.2);
    QPainterPath outline;
    outline.addRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
    painter->fillPath(outline, fill);
    // The thicker outline needs both flags, so focus gained by a mouse click alone doesn't bring
    // it up.
    const bool focused = (option->state & State_HasFocus) && (option->state & State_KeyboardFocusChange);
    painter->setPen(QPen(checked ? accent.lighter(130) : Theme::white(focused ? 1.0 : 0.7), focused ? 2 : 1));
    painter->drawPath(outline);

    if (option->state & State_NoChange) {
        painter->setPen(QPen(Qt::white, qMax(2.0, side / 7), Qt::SolidLine, Qt::RoundCap));
        painter->drawLine(QPointF(box.left() + side * 0.28, box.center().y()),
                          QPointF(box.right() - side * 0.28, box.center().y()));
    } else if (checked) {
        QPainterPath tick;
        tick.moveTo(box.left() + side * 0.24, box.top() + side * 0.52);
        tick.lineTo(box.left() + side * 0.43, box.top() + side * 0.71);
        tick.lineTo(box.left() + side * 0.77, box.top() + side * 0.31);
        painter->setPen(QPen(Qt::white, qMax(2.0, side / 7), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter->setBrush(Qt::NoBrush);
        painter->drawPath(tick);
    }
    painter->restore();
}
