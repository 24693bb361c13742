#include "Views/PremiumCard.h"

#include "Views/LayerCacheEffect.h"
#include "Views/Theme.h"
#include "Views/ViewSettings.h"

#include <QEvent>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

PremiumCard::PremiumCard(QWidget *parent)
    : QWidget(parent), m_content(new QVBoxLayout(this)), m_style(ViewSettings::instance().visualStyle())
{
    m_content->setSpacing(12);
    m_content->setContentsMargins(16, 16, 16, 16);
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Maximum);
    // The card and its texts are drawn from a picture while only the backdrop behind moves.
    setGraphicsEffect(new LayerCacheEffect);
    // Read once here and again on every change, not on every paint.
    connect(&ViewSettings::instance(), &ViewSettings::visualStyleChanged, this, [this] {
        m_style = ViewSettings::instance().visualStyle();
        update();
    });
}

bool PremiumCard::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::Polish:
    case QEvent::LayoutRequest:
    case QEvent::Show:
        followContentWidth();
        break;
    default:
        break;
    }
    return QWidget::event(event);
}

void PremiumCard::setNarrowAlignment(Qt::Alignment alignment)
{
    m_narrowAlignment = alignment;
    followContentWidth();
}

namespace {

// The layout of the parent that holds the card itself, searched through nested layouts.
QLayout *holdingLayout(QLayout *layout, QWidget *card)
{
    if (!layout)
        return nullptr;
    if (layout->indexOf(card) >= 0)
        return layout;
    for (int i = 0; i < layout->count(); ++i) {
        if (QLayout *found = holdingLayout(layout->itemAt(i)->layout(), card))
            return found;
    }
    return nullptr;
}

} // namespace

// Content that holds a spacer or another expanding item makes the card fill its column.
// The height is never capped at the size hint, so wrapped text gets the lines it needs.
void PremiumCard::followContentWidth()
{
    const bool fills = m_content->expandingDirections() & Qt::Horizontal;
    const QSizePolicy::Policy wanted = fills ? QSizePolicy::Expanding : QSizePolicy::Maximum;
    if (sizePolicy().horizontalPolicy() != wanted)
        setSizePolicy(wanted, QSizePolicy::Preferred);
    if (m_narrowAlignment == Qt::AlignLeft || !parentWidget())
        return;
    if (QLayout *layout = holdingLayout(parentWidget()->layout(), this)) {
        const Qt::Alignment alignment = fills ? Qt::Alignment() : m_narrowAlignment;
        if (layout->itemAt(layout->indexOf(this))->alignment() != alignment)
            layout->setAlignment(this, alignment);
    }
}

void PremiumCard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paintCardBackground(painter, rect(), visualStyle());
}

void PremiumCard::paintCardBackground(QPainter &painter, const QRectF &rect, VisualStyle style)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF shape = rect.adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath path;
    if (style == VisualStyle::classic) {
        path.addRoundedRect(shape, 18, 18);
        painter.fillPath(path, Theme::white(0.12));
        painter.setPen(QPen(Theme::white(0.2), 1));
    } else {
        path.addRoundedRect(shape, 20, 20);
        // A thin frosted pane: a faint light wash over a slight darkening of what lies behind.
        painter.fillPath(path, Theme::srgb(0.02, 0.05, 0.09, 0.35));
        painter.fillPath(path, Theme::white(0.07));
        QLinearGradient outline(shape.topLeft(), shape.bottomRight());
        outline.setColorAt(0, Theme::white(0.35));
        outline.setColorAt(1, Theme::white(0.10));
        painter.setPen(QPen(QBrush(outline), 1));
    }
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(path);
    painter.restore();
}
