#include "Views/ElidedLabel.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QFontMetrics>
#include <QPainter>
#include <QTextLayout>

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
    m_text = text;
    m_cachedWidth = -1;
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
    m_cachedWidth = -1;
    QSizePolicy policy = sizePolicy();
    policy.setHeightForWidth(m_maximumLines > 1);
    // A fixed height would pin wrapped text to the one-line height of the size hint.
    policy.setVerticalPolicy(m_maximumLines > 1 ? QSizePolicy::Preferred : QSizePolicy::Fixed);
    setSizePolicy(policy);
    updateGeometry();
    update();
}

namespace {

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

QStringList ElidedLabel::shownLines(int width) const
{
    const QFontMetrics metrics = fontMetrics();
    if (m_maximumLines <= 1)
        return {metrics.elidedText(m_text, m_mode, width)};
    if (m_mode == Qt::ElideMiddle) {
        // Keep as much of both ends as still fits the allowed lines, the ellipsis between.
        const QStringList whole = wrappedLines(m_text, font(), width);
        if (whole.size() <= m_maximumLines)
            return whole;
        qsizetype fits = 0;
        qsizetype tooMany = m_text.size();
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
    QStringList lines = wrappedLines(m_text, font(), width, m_maximumLines - 1);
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
    const int wanted = qMin(metrics.horizontalAdvance(m_text) + 1, maximumWidth());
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
    // Layouts ask again and again for the same width; the wrapping is worked out once.
    if (width == m_cachedWidth && font() == m_cachedFont)
        return m_cachedHeight;
    const qsizetype lines = qMax<qsizetype>(1, shownLines(width).size());
    m_cachedWidth = width;
    m_cachedFont = font();
    m_cachedHeight = fontMetrics().lineSpacing() * int(lines);
    return m_cachedHeight;
}

QSize ElidedLabel::minimumSizeHint() const
{
    return {0, fontMetrics().height()};
}

void ElidedLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setPen(m_color);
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
