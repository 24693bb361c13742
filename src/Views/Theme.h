#pragma once

#include "Models/Domain.h"

#include <QColor>
#include <QFont>
#include <QString>

class QFrame;
class QLabel;
class QWidget;

// Text styles, named colours and the health-state presentation every view shares.
// Sizes are device-independent pixels, one per point.
class Theme final
{
public:
    Theme() = delete;

    enum class TextStyle
    {
        title,
        title2,
        title3,
        headline,
        subheadline,
        body,
        caption,
        caption2
    };
    enum class NamedColor
    {
        green,
        yellow,
        orange,
        red,
        teal,
        blue,
        mint,
        cyan
    };

    static QFont font(TextStyle style);
    static QFont font(TextStyle style, QFont::Weight weight);
    static QFont systemFont(int pixelSize, QFont::Weight weight);

    static QColor white(qreal opacity = 1.0);
    static QColor named(NamedColor color, qreal opacity = 1.0);
    static QColor srgb(qreal red, qreal green, qreal blue, qreal opacity = 1.0);

    // A selectable text label in the given font and colour.
    static QLabel *label(const QString &text, const QFont &font, const QColor &color,
                         QWidget *parent = nullptr);
    // The same, wrapping at word boundaries.
    static QLabel *wrappedLabel(const QString &text, const QFont &font, const QColor &color,
                                QWidget *parent = nullptr);
    // The title of a card: title-3 text, semibold, white.
    static QLabel *cardTitle(const QString &text, QWidget *parent);
    static void setTextColor(QLabel *label, const QColor &color);
    // A one-pixel horizontal rule, white at 16 %.
    static QFrame *divider(QWidget *parent);
    // The stylesheet of a bordered button tinted white at the given fill opacity.
    static QString tintedButtonStyle(qreal fillOpacity);
    // A slim light scroll bar for pages drawn over the dark backdrop.
    static QString scrollBarStyle();
    // The menu strip and the menus of the dark main window: light text on dark ground.
    static QString menuStyle();

    // The health-state presentation: "Green"/"Yellow"/"Red", "Safe"/"Needs Attention"/"Unsafe".
    static QString colorWord(HealthState state);
    static QString stateLabel(HealthState state);
    static QString stateSymbol(HealthState state);
    static QColor stateColor(HealthState state);
};
