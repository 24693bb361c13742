/*
 * Builds and paints the translucent rounded panel, and supplies two pieces of card furniture made
 * from themed labels: the empty state, which is itself such a panel, and the header line, which
 * goes into a layout the caller already has.
 */
#include "Views/DashboardPanel.h"

#include "Views/Theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

DashboardPanel::DashboardPanel(qreal fillOpacity, const QMargins &padding, int spacing, QWidget *parent)
    : QWidget(parent), m_content(new QVBoxLayout(this)), m_fillOpacity(fillOpacity)
{
    m_content->setContentsMargins(padding);
    m_content->setSpacing(spacing);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

// The object names let the panel and its two labels be found from outside. Without a parent, the
// caller owns the panel.
DashboardPanel *DashboardPanel::emptyState(const QString &title, const QString &subtitle, QWidget *parent)
{
    auto *panel = new DashboardPanel(0.05, QMargins(12, 12, 12, 12), 4, parent);
    panel->setObjectName(u"emptyState"_s);
    QLabel *heading =
        Theme::wrappedLabel(title, Theme::font(Theme::TextStyle::headline), Theme::white(0.9), panel);
    heading->setObjectName(u"emptyStateTitle"_s);
    panel->contentLayout()->addWidget(heading);
    QLabel *detail =
        Theme::wrappedLabel(subtitle, Theme::font(Theme::TextStyle::subheadline), Theme::white(0.8), panel);
    detail->setObjectName(u"emptyStateSubtitle"_s);
    panel->contentLayout()->addWidget(detail);
    return panel;
}

void DashboardPanel::addCardHeader(QBoxLayout *content, const QString &title, QWidget *trailing,
                                   const QString &caption)
{
    // The layout must already be installed on its card, as the labels are made children of that
    // card. The trailing widget must be a child of the same card, because stackUnder works between
    // siblings only.
    QWidget *card = content->parentWidget();
    auto *header = new QHBoxLayout;
    auto *titles = new QVBoxLayout;
    titles->setSpacing(4);
    QList<QWidget *> texts{Theme::cardTitle(title, card)};
    if (!caption.isEmpty())
        texts.append(Theme::label(caption, Theme::font(Theme::TextStyle::caption), Theme::white(0.72), card));
    // Each text goes directly beneath the trailing widget in the stacking order, so going through
    // them in turn leaves title, caption, trailing.
    for (QWidget *text : texts) {
        titles->addWidget(text);
        // The trailing widget is made first, but the title is read first, as it stands.
        if (trailing)
            text->stackUnder(trailing);
    }
    header->addLayout(titles);
    header->addStretch(1);
    if (trailing)
        header->addWidget(trailing, 0, Qt::AlignVCenter);
    content->addLayout(header);
}

void DashboardPanel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), 12, 12);
    painter.fillPath(shape, Theme::white(m_fillOpacity));
}
