/*
 * Turns a text style, a named colour or a health state into concrete fonts, colours, labels and
 * stylesheet strings. Text styles pass through one table of sizes and weights, health states
 * through a table of looks. The label builders all end in the same base builder, which sets
 * format, font, selection and palette colour. No mutable state is kept between calls. A widget
 * built here belongs to the parent passed in, or to the caller when that parent is null.
 */
#include "Views/Theme.h"

#include <QFrame>
#include <QLabel>
#include <QPalette>

using namespace Qt::StringLiterals;

namespace {

struct StyleMetrics
{
    int size;
    QFont::Weight weight;
};

StyleMetrics metrics(Theme::TextStyle style)
{
    switch (style) {
    case Theme::TextStyle::title:
        return {22, QFont::Normal};
    case Theme::TextStyle::title2:
        return {17, QFont::Normal};
    case Theme::TextStyle::title3:
        return {15, QFont::Normal};
    case Theme::TextStyle::headline:
        return {13, QFont::Bold};
    case Theme::TextStyle::subheadline:
        return {11, QFont::Normal};
    case Theme::TextStyle::body:
        return {13, QFont::Normal};
    case Theme::TextStyle::caption:
        return {10, QFont::Normal};
    case Theme::TextStyle::caption2:
        return {10, QFont::Normal};
    }
    // Reached only by a value outside the enumerators, which then gets the body look. The switch
    // has no default label, so compilers can still warn when a new style lacks a case.
    return {13, QFont::Normal};
}

} // namespace

QFont Theme::font(TextStyle style)
{
    const StyleMetrics m = metrics(style);
    return systemFont(m.size, m.weight);
}

QFont Theme::font(TextStyle style, QFont::Weight weight)
{
    // Takes just the size from the table and drops its weight: title3 with DemiBold gives 15
    // pixels at DemiBold, not at Normal.
    return systemFont(metrics(style).size, weight);
}

QFont Theme::systemFont(int pixelSize, QFont::Weight weight)
{
    QFont font;
    // Pixels rather than points, so the size does not follow the screen's logical DPI. Qt rejects
    // a size of zero or less.
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    return font;
}

QColor Theme::white(qreal opacity)
{
    return QColor::fromRgbF(1, 1, 1, float(opacity));
}

QColor Theme::srgb(qreal red, qreal green, qreal blue, qreal opacity)
{
    return QColor::fromRgbF(float(red), float(green), float(blue), float(opacity));
}

QColor Theme::named(NamedColor color, qreal opacity)
{
    QColor base;
    switch (color) {
    case NamedColor::green:
        base = QColor(48, 209, 88);
        break;
    case NamedColor::yellow:
        base = QColor(255, 214, 10);
        break;
    case NamedColor::orange:
        base = QColor(255, 159, 10);
        break;
    case NamedColor::red:
        base = QColor(255, 69, 58);
        break;
    case NamedColor::teal:
        base = QColor(64, 200, 224);
        break;
    case NamedColor::blue:
        base = QColor(10, 132, 255);
        break;
    case NamedColor::mint:
        base = QColor(102, 212, 207);
        break;
    case NamedColor::cyan:
        base = QColor(100, 210, 255);
        break;
    }
    // Applied after the switch because each case assigns a whole new opaque colour, which would
    // overwrite an alpha set earlier.
    base.setAlphaF(float(opacity));
    return base;
}

QLabel *Theme::label(const QString &text, const QFont &font, const QColor &color, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    // Without this the label would guess the format, and a text that looks like markup would be
    // rendered instead of shown as it is.
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    setTextColor(label, color);
    return label;
}

QLabel *Theme::wrappedLabel(const QString &text, const QFont &font, const QColor &color, QWidget *parent)
{
    QLabel *wrapped = label(text, font, color, parent);
    wrapped->setWordWrap(true);
    return wrapped;
}

QLabel *Theme::cardTitle(const QString &text, QWidget *parent)
{
    return label(text, font(TextStyle::title3, QFont::DemiBold), white(), parent);
}

