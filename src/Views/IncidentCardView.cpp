/*
 * Paints one incident as a card, with a single real child widget, the button. setIncident stores
 * the record and shapes its three texts; layOut wraps them for a width and works out where each
 * part stands; paintEvent draws from those positions. Size queries go through the same layOut, so
 * asking for another width rewraps the shared texts. Code that depends on the positions therefore
 * calls layOut with the card's own width first.
 */
#include "Views/IncidentCardView.h"

#include "Views/DiagnosticsDomainView.h"
#include "Views/PremiumCard.h"
#include "Views/SymbolIcons.h"
#include "Views/Theme.h"
#include "Views/ViewSettings.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QTextOption>

using namespace Qt::StringLiterals;

namespace {

// The text column starts at 16 + 14 + 10 = 40. IncidentCardDelegate holds its own copy of these
// numbers, so the two kinds of card match only while both are changed together.
constexpr int padding = 16;
constexpr int symbolSize = 14;
constexpr int symbolSpacing = 10;
constexpr int rowSpacing = 5;
constexpr int badgeGap = 8;
constexpr int badgePaddingH = 9;
constexpr int badgePaddingV = 4;

void prepare(QTextLayout &layout, const QString &text, const QFont &font)
{
    QString shown = text;
    // QTextLayout takes its text as one paragraph and breaks at a line separator, not at a
    // newline. The text getters return this converted form.
    shown.replace(u'\n', QChar::LineSeparator);
    layout.setText(shown);
    layout.setFont(font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    // Keeps the shaped glyphs after endLayout, so repeated paints need not shape them again.
    layout.setCacheEnabled(true);
}

// Wraps the text to the width; its height, at least one line even when empty.
int wrap(QTextLayout &layout, int width)
{
    layout.beginLayout();
    qreal y = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // On a narrow card the title's width, less the badge, can fall to zero or below.
        line.setLineWidth(qMax(1, width));
        line.setPosition(QPointF(0, y));
        y += line.height();
    }
    layout.endLayout();
    // Rounded up so that a fractional last line is not cut: 33.2 becomes 34.
    return qMax(qCeil(y), QFontMetrics(layout.font()).height());
}

} // namespace

IncidentCardView::IncidentCardView(QWidget *parent)
    : QWidget(parent), m_button(new QPushButton(this)), m_style(ViewSettings::instance().visualStyle())
{
    setObjectName(u"incidentCard"_s);
    setSizePolicy(QSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred));
    QSizePolicy policy = sizePolicy();
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    m_button->setObjectName(u"incidentButton"_s);
    m_button->setFont(Theme::font(Theme::TextStyle::subheadline));
    connect(m_button, &QPushButton::clicked, this, &IncidentCardView::buttonPressed);
    // The style affects only the painted background, so a repaint is enough and no text is
    // measured again.
    connect(&ViewSettings::instance(), &ViewSettings::visualStyleChanged, this, [this] {
        m_style = ViewSettings::instance().visualStyle();
        update();
    });
}

void IncidentCardView::setIncident(const IncidentRecord &incident, const QString &occurrenceLine)
{
    if (m_incident == incident)
        return;
    // Stored before the rest, since badgeText reads m_incident for the accessible description
    // below.
    m_incident = incident;
    prepare(m_title, incident.title, Theme::font(Theme::TextStyle::headline));
    prepare(m_detail, incident.lastDetail, Theme::font(Theme::TextStyle::subheadline));
    // The seven texts of the line stand apart like the items of a row.
    QString spaced = occurrenceLine;
    prepare(m_occurrences, spaced.replace(u" • "_s, u"  •  "_s), Theme::font(Theme::TextStyle::caption2));
    // The old wrapping and heights belong to the former texts; -1 makes the next layOut run even
    // at an unchanged width.
    m_laidOutWidth = -1;
    m_heights.clear();
    const bool resolved = incident.isResolved;
    m_button->setText(resolved ? tr("Reopen") : tr("Mark Resolved"));
    m_button->setAccessibleName(m_button->text());
    m_button->setAccessibleDescription(incident.title);
    setProperty("incidentId", incident.id);
    setAccessibleName(incident.title);
    setAccessibleDescription(QStringList{DiagnosticsDomainView::severityLook(incident.severity).badge,
                                         badgeText(), incident.lastDetail, occurrenceLine}
                                 .join(u". "_s));
    setToolTip(incident.title);
    updateGeometry();
    // A visible card that keeps its size gets no resize event, so the button is moved to its new
    // place here.
    if (isVisible()) {
        layOut(width());
        m_button->move(padding + symbolSize + symbolSpacing, m_buttonTop);
    }
    update();
}

// Before the first setIncident the badge reads Active, in orange, while the symbol has an empty
// name and an invalid colour.
QString IncidentCardView::badgeText() const
{
    return m_incident && m_incident->isResolved ? tr("Resolved") : tr("Active");
}

QColor IncidentCardView::badgeColor() const
{
    return Theme::named(m_incident && m_incident->isResolved ? Theme::NamedColor::green
                                                             : Theme::NamedColor::orange);
}

