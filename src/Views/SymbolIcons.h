#pragma once

#include <QColor>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QString>
#include <QStringList>

class QPainter;
class QRectF;

// Our own drawings of the symbols the interface names ("checkmark.seal.fill",
// "arrow.clockwise", ...), in one colour, at any size.
class SymbolIcons final
{
public:
    SymbolIcons() = delete;

    static QStringList symbolNames();
    static bool hasSymbol(const QString &name);
    // An icon that draws the symbol crisply at every requested size.
    static QIcon icon(const QString &name, const QColor &color);
    static QImage image(const QString &name, const QColor &color, int pixelSize);
    // The symbol size device-independent pixels wide, drawn for a screen of the pixel ratio.
    static QPixmap pixmap(const QString &name, const QColor &color, int size, qreal ratio);
    // An unknown name draws nothing.
    static void paint(QPainter *painter, const QString &name, const QRectF &rect, const QColor &color);
};
