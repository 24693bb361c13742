/*
 * Draws named symbols from vector code in any colour and size. A table maps each name to a drawing
 * function, and SymbolIcons::paint() is the one place that runs it: on a temporary transparent
 * canvas, which is then laid onto the target with the colour's opacity. image() wraps paint(), and
 * pixmap() and the icon engine wrap image(), so they share its behaviour. A name not in the table
 * draws nothing and leaves images transparent.
 */
#include "Views/SymbolIcons.h"

#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPolygonF>
#include <QtMath>

#include <functional>
#include <map>

using namespace Qt::StringLiterals;

namespace {

// Each drawing works on a 24 x 24 canvas; the painter is already scaled and its pen and
// brush are the symbol colour. Cut-outs clear pixels, so drawings go to an image first.
using Drawing = std::function<void(QPainter &)>;

// Takes the colour from the brush, because paint() sets the brush and turns the pen off. A drawing
// that changed the brush without restoring it would change the colour of its later strokes.
QPen strokePen(QPainter &p, qreal width)
{
    QPen pen(p.brush().color(), width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    return pen;
}

// The width is in canvas units and grows with the symbol: 2.0 becomes 4 pixels on a 48-pixel
// canvas. Saving and restoring gives the next step the brush and pen that paint() set.
void stroke(QPainter &p, const QPainterPath &path, qreal width = 2.0)
{
    p.save();
    p.setPen(strokePen(p, width));
    p.setBrush(Qt::NoBrush);
    p.drawPath(path);
    p.restore();
}

// Open paths are closed implicitly when filled, so three points are enough for a solid triangle.
void fill(QPainter &p, const QPainterPath &path)
{
    p.save();
    p.setPen(Qt::NoPen);
    p.drawPath(path);
    p.restore();
}

// Clears the given strokes or shapes out of what was filled before.
void cutStroke(QPainter &p, const QPainterPath &path, qreal width)
{
    p.save();
    // Clear mode removes what it covers whatever the pen's colour, so black stands only for full
    // coverage. A cut must come after the fill it opens; a later fill would cover it again.
    p.setCompositionMode(QPainter::CompositionMode_Clear);
    QPen pen(Qt::black, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    p.drawPath(path);
    p.restore();
}

void cutFill(QPainter &p, const QPainterPath &path)
{
    p.save();
    p.setCompositionMode(QPainter::CompositionMode_Clear);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    p.drawPath(path);
    p.restore();
}

// The path stays open: stroked, it has two free round ends, and a closed outline needs its first
// point repeated or closeSubpath().
QPainterPath polyline(std::initializer_list<QPointF> points)
{
    QPainterPath path;
    path.addPolygon(QPolygonF(QList<QPointF>(points)));
    return path;
}

QPainterPath circle(QPointF centre, qreal radius)
{
    QPainterPath path;
    path.addEllipse(centre, radius, radius);
    return path;
}

QPainterPath exclamationBar(qreal top, qreal bottom)
{
    return polyline({{12, top}, {12, bottom}});
}

// A star with shallow notches: 24 steps of 15 degrees alternate between radius 11 and 9.2. The
// quarter turn back puts the first tip at the top, at (12, 1), and the last point falls on the
// first again.
QPainterPath seal()
{
    const int bumps = 12;
    QPolygonF points;
    for (int i = 0; i <= bumps * 2; ++i) {
        const qreal angle = M_PI * 2 * i / (bumps * 2) - M_PI / 2;
        const qreal radius = (i % 2 == 0) ? 11.0 : 9.2;
        points << QPointF(12 + radius * qCos(angle), 12 + radius * qSin(angle));
    }
    QPainterPath path;
    path.addPolygon(points);
    path.closeSubpath();
    return path;
}

// Each corner is a curve whose control point lies beyond it and which does not reach that point.
// The top runs from (10.3, 3.2) to (13.7, 3.2) with its control at y 0.8, and peaks halfway at y
// 2.0.
QPainterPath roundedTriangle()
{
    QPainterPath path;
    path.moveTo(10.3, 3.2);
    path.quadTo(12, 0.8, 13.7, 3.2);
    path.lineTo(22.6, 19.0);
    path.quadTo(23.8, 21.6, 20.8, 21.6);
    path.lineTo(3.2, 21.6);
    path.quadTo(0.2, 21.6, 1.4, 19.0);
    path.closeSubpath();
    return path;
}

// The extra eighth of pi turns the shape by 22.5 degrees, so it has flat sides at the top, bottom,
// left and right. The first corner lies at about (22.2, 16.2).
QPainterPath octagon()
{
    QPolygonF points;
    for (int i = 0; i <= 8; ++i) {
        const qreal angle = M_PI * 2 * i / 8 + M_PI / 8;
        points << QPointF(12 + 11 * qCos(angle), 12 + 11 * qSin(angle));
    }
    QPainterPath path;
    path.addPolygon(points);
    path.closeSubpath();
    return path;
}

// The parts are united into one outline. Merely added to one path, they would leave holes where
// they overlap, since a path fills by the odd-even rule by default.
QPainterPath cloud()
{
    QPainterPath path = circle({8, 14.5}, 5.2);
    path = path.united(circle({13.5, 10.5}, 6.5));
    path = path.united(circle({18.2, 14.8}, 4.6));
    QPainterPath base;
    base.addRoundedRect(QRectF(3, 14, 19.5, 5.6), 2.8, 2.8);
    return path.united(base);
}

// The table is built on the first call and shared from then on. Being a map, it holds the names in
// sorted order, and symbolNames() returns them in that order.
const std::map<QString, Drawing> &drawings()
{
    static const std::map<QString, Drawing> table = {
        {u"checkmark.seal.fill"_s,
         [](QPainter &p) {
             fill(p, seal());
             cutStroke(p, polyline({{7.6, 12.3}, {10.7, 15.3}, {16.4, 8.8}}), 2.2);
         }},
        {u"exclamationmark.triangle.fill"_s,
         [](QPainter &p) {
             fill(p, roundedTriangle());
             cutStroke(p, exclamationBar(8.2, 14.2), 2.3);
             cutFill(p, circle({12, 18}, 1.35));
         }},
        {u"checkmark.circle.fill"_s,
         [](QPainter &p) {
             fill(p, circle({12, 12}, 10.5));
             cutStroke(p, polyline({{7.4, 12.4}, {10.6, 15.5}, {16.6, 8.9}}), 2.3);
         }},
        {u"xmark.octagon.fill"_s,
         [](QPainter &p) {
             fill(p, octagon());
             cutStroke(p, polyline({{8.3, 8.3}, {15.7, 15.7}}), 2.3);
             cutStroke(p, polyline({{15.7, 8.3}, {8.3, 15.7}}), 2.3);
         }},
        {u"info.circle.fill"_s,
         [](QPainter &p) {
             fill(p, circle({12, 12}, 10.5));
             cutStroke(p, polyline({{12, 10.8}, {12, 17}}), 2.3);
             cutFill(p, circle({12, 7.3}, 1.45));
         }},
        {u"arrow.clockwise"_s,
         [](QPainter &p) {
             QPainterPath arc;
             // Angles count anticlockwise from three o'clock, so the negative sweep runs
             // clockwise: from 80 degrees through 300, ending at 140 and leaving a gap of 60 at
             // the upper left. The triangle below covers the arc's start near (13.4, 4.1).
             arc.arcMoveTo(QRectF(4, 4, 16, 16), 80);
             arc.arcTo(QRectF(4, 4, 16, 16), 80, -300);
             stroke(p, arc, 2.0);
             fill(p, polyline({{11.0, 0.9}, {16.2, 4.2}, {11.2, 7.6}}));
         }},
        {u"text.book.closed"_s,
         [](QPainter &p) {
             QPainterPath book;
             book.addRoundedRect(QRectF(4.5, 2.5, 15, 19), 2.2, 2.2);
             stroke(p, book, 1.8);
             stroke(p, polyline({{8, 2.8}, {8, 21.2}}), 1.6);
             stroke(p, polyline({{10.8, 7.5}, {16.3, 7.5}}), 1.5);
             stroke(p, polyline({{10.8, 10.8}, {16.3, 10.8}}), 1.5);
         }},
        {u"chevron.down"_s,
         [](QPainter &p) {
             stroke(p, polyline({{5, 9}, {12, 16}, {19, 9}}), 2.4);
         }},
        {u"gauge.with.dots.needle.67percent"_s,
         [](QPainter &p) {
             stroke(p, circle({12, 12}, 10), 1.8);
             // Canvas y points down, so these angles grow clockwise. Seven dots 45 degrees apart
             // run from the lower left over the top to the lower right.
             for (int i = 0; i <= 6; ++i) {
                 const qreal angle = M_PI * (0.75 + 1.5 * i / 6.0);
                 fill(p, circle({12 + 6.8 * qCos(angle), 12 + 6.8 * qSin(angle)}, 0.95));
             }
             // Uses the same scale as the dots, at 0.67 of the way: 1.755 pi, about 316 degrees,
             // which puts the tip at the upper right near (16.5, 7.7).
             const qreal needle = M_PI * (0.75 + 1.5 * 0.67);
             stroke(p, polyline({{12, 12}, {12 + 6.2 * qCos(needle), 12 + 6.2 * qSin(needle)}}), 2.0);
             fill(p, circle({12, 12}, 1.9));
         }},
        {u"checklist"_s,
         [](QPainter &p) {
             for (qreal y : {5.0, 12.0, 19.0}) {
                 stroke(p, polyline({{2.5, y}, {4.5, y + 2}, {8, y - 2}}), 1.8);
                 stroke(p, polyline({{11.5, y}, {21.5, y}}), 1.9);
             }
         }},
        {u"exclamationmark.bubble"_s,
         [](QPainter &p) {
             QPainterPath bubble;
             bubble.addRoundedRect(QRectF(2.5, 3, 19, 14), 5, 5);
             bubble.moveTo(7, 17);
             bubble.lineTo(5.5, 21.5);
             bubble.lineTo(11, 17);
             // simplified() merges the rectangle and the tail into one outline; otherwise the
             // rectangle's lower edge would be drawn across the tail's opening.
             stroke(p, bubble.simplified(), 1.8);
             stroke(p, exclamationBar(6.5, 11), 2.0);
             fill(p, circle({12, 14}, 1.1));
         }},
        {u"waveform.path.ecg"_s,
         [](QPainter &p) {
             stroke(p,
                    polyline(
                        {{1.5, 12}, {6, 12}, {8, 7}, {11, 19}, {14, 3.5}, {16.5, 15}, {18, 12}, {22.5, 12}}),
                    1.9);
         }},
        {u"icloud.fill"_s, [](QPainter &p) { fill(p, cloud()); }},
        {u"folder"_s,
         [](QPainter &p) {
             QPainterPath folder;
             folder.moveTo(2.5, 6);
             folder.quadTo(2.5, 4, 4.5, 4);
             folder.lineTo(9, 4);
             folder.lineTo(11, 6.5);
             folder.lineTo(19.5, 6.5);
             folder.quadTo(21.5, 6.5, 21.5, 8.5);
             folder.lineTo(21.5, 18);
             folder.quadTo(21.5, 20, 19.5, 20);
             folder.lineTo(4.5, 20);
             folder.quadTo(2.5, 20, 2.5, 18);
             // Closing draws the left side, from (2.5, 18) up to the start at (2.5, 6).
             folder.closeSubpath();
             stroke(p, folder, 1.8);
             stroke(p, polyline({{2.8, 9.5}, {21.2, 9.5}}), 1.5);
         }},
        {u"desktopcomputer"_s,
         [](QPainter &p) {
             QPainterPath screen;
             screen.addRoundedRect(QRectF(2.5, 3.5, 19, 13), 1.8, 1.8);
             stroke(p, screen, 1.8);
             stroke(p, polyline({{12, 16.5}, {12, 20.5}}), 1.8);
             stroke(p, polyline({{7.5, 20.5}, {16.5, 20.5}}), 1.9);
         }},
        {u"network"_s,
         [](QPainter &p) {
             stroke(p, circle({12, 12}, 9.5), 1.7);
             QPainterPath meridian;
             meridian.addEllipse(QPointF(12, 12), 4.2, 9.5);
             stroke(p, meridian, 1.4);
             stroke(p, polyline({{2.5, 12}, {21.5, 12}}), 1.4);
             stroke(p, polyline({{4.2, 7}, {19.8, 7}}), 1.2);
             stroke(p, polyline({{4.2, 17}, {19.8, 17}}), 1.2);
         }},
        {u"internaldrive.fill"_s,
         [](QPainter &p) {
             QPainterPath drive;
             drive.addRoundedRect(QRectF(2, 6.5, 20, 11), 2.5, 2.5);
             fill(p, drive);
             cutFill(p, circle({17.8, 12}, 1.4));
             cutStroke(p, polyline({{5, 12}, {11, 12}}), 1.4);
         }},
        {u"battery.75"_s,
         [](QPainter &p) {
             QPainterPath body;
             body.addRoundedRect(QRectF(1.5, 7, 18.5, 10), 2.6, 2.6);
             stroke(p, body, 1.6);
             QPainterPath charge;
             // A full charge would be 14.3 wide; at 0.75 it is 10.725, from x 3.6 to about 14.3.
             charge.addRoundedRect(QRectF(3.6, 9.1, 14.3 * 0.75, 5.8), 1.2, 1.2);
             fill(p, charge);
             QPainterPath cap;
             cap.addRoundedRect(QRectF(21, 10, 1.8, 4), 0.8, 0.8);
             fill(p, cap);
         }},
        {u"speedometer"_s,
         [](QPainter &p) {
             QPainterPath arc;
             arc.arcMoveTo(QRectF(2, 3, 20, 20), 200);
             // A clockwise sweep of 220 degrees from the lower left over the top, ending at -20 on
             // the lower right. Its centre is (12, 13), where the needle and the hub start as
             // well.
             arc.arcTo(QRectF(2, 3, 20, 20), 200, -220);
             stroke(p, arc, 1.9);
             stroke(p, polyline({{12, 13}, {16.5, 7.5}}), 2.0);
             fill(p, circle({12, 13}, 2.0));
         }},
        {u"questionmark.circle"_s,
         [](QPainter &p) {
             stroke(p, circle({12, 12}, 10), 1.7);
             QPainterPath hook;
             hook.moveTo(8.8, 9.2);
             // Both curves have their control points straight above and below the shared point
             // (15.4, 9.2), so they join without a kink. The second arrives at (12, 14) heading
             // straight down.
             hook.cubicTo(8.8, 5.2, 15.4, 5.2, 15.4, 9.2);
             hook.cubicTo(15.4, 11.6, 12, 11.6, 12, 14);
             stroke(p, hook, 2.0);
             fill(p, circle({12, 17.6}, 1.25));
         }},
        {u"square.and.arrow.down"_s,
         [](QPainter &p) {
             stroke(p, polyline({{8, 9}, {5, 9}, {5, 21}, {19, 21}, {19, 9}, {16, 9}}), 1.8);
             stroke(p, polyline({{12, 2.5}, {12, 15.5}}), 1.9);
             stroke(p, polyline({{8.5, 12}, {12, 15.5}, {15.5, 12}}), 1.9);
         }},
        {u"square.and.arrow.up"_s,
         [](QPainter &p) {
             stroke(p, polyline({{8, 9}, {5, 9}, {5, 21}, {19, 21}, {19, 9}, {16, 9}}), 1.8);
             stroke(p, polyline({{12, 2.5}, {12, 15}}), 1.9);
             stroke(p, polyline({{8.5, 6}, {12, 2.5}, {15.5, 6}}), 1.9);
         }},
        {u"exclamationmark.circle.fill"_s,
         [](QPainter &p) {
             fill(p, circle({12, 12}, 10.5));
             cutStroke(p, exclamationBar(6.6, 13.2), 2.3);
             cutFill(p, circle({12, 17.1}, 1.45));
         }},
        {u"plus"_s,
         [](QPainter &p) {
             stroke(p, polyline({{12, 4}, {12, 20}}), 2.2);
             stroke(p, polyline({{4, 12}, {20, 12}}), 2.2);
         }},
        {u"trash"_s,
         [](QPainter &p) {
             stroke(p, polyline({{3.5, 6}, {20.5, 6}}), 1.8);
             stroke(p, polyline({{9, 6}, {9.6, 3.2}, {14.4, 3.2}, {15, 6}}), 1.6);
             stroke(p, polyline({{5.5, 6}, {6.8, 20.5}, {17.2, 20.5}, {18.5, 6}}), 1.8);
             stroke(p, polyline({{10, 9.5}, {10, 17}}), 1.5);
             stroke(p, polyline({{14, 9.5}, {14, 17}}), 1.5);
         }},
    };
    return table;
}

// Keeps only the name and the colour and draws afresh at the size asked for, so an icon is not
// scaled from a stored bitmap.
class SymbolIconEngine final : public QIconEngine
{
public:
    SymbolIconEngine(QString name, QColor color) : m_name(std::move(name)), m_color(color) {}

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State) override
    {
        const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        // The side is in device pixels and follows the shorter edge, so the symbol stays square. A
        // 24 x 16 rectangle at ratio 2 gives 32 pixels, shown 16 units wide and placed 4 units in
        // from the left.
        const int side = qMax(1, int(qMin(rect.width(), rect.height()) * ratio));
        QImage drawn = SymbolIcons::image(m_name, colorFor(mode), side);
        drawn.setDevicePixelRatio(ratio);
        const QSizeF logical(side / ratio, side / ratio);
        const QPointF topLeft(rect.x() + (rect.width() - logical.width()) / 2,
                              rect.y() + (rect.height() - logical.height()) / 2);
        painter->drawImage(topLeft, drawn);
    }

    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State) override
    {
        // The size is taken as pixels with no device ratio applied. The result is a square on the
        // shorter edge, so it can be smaller than the size asked for.
        return QPixmap::fromImage(
            SymbolIcons::image(m_name, colorFor(mode), qMin(size.width(), size.height())));
    }

    QIconEngine *clone() const override { return new SymbolIconEngine(m_name, m_color); }
    QString iconName() override { return m_name; }

private:
    QColor colorFor(QIcon::Mode mode) const
    {
        // Only the disabled mode looks different: it keeps 0.4 of the colour's own opacity, so 0.5
        // becomes 0.2. The on and off states are drawn alike.
        if (mode != QIcon::Disabled)
            return m_color;
        QColor dimmed = m_color;
        dimmed.setAlphaF(m_color.alphaF() * 0.4f);
        return dimmed;
    }

    QString m_name;
    QColor m_color;
};

} // namespace

