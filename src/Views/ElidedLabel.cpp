#include "Views/ElidedLabel.h"

#include "Views/Theme.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QTextLayout>

#include <algorithm>
#include <limits>

namespace {

// A painted text reads as static text (a label) whose name is the whole text.
QAccessibleInterface *elidedLabelAccessible(const QString &className, QObject *object)
{
    if (className == QLatin1StringView(ElidedLabel::staticMetaObject.className())) {
        if (auto *label = qobject_cast<ElidedLabel *>(object))
            return new QAccessibleWidget(label, QAccessible::StaticText);
    }
    return nullptr;
}

} // namespace

ElidedLabel::ElidedLabel(QWidget *parent) : QWidget(parent)
{
    [[maybe_unused]] static const bool factoryInstalled = [] {
        QAccessible::installFactory(&elidedLabelAccessible);
        return true;
    }();
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

ElidedLabel *ElidedLabel::wrapping(const QString &text, const QFont &font, const QColor &color,
                                   QWidget *parent)
{
    auto *label = new ElidedLabel(parent);
    label->setFont(font);
    label->setColor(color);
    label->setMaximumLines(std::numeric_limits<int>::max());
    label->setText(text);
    QSizePolicy policy = label->sizePolicy();
    policy.setHorizontalPolicy(QSizePolicy::Expanding);
    label->setSizePolicy(policy);
    return label;
}

void ElidedLabel::setText(const QString &text)
{
    if (text == m_text)
        return;
    m_text = text;
    invalidateLines();
    setToolTip(text);
    setAccessibleName(text);
    updateGeometry();
    update();
}

void ElidedLabel::setColor(const QColor &color)
{
    m_color = color;
    update();
}

void ElidedLabel::setElideMode(Qt::TextElideMode mode)
{
    m_mode = mode;
    invalidateLines();
    update();
}

void ElidedLabel::setAlignment(Qt::Alignment alignment)
{
    m_alignment = alignment;
    update();
}

void ElidedLabel::setMaximumLines(int lines)
{
    m_maximumLines = qMax(1, lines);
    invalidateLines();
    QSizePolicy policy = sizePolicy();
    policy.setHeightForWidth(m_maximumLines > 1);
    // A fixed height would pin wrapped text to the one-line height of the size hint.
    policy.setVerticalPolicy(m_maximumLines > 1 ? QSizePolicy::Preferred : QSizePolicy::Fixed);
    setSizePolicy(policy);
    updateGeometry();
    update();
}

namespace {

// Every glyph that shows takes at least a pixel, so a line never holds more characters
// than it is pixels wide; what lies beyond that from either end can never be drawn and
// is not laid out, however long the text.
qsizetype charactersFitting(int width, int lines)
{
    // Layouts also ask at widths no screen has, as wide as some text's whole run.
    constexpr int widestLine = 16384;
    return qsizetype(qBound(1, width, widestLine) + 1) * qMax(1, lines);
}

// The text's two ends, each no longer than `reach`, joined by an ellipsis where the middle
// is left out; the text itself where it is short enough.
QString bothEnds(const QString &text, qsizetype reach)
{
    if (text.size() <= 2 * reach)
        return text;
    return text.left(reach) + QChar(0x2026) + text.right(reach);
}

// The lines the text takes at the width. Past `restAfter` lines, the rest of the text
// (newlines as spaces) stands whole as one last line, for the caller to cut.
QStringList wrappedLines(const QString &original, const QFont &font, int width,
                         int restAfter = std::numeric_limits<int>::max())
{
    QString text = original;
    text.replace(u'\n', QChar::LineSeparator);
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    QStringList lines;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        if (lines.size() == restAfter) {
            QString rest = text.mid(line.textStart());
            rest.replace(QChar::LineSeparator, u' ');
            lines.append(rest);
            break;
        }
        QString shown = text.mid(line.textStart(), line.textLength());
        shown.remove(QChar::LineSeparator);
        lines.append(shown.trimmed());
    }
    layout.endLayout();
    return lines;
}

} // namespace

const QStringList &ElidedLabel::shownLines(int width) const
{
    // Layouts ask again and again for the same widths, and every frame paints.
    if (font() != m_cachedFont) {
        invalidateLines();
        m_cachedFont = font();
    }
    for (const LaidOut &laidOut : m_laidOut) {
        if (laidOut.width == width)
            return laidOut.lines;
    }
    // The oldest entry makes room; the newest stands first.
    std::move_backward(m_laidOut.begin(), m_laidOut.end() - 1, m_laidOut.end());
    m_laidOut[0] = {width, layOutLines(width)};
    return m_laidOut[0].lines;
}

void ElidedLabel::invalidateLines() const
{
    for (LaidOut &laidOut : m_laidOut)
        laidOut = {};
}

