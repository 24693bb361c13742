/*
 * Each placement picks a size, positions it by its own rule and ends in keptInside(), which has
 * the last word on position but never changes the size. For framed windows the margins are taken
 * off the free area first, so a client rectangle inside the remainder has its frame inside the
 * free area too.
 */
#include "Views/WindowPlacement.h"

#include <QtGlobal>

namespace {

QSize frameSize(const QMargins &frame)
{
    return {frame.left() + frame.right(), frame.top() + frame.bottom()};
}

// The client area the free area leaves once the frame is added around it.
QRect clientArea(const QRect &available, const QMargins &frame)
{
    return available.marginsRemoved(frame);
}

// Moves a client rectangle into the area, its top left corner first where it is larger.
QRect keptInside(QRect placed, const QRect &area)
{
    // The far limit is the area's right edge less the width; right() is the last column inside,
    // hence the + 1. In an area from 0 to 99, a width of 40 gives a limit of 60. A width of 120
    // gives -20, which qMax raises to 0, so the left edge wins and qBound gets an ordered range.
    placed.moveLeft(qBound(area.left(), placed.left(), qMax(area.left(), area.right() + 1 - placed.width())));
    placed.moveTop(qBound(area.top(), placed.top(), qMax(area.top(), area.bottom() + 1 - placed.height())));
    return placed;
}

} // namespace

WindowPlacement::Fit WindowPlacement::mainWindow(const QSize &wanted, const QSize &minimum,
                                                 const QRect &available, const QMargins &frame)
{
    const QRect area = clientArea(available, frame);
    // Margins larger than the free area would leave an empty or negative size, so at least one
    // pixel each way is kept.
    const QSize room = area.size().expandedTo(QSize(1, 1));
    const QSize size = wanted.boundedTo(room);
    // The frame is centred, not the client area: with 30 on top only, a 600 by 400 window in a
    // free area of 1000 by 800 has its outer top at 185 and its client top at 215.
    QRect outer(QPoint(), size + frameSize(frame));
    outer.moveCenter(available.center());
    QRect placed(outer.topLeft() + QPoint(frame.left(), frame.top()), size);
    return {keptInside(placed, area), minimum.boundedTo(room)};
}

QRect WindowPlacement::popupNear(const QRect &anchor, const QPoint &pointer, const QSize &size,
                                 const QRect &available)
{
    const QPoint target = anchor.isEmpty() ? pointer : anchor.center();
    QRect placed(QPoint(target.x() - size.width() / 2, 0), size);
    if (anchor.isEmpty())
        placed.moveTop(target.y() + 8);
    else if (target.y() < available.center().y())
        placed.moveTop(anchor.bottom() + 6);
    else
        placed.moveTop(anchor.top() - 6 - size.height());
    return keptInside(placed, available);
}

QRect WindowPlacement::besideWindow(const QRect &over, const QSize &size, const QRect &available,
                                    const QMargins &frame)
{
    const QRect area = clientArea(available, frame);
    QRect placed(QPoint(), size);
    if (over.isEmpty())
        placed.moveCenter(area.center());
    else
        placed.moveTopRight(over.topRight() + QPoint(-24, 56));
    return keptInside(placed, area);
}

QRect WindowPlacement::sheet(const QRect &panel, const QSize &size, const QSize &minimum,
                             const QRect &available, const QMargins &frame)
{
    const QRect area = clientArea(available, frame);
    // The minimum is applied last, so it wins over the area: 500 wanted, 400 free and a minimum of
    // 450 give 450.
    QRect placed(QPoint(), size.boundedTo(area.size()).expandedTo(minimum));
    placed.moveCenter(panel.center());
    return keptInside(placed, area);
}