QStringList SymbolIcons::symbolNames()
{
    QStringList names;
    for (const auto &[name, drawing] : drawings())
        names.append(name);
    return names;
}

// Names are matched exactly, including case.
bool SymbolIcons::hasSymbol(const QString &name)
{
    return drawings().count(name) == 1;
}

// The QIcon takes ownership of the engine. The name is not checked here; an unknown one gives an
// icon that draws blank.
QIcon SymbolIcons::icon(const QString &name, const QColor &color)
{
    return QIcon(new SymbolIconEngine(name, color));
}

QImage SymbolIcons::image(const QString &name, const QColor &color, int pixelSize)
{
    // A side below 1 is raised to 1, since an image without pixels could not be painted on. The
    // fill is needed because a new QImage holds undefined pixels.
    QImage image(qMax(1, pixelSize), qMax(1, pixelSize), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    paint(&painter, name, QRectF(0, 0, image.width(), image.height()), color);
    return image;
}

// The size is in logical units: 16 at ratio 1.5 is drawn with 24 pixels. The ratio is set on the
// image before the conversion, so the pixmap still measures 16 in layouts.
QPixmap SymbolIcons::pixmap(const QString &name, const QColor &color, int size, qreal ratio)
{
    QImage drawn = image(name, color, qRound(size * ratio));
    drawn.setDevicePixelRatio(ratio);
    return QPixmap::fromImage(drawn);
}

void SymbolIcons::paint(QPainter *painter, const QString &name, const QRectF &rect, const QColor &color)
{
    const auto found = drawings().find(name);
    if (found == drawings().end())
        return;
    // Draw opaque, then apply the colour's opacity once, so overlapping strokes do not darken.
    QImage canvas(qMax(1, qCeil(rect.width())), qMax(1, qCeil(rect.height())),
                  QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::transparent);
    {
        // The inner block ends this painter before the canvas is drawn onto the target.
        QPainter p(&canvas);
        p.setRenderHint(QPainter::Antialiasing);
        // Maps the 24 x 24 drawing space onto the canvas: 48 pixels give a factor of 2. Each axis
        // has its own factor, so a rectangle that is not square stretches the symbol.
        p.scale(canvas.width() / 24.0, canvas.height() / 24.0);
        QColor opaque = color;
        opaque.setAlphaF(1.0f);
        p.setBrush(opaque);
        p.setPen(Qt::NoPen);
        found->second(p);
    }
    painter->save();
    // Multiplies with the opacity the painter already has: 0.5 there and 0.7 in the colour give
    // 0.35. The surrounding save and restore leave the caller's painter as it was.
    painter->setOpacity(painter->opacity() * color.alphaF());
    painter->drawImage(rect.topLeft(), canvas);
    painter->restore();
}
