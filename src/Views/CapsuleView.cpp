#include "Views/CapsuleView.h"

#include "Views/SymbolIcons.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

CapsuleView::CapsuleView(QWidget *parent) : QAbstractButton(parent)
{
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void CapsuleView::setContent(const QString &leadingSymbol, const QString &text, const QString &trailingSymbol)
{
    m_leadingSymbol = leadingSymbol;
    m_trailingSymbol = trailingSymbol;
    setText(text);
    setAccessibleName(text);
    updateGeometry();
    update();
}

void CapsuleView::setTextFont(const QFont &font)
{
    setFont(font);
    updateGeometry();
}

void CapsuleView::setSymbolSize(int pixels)
{
    m_symbolSize = pixels;
    updateGeometry();
}

void CapsuleView::setForeground(const QColor &color)
{
    m_foreground = color;
    update();
}

void CapsuleView::setFill(const QColor &color)
{
    m_fill = color;
    update();
}

void CapsuleView::setPadding(int horizontal, int vertical)
{
    m_paddingH = horizontal;
    m_paddingV = vertical;
    updateGeometry();
}

void CapsuleView::setSpacing(int spacing)
{
    m_spacing = spacing;
    updateGeometry();
}

void CapsuleView::setInteractive(bool interactive)
{
    setAttribute(Qt::WA_TransparentForMouseEvents, !interactive);
    setFocusPolicy(interactive ? Qt::StrongFocus : Qt::NoFocus);
    setCursor(interactive ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

QSize CapsuleView::sizeHint() const
{
    const QFontMetrics metrics(font());
    int width = metrics.horizontalAdvance(text());
    int parts = text().isEmpty() ? 0 : 1;
    for (const QString *symbol : {&m_leadingSymbol, &m_trailingSymbol}) {
        if (!symbol->isEmpty()) {
            width += m_symbolSize;
            ++parts;
        }
    }
    width += m_spacing * qMax(0, parts - 1);
    const int height = qMax(metrics.height(), m_symbolSize);
    return {width + 2 * m_paddingH, height + 2 * m_paddingV};
}

void CapsuleView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF area = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath capsule;
    capsule.addRoundedRect(area, area.height() / 2, area.height() / 2);
    painter.fillPath(capsule, isDown() ? m_fill.lighter(130) : m_fill);
    if (hasFocus()) {
        painter.setPen(QPen(QColor(255, 255, 255, 120), 1));
        painter.drawPath(capsule);
    }

    const QFontMetrics metrics(font());
    qreal x = m_paddingH;
    const qreal centreY = height() / 2.0;
    auto drawSymbol = [&](const QString &name) {
        SymbolIcons::paint(&painter, name,
                           QRectF(x, centreY - m_symbolSize / 2.0, m_symbolSize, m_symbolSize), m_foreground);
        x += m_symbolSize + m_spacing;
    };
    if (!m_leadingSymbol.isEmpty())
        drawSymbol(m_leadingSymbol);
    if (!text().isEmpty()) {
        painter.setPen(m_foreground);
        painter.setFont(font());
        const int textWidth = metrics.horizontalAdvance(text());
        painter.drawText(QRectF(x, 0, textWidth + 1, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
        x += textWidth + m_spacing;
    }
    if (!m_trailingSymbol.isEmpty())
        drawSymbol(m_trailingSymbol);
}