void Theme::setTextColor(QLabel *label, const QColor &color)
{
    // Works on a copy of the label's palette, so roles other than the two set here keep their
    // colours. The label changes only when the copy is set back.
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    palette.setColor(QPalette::Text, color);
    label->setPalette(palette);
}

namespace {

// How each health state shows: the words are the system's own texts, so they stand in a
// table rather than being derived from the enum's names.
struct StateLook
{
    QLatin1StringView colorWord;
    QLatin1StringView label;
    QLatin1StringView symbol;
    Theme::NamedColor color;
};

constexpr StateLook stateLooks[] = {
    {"Green"_L1, "Safe"_L1, "checkmark.seal.fill"_L1, Theme::NamedColor::green},
    {"Yellow"_L1, "Needs Attention"_L1, "exclamationmark.triangle.fill"_L1, Theme::NamedColor::yellow},
    {"Red"_L1, "Unsafe"_L1, "xmark.octagon.fill"_L1, Theme::NamedColor::red},
};

const StateLook &look(HealthState state)
{
    // The enumerator's number is the row index and is not range-checked, so the table's rows must
    // follow the enumerators' order, starting at zero, and a new state needs its own row.
    return stateLooks[static_cast<int>(state)];
}

} // namespace

QString Theme::colorWord(HealthState state)
{
    return look(state).colorWord;
}

QString Theme::stateLabel(HealthState state)
{
    return look(state).label;
}

QString Theme::stateSymbol(HealthState state)
{
    return look(state).symbol;
}

QColor Theme::stateColor(HealthState state)
{
    return named(look(state).color);
}

QString Theme::tintedButtonStyle(qreal fillOpacity)
{
    // The alpha also sets the border and the pressed fill. An opacity of 0.14 gives 35.7, rounded
    // to 36, so the border gets 56 and the pressed fill 76. Near full opacity the sums are capped
    // at 255, the highest alpha.
    const int alpha = qRound(fillOpacity * 255);
    return u"QPushButton { background: rgba(255,255,255,%1); color: white; border: 1px solid "
           u"rgba(255,255,255,%2);"
           u" border-radius: 6px; padding: 4px 10px; }"
           u"QPushButton:pressed { background: rgba(255,255,255,%3); }"
           u"QPushButton:focus { border: 1px solid rgba(255,255,255,150); }"_s.arg(alpha)
               .arg(qMin(255, alpha + 20))
               .arg(qMin(255, alpha + 40));
}

QString Theme::scrollBarStyle()
{
    // The line buttons get no height and the page areas no background, so just the handle shows.
    // Its minimum height keeps it large enough to grab on a very long page.
    return u"QScrollBar:vertical { background: transparent; width: 10px; margin: 2px; }"
           u"QScrollBar::handle:vertical { background: rgba(255,255,255,70); border-radius: 3px; min-height: "
           u"30px; }"
           u"QScrollBar::handle:vertical:hover { background: rgba(255,255,255,110); }"
           u"QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }"
           u"QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: none; }"_s;
}

QString Theme::menuStyle()
{
    return u"QMenuBar { background: rgb(10, 18, 28); color: white; }"
           u"QMenuBar::item { padding: 4px 10px; background: transparent; }"
           u"QMenuBar::item:selected { background: rgba(255, 255, 255, 36); }"
           u"QMenu { background: rgb(22, 30, 44); color: white; border: 1px solid rgba(255, 255, 255, 40); }"
           u"QMenu::item { padding: 5px 24px 5px 16px; }"
           u"QMenu::item:selected { background: rgba(255, 255, 255, 40); }"
           u"QMenu::separator { height: 1px; background: rgba(255, 255, 255, 40); margin: 4px 8px; }"_s;
}

QFrame *Theme::divider(QWidget *parent)
{
    auto *rule = new QFrame(parent);
    rule->setFixedHeight(1);
    // A plain frame draws no shape of its own, so the line is really its background. Without the
    // automatic fill the Window colour below would not be painted.
    rule->setAutoFillBackground(true);
    QPalette palette = rule->palette();
    // A caller may replace this colour afterwards through the same palette role, as the trust card
    // does for a fainter line.
    palette.setColor(QPalette::Window, white(0.16));
    rule->setPalette(palette);
    return rule;
}
