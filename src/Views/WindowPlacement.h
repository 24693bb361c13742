#pragma once

#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSize>

// Where the application's windows go on a screen: rules over rectangles only, so that any
// screen can be tried without one. `available` is the screen's free area; `frame` the
// margins the window manager adds around a window (zero while it is not known yet). The
// rectangles given back are client areas, as QWidget::setGeometry takes them, placed so
// that the whole frame lies inside the free area wherever the window can fit.
class WindowPlacement final
{
public:
    struct Fit
    {
        QRect geometry;
        QSize minimum;

        bool operator==(const Fit &) const = default;
    };

    // The main window's first geometry and its minimum: the wanted size and the minimum,
    // each cut to what the free area holds once the frame is added, and the frame centred
    // in the free area. A minimum larger than the screen would hide the window's controls.
    static Fit mainWindow(const QSize &wanted, const QSize &minimum, const QRect &available,
                          const QMargins &frame);

    // The frameless tray panel by the icon's rectangle: below an icon in the screen's top
    // half, above one in its bottom half, or below the pointer where the rectangle is empty.
    static QRect popupNear(const QRect &anchor, const QPoint &pointer, const QSize &size,
                           const QRect &available);

    // The panel in a framed window of its own: near the top right of the window it opens
    // over, or centred on the free area where there is none.
    static QRect besideWindow(const QRect &over, const QSize &size, const QRect &available,
                              const QMargins &frame);

    // A framed sheet over the panel: centred on it, then moved (and if need be shrunk,
    // never below its minimum) to lie inside the free area. A sheet larger than the free
    // area keeps its title bar's top left corner on the screen.
    static QRect sheet(const QRect &panel, const QSize &size, const QSize &minimum, const QRect &available,
                       const QMargins &frame);
};