QString IncidentCardView::symbolName() const
{
    return m_incident ? DiagnosticsDomainView::severityLook(m_incident->severity).symbol : QString();
}

QColor IncidentCardView::symbolColor() const
{
    return m_incident ? Theme::named(DiagnosticsDomainView::severityLook(m_incident->severity).color)
                      : QColor();
}

// Wraps for the present width first, as a height query may have left the lines broken for another.
int IncidentCardView::detailLineCount() const
{
    layOut(width());
    return m_detail.lineCount();
}

int IncidentCardView::badgeWidth() const
{
    const QFontMetrics metrics(Theme::font(Theme::TextStyle::caption, QFont::DemiBold));
    return metrics.horizontalAdvance(badgeText()) + 2 * badgePaddingH;
}

void IncidentCardView::layOut(int width) const
{
    if (width == m_laidOutWidth)
        return;
    m_laidOutWidth = width;
    // The button's height is the one its style sheet gives it.
    m_button->ensurePolished();
    // At width 600 this is 600 - 32 - 14 - 10 = 544. Cards narrower than 96 keep a column of 40.
    const int textWidth = qMax(40, width - 2 * padding - symbolSize - symbolSpacing);
    const QFontMetrics badgeMetrics(Theme::font(Theme::TextStyle::caption, QFont::DemiBold));
    const int badgeHeight = badgeMetrics.height() + 2 * badgePaddingV;
    const int titleHeight = wrap(m_title, textWidth - badgeWidth() - badgeGap);
    // The badge stands beside the title, so the taller one sets the row. With title 20, badge 24,
    // detail 36, occurrences 13 and button 26, the tops are 45, 86 and 104, and the height is 146.
    int y = padding + qMax(titleHeight, badgeHeight) + rowSpacing;
    m_detailTop = y;
    y += wrap(m_detail, textWidth) + rowSpacing;
    m_occurrencesTop = y;
    y += wrap(m_occurrences, textWidth) + rowSpacing;
    m_buttonTop = y;
    y += m_button->sizeHint().height() + padding;
    m_height = y;
    // Holds at most eight widths; a ninth empties the table and starts it again.
    if (m_heights.size() >= 8)
        m_heights.clear();
    m_heights.insert(width, y);
}

int IncidentCardView::heightForWidth(int width) const
{
    if (const auto found = m_heights.constFind(width); found != m_heights.cend())
        return found.value();
    layOut(width);
    return m_height;
}

QSize IncidentCardView::sizeHint() const
{
    // The height belongs to the width last laid out, or to 600 before there is one, not to the 320
    // given beside it.
    return {320, heightForWidth(m_laidOutWidth > 0 ? m_laidOutWidth : 600)};
}

QSize IncidentCardView::minimumSizeHint() const
{
    return {200, 0};
}

void IncidentCardView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Must precede the move, because it sets m_buttonTop.
    layOut(width());
    m_button->resize(m_button->sizeHint());
    m_button->move(padding + symbolSize + symbolSpacing, m_buttonTop);
}

void IncidentCardView::paintEvent(QPaintEvent *)
{
    if (!m_incident)
        return;
    layOut(width());
    QPainter painter(this);
    PremiumCard::paintCardBackground(painter, rect(), m_style);
    painter.setRenderHint(QPainter::Antialiasing);

    const int textLeft = padding + symbolSize + symbolSpacing;
    const int textWidth = width() - textLeft - padding;
    SymbolIcons::paint(&painter, symbolName(), QRectF(padding, padding + 2, symbolSize, symbolSize),
                       symbolColor());

    painter.setPen(Theme::white());
    m_title.draw(&painter, QPointF(textLeft, padding));

    // The badge sits at the trailing edge of the title row.
    const QFont badgeFont = Theme::font(Theme::TextStyle::caption, QFont::DemiBold);
    const QFontMetrics badgeMetrics(badgeFont);
    // At width 600 the right edge is 40 + 544 = 584. A badge 60 wide starts at 524, and the title,
    // wrapped to 476, ends 8 short of it.
    const QRectF badge(textLeft + textWidth - badgeWidth(), padding, badgeWidth(),
                       badgeMetrics.height() + 2 * badgePaddingV);
    QPainterPath capsule;
    capsule.addRoundedRect(badge, badge.height() / 2, badge.height() / 2);
    QColor fill = badgeColor();
    fill.setAlphaF(0.22f);
    painter.fillPath(capsule, fill);
    painter.setFont(badgeFont);
    painter.setPen(badgeColor());
    painter.drawText(badge, Qt::AlignCenter, badgeText());

    // The layouts carry no colour of their own and take the painter's pen.
    painter.setPen(Theme::white(0.76));
    m_detail.draw(&painter, QPointF(textLeft, m_detailTop));
    painter.setPen(Theme::white(0.58));
    m_occurrences.draw(&painter, QPointF(textLeft, m_occurrencesTop));
}