QStringList ElidedLabel::layOutLines(int width) const
{
    const QFontMetrics metrics = fontMetrics();
    const qsizetype reach = charactersFitting(width, m_maximumLines);
    if (m_maximumLines <= 1) {
        QString visible = m_text;
        if (m_text.size() > reach) {
            if (m_mode == Qt::ElideLeft)
                visible = m_text.right(reach);
            else if (m_mode == Qt::ElideMiddle)
                visible = bothEnds(m_text, reach);
            else
                visible = m_text.left(reach);
        }
        return {metrics.elidedText(visible, m_mode, width)};
    }
    if (m_mode == Qt::ElideMiddle) {
        // Keep as much of both ends as still fits the allowed lines, the ellipsis between.
        if (m_text.size() <= reach) {
            const QStringList whole = wrappedLines(m_text, font(), width);
            if (whole.size() <= m_maximumLines)
                return whole;
        }
        qsizetype fits = 0;
        qsizetype tooMany = qMin(m_text.size(), reach + 1);
        QStringList best = {QString(QChar(0x2026))};
        while (tooMany - fits > 1) {
            const qsizetype kept = (fits + tooMany) / 2;
            const qsizetype right = kept / 2;
            const QStringList candidate =
                wrappedLines(m_text.left(kept - right) + QChar(0x2026) + m_text.right(right), font(), width);
            if (candidate.size() <= m_maximumLines) {
                fits = kept;
                best = candidate;
            } else {
                tooMany = kept;
            }
        }
        return best;
    }
    // One character more than fits keeps the cut visible at the end.
    const QString visible = m_text.size() > reach ? m_text.left(reach + 1) : m_text;
    QStringList lines = wrappedLines(visible, font(), width, m_maximumLines - 1);
    if (lines.size() == m_maximumLines)
        lines.last() = metrics.elidedText(lines.last(), Qt::ElideRight, width);
    return lines;
}

QString ElidedLabel::displayedText() const
{
    return shownLines(width()).join(u'\n');
}

QSize ElidedLabel::sizeHint() const
{
    const QFontMetrics metrics(font());
    // No screen is wider than this many characters; measuring more of a long text only costs.
    constexpr qsizetype widest = 16384;
    const int wanted = qMin(metrics.horizontalAdvance(m_text.left(widest)) + 1, maximumWidth());
    if (m_maximumLines > 1 && m_text.size() > widest) {
        // Laid out at its natural width a long text takes about a line per measured piece;
        // layouts ask its height at the width they give it anyway.
        const qsizetype pieces = (m_text.size() + widest - 1) / widest;
        return {wanted, metrics.lineSpacing() * int(qMin<qsizetype>(m_maximumLines, pieces))};
    }
    if (m_maximumLines > 1)
        return {wanted, heightForWidth(maximumWidth() < QWIDGETSIZE_MAX ? maximumWidth() : wanted)};
    return {wanted, metrics.height()};
}

bool ElidedLabel::hasHeightForWidth() const
{
    return m_maximumLines > 1;
}

int ElidedLabel::heightForWidth(int width) const
{
    if (m_maximumLines <= 1)
        return fontMetrics().height();
    return fontMetrics().lineSpacing() * int(qMax<qsizetype>(1, shownLines(width).size()));
}

QSize ElidedLabel::minimumSizeHint() const
{
    return {0, fontMetrics().height()};
}

void ElidedLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    if (hasFocus()) {
        // Focused, the whole text is what a copy takes, so it is shown selected.
        painter.fillRect(rect(), palette().color(QPalette::Active, QPalette::Highlight));
        painter.setPen(palette().color(QPalette::Active, QPalette::HighlightedText));
    } else {
        painter.setPen(m_color);
    }
    if (m_maximumLines <= 1) {
        painter.drawText(rect(), int(m_alignment), displayedText());
        return;
    }
    const int lineHeight = fontMetrics().lineSpacing();
    QRect line(0, 0, width(), lineHeight);
    const Qt::Alignment horizontal = m_alignment & Qt::AlignHorizontal_Mask;
    for (const QString &text : shownLines(width())) {
        // Not clipped to the line: an underscore may reach just below it.
        painter.drawText(line, int(horizontal | Qt::AlignVCenter | Qt::TextDontClip), text);
        line.translate(0, lineHeight);
    }
}

void ElidedLabel::setSelectable(bool selectable)
{
    m_selectable = selectable;
    setFocusPolicy(selectable ? Qt::StrongFocus : Qt::NoFocus);
}

void ElidedLabel::copy() const
{
    QGuiApplication::clipboard()->setText(m_text);
}

void ElidedLabel::contextMenuEvent(QContextMenuEvent *event)
{
    if (m_text.isEmpty())
        return QWidget::contextMenuEvent(event);
    QMenu menu(this);
    menu.setStyleSheet(Theme::menuStyle());
    QAction *copyAction = menu.addAction(tr("Copy"));
    copyAction->setShortcut(QKeySequence::Copy);
    connect(copyAction, &QAction::triggered, this, &ElidedLabel::copy);
    menu.exec(event->globalPos());
}

void ElidedLabel::keyPressEvent(QKeyEvent *event)
{
    if (m_selectable && event->matches(QKeySequence::Copy)) {
        copy();
        return;
    }
    QWidget::keyPressEvent(event);
}

void ElidedLabel::focusInEvent(QFocusEvent *event)
{
    QWidget::focusInEvent(event);
    update();
}

void ElidedLabel::focusOutEvent(QFocusEvent *event)
{
    QWidget::focusOutEvent(event);
    update();
}
