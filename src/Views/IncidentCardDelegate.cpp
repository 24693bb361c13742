#include "Views/IncidentCardDelegate.h"

#include "Views/IncidentListModel.h"
#include "Views/PremiumCard.h"
#include "Views/SymbolIcons.h"
#include "Views/Theme.h"
#include "Views/ViewSettings.h"

#include <QAbstractItemView>
#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <QPixmapCache>
#include <QPushButton>
#include <QTextLayout>
#include <QTextOption>

using namespace Qt::StringLiterals;

namespace {

constexpr int padding = 16;
constexpr int symbolSize = 14;
constexpr int symbolSpacing = 10;
constexpr int textLeft = padding + symbolSize + symbolSpacing;
constexpr int rowSpacing = 5;
constexpr int badgeGap = 8;
constexpr int badgePaddingH = 9;
constexpr int badgePaddingV = 4;
// Enough for every row of a full register at the few widths a window goes through.
constexpr qsizetype keptLayouts = 4096;
// Laid-out texts kept: a few screenfuls of rows.
constexpr qsizetype keptTexts = 128;

void prepare(QTextLayout &layout, const QString &text, const QFont &font)
{
    QString shown = text;
    shown.replace(u'\n', QChar::LineSeparator);
    layout.setText(shown);
    layout.setFont(font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.setCacheEnabled(true);
}

// Wraps the text to the width; its height, at least one line even when empty.
int wrap(QTextLayout &layout, int width, int lineHeight)
{
    layout.beginLayout();
    qreal y = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(qMax(1, width));
        line.setPosition(QPointF(0, y));
        y += line.height();
    }
    layout.endLayout();
    return qMax(qCeil(y), lineHeight);
}

QString occurrenceText(const QModelIndex &index)
{
    // The seven texts of the line stand apart like the items of a row.
    return index.data(IncidentListModel::occurrenceLineRole).toString().replace(u" • "_s, u"  •  "_s);
}

// The card's ground, drawn once per size and style: its soft edges are most of a row's drawing.
void paintCardBackground(QPainter *painter, const QSize &size, VisualStyle style)
{
    const qreal ratio = painter->device()->devicePixelRatioF();
    const QString key =
        u"incidentCard:%1x%2:%3:%4"_s.arg(size.width()).arg(size.height()).arg(int(style)).arg(ratio);
    QPixmap ground;
    if (!QPixmapCache::find(key, &ground)) {
        ground = QPixmap(size * ratio);
        ground.setDevicePixelRatio(ratio);
        ground.fill(Qt::transparent);
        QPainter onGround(&ground);
        PremiumCard::paintCardBackground(onGround, QRect(QPoint(0, 0), size), style);
        onGround.end();
        QPixmapCache::insert(key, ground);
    }
    painter->drawPixmap(0, 0, ground);
}

bool isLastRow(const QModelIndex &index)
{
    return index.row() == index.model()->rowCount(index.parent()) - 1;
}

} // namespace

// The card's fonts, made once: a font made anew looks its glyphs up anew.
struct IncidentCardDelegate::CardFonts
{
    QFont title = Theme::font(Theme::TextStyle::headline);
    QFont detail = Theme::font(Theme::TextStyle::subheadline);
    QFont occurrences = Theme::font(Theme::TextStyle::caption2);
    QFont badge = Theme::font(Theme::TextStyle::caption, QFont::DemiBold);
    QFontMetrics badgeMetrics{badge};
    int titleLine = QFontMetrics(title).height();
    int detailLine = QFontMetrics(detail).height();
    int occurrencesLine = QFontMetrics(occurrences).height();
    int badgeHeight = badgeMetrics.height() + 2 * badgePaddingV;

    int badgeWidth(const QString &text) const
    {
        return badgeMetrics.horizontalAdvance(text) + 2 * badgePaddingH;
    }
};

// The three texts of a card, laid out for its width, and where they stand.
struct IncidentCardDelegate::CardTexts
{
    QTextLayout title;
    QTextLayout detail;
    QTextLayout occurrences;
    CardLayout layout;
};

QString IncidentCardDelegate::buttonStyleSheet()
{
    // The tinted button, slimmer.
    return Theme::tintedButtonStyle(0.2) + u"QPushButton { padding: 2px 8px; }"_s;
}

IncidentCardDelegate::IncidentCardDelegate(QObject *parent) : QStyledItemDelegate(parent) {}

const IncidentCardDelegate::CardFonts &IncidentCardDelegate::fonts() const
{
    if (!m_fonts)
        m_fonts = std::make_unique<CardFonts>();
    return *m_fonts;
}

IncidentCardDelegate::CardLayout IncidentCardDelegate::layOut(CardTexts &texts, const QModelIndex &index,
                                                              int width) const
{
    const CardFonts &fonts = this->fonts();
    prepare(texts.title, index.data(Qt::DisplayRole).toString(), fonts.title);
    prepare(texts.detail, index.data(IncidentListModel::detailRole).toString(), fonts.detail);
    prepare(texts.occurrences, occurrenceText(index), fonts.occurrences);
    const int textWidth = qMax(40, width - textLeft - padding);
    const int titleHeight =
        wrap(texts.title,
             textWidth - fonts.badgeWidth(index.data(IncidentListModel::badgeRole).toString()) - badgeGap,
             fonts.titleLine);
    CardLayout layout;
    int y = padding + qMax(titleHeight, fonts.badgeHeight) + rowSpacing;
    layout.detailTop = y;
    y += wrap(texts.detail, textWidth, fonts.detailLine) + rowSpacing;
    layout.detailLines = texts.detail.lineCount();
    layout.occurrencesTop = y;
    y += wrap(texts.occurrences, textWidth, fonts.occurrencesLine) + rowSpacing;
    layout.buttonTop = y;
    layout.height = y + buttonHeight() + padding;
    return layout;
}

IncidentCardDelegate::~IncidentCardDelegate() = default;

int IncidentCardDelegate::buttonHeight() const
{
    if (m_buttonHeight < 0) {
        // Measured on a button never shown, styled as the rows' buttons are.
        QPushButton measure(tr("Mark Resolved"));
        measure.setStyleSheet(buttonStyleSheet());
        measure.setFont(Theme::font(Theme::TextStyle::subheadline));
        measure.ensurePolished();
        m_buttonHeight = measure.sizeHint().height();
    }
    return m_buttonHeight;
}

IncidentCardDelegate::CardLayout IncidentCardDelegate::cardLayout(const QModelIndex &index, int width) const
{
    const HeightKey key{index.data(IncidentListModel::recordRole).value<IncidentRecord>(), width};
    if (const auto found = m_layouts.constFind(key); found != m_layouts.cend())
        return found.value();
    const CardLayout layout = texts(key, index)->layout;
    if (m_layouts.size() >= keptLayouts)
        m_layouts.clear();
    m_layouts.insert(key, layout);
    return layout;
}

std::shared_ptr<const IncidentCardDelegate::CardTexts>
IncidentCardDelegate::texts(const HeightKey &key, const QModelIndex &index) const
{
    if (const auto found = m_texts.constFind(key); found != m_texts.cend())
        return found.value();
    auto made = std::make_shared<CardTexts>();
    made->layout = layOut(*made, index, key.width);
    if (m_texts.size() >= keptTexts)
        m_texts.clear();
    m_texts.insert(key, made);
    return made;
}

QSize IncidentCardDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // As wide as the list shows, so that the card wraps its texts rather than scroll.
    const auto *view = qobject_cast<const QAbstractItemView *>(option.widget);
    const int width = view ? view->viewport()->width() : option.rect.width();
    return {width, cardLayout(index, width).height + (isLastRow(index) ? 0 : cardGap)};
}

void IncidentCardDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                 const QModelIndex &index) const
{
    const QRect card = option.rect.adjusted(0, 0, 0, isLastRow(index) ? 0 : -cardGap);
    const std::shared_ptr<const CardTexts> shown =
        texts({index.data(IncidentListModel::recordRole).value<IncidentRecord>(), card.width()}, index);
    const CardTexts &texts = *shown;
    const CardLayout &layout = texts.layout;
    painter->save();
    painter->translate(card.topLeft());
    paintCardBackground(painter, card.size(), ViewSettings::instance().visualStyle());
    painter->setRenderHint(QPainter::Antialiasing);

    const int textWidth = card.width() - textLeft - padding;
    SymbolIcons::paint(painter, index.data(IncidentListModel::symbolRole).toString(),
                       QRectF(padding, padding + 2, symbolSize, symbolSize),
                       index.data(IncidentListModel::symbolColorRole).value<QColor>());

    painter->setPen(Theme::white());
    texts.title.draw(painter, QPointF(textLeft, padding));

    // The badge sits at the trailing edge of the title row.
    const QString badge = index.data(IncidentListModel::badgeRole).toString();
    const QColor badgeColor = index.data(IncidentListModel::badgeColorRole).value<QColor>();
    const int badgeWidth = fonts().badgeWidth(badge);
    const QRectF badgeRect(textLeft + textWidth - badgeWidth, padding, badgeWidth, fonts().badgeHeight);
    QPainterPath capsule;
    capsule.addRoundedRect(badgeRect, badgeRect.height() / 2, badgeRect.height() / 2);
    QColor fill = badgeColor;
    fill.setAlphaF(0.22f);
    painter->fillPath(capsule, fill);
    painter->setFont(fonts().badge);
    painter->setPen(badgeColor);
    painter->drawText(badgeRect, Qt::AlignCenter, badge);

    painter->setPen(Theme::white(0.76));
    texts.detail.draw(painter, QPointF(textLeft, layout.detailTop));
    painter->setPen(Theme::white(0.58));
    texts.occurrences.draw(painter, QPointF(textLeft, layout.occurrencesTop));
    painter->restore();
}

QWidget *IncidentCardDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &,
                                            const QModelIndex &index) const
{
    auto *button = new QPushButton(parent);
    button->setObjectName(u"incidentButton"_s);
    button->setFont(fonts().detail);
    // Its text first: the view places the button before it hands it its data.
    setEditorData(button, index);
    button->setFocusPolicy(Qt::StrongFocus);
    // Making an editor is const to the view; the button still reports to this delegate.
    auto *self = const_cast<IncidentCardDelegate *>(this);
    connect(button, &QPushButton::clicked, self, [self, button] { emit self->buttonPressed(button); });
    return button;
}

void IncidentCardDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    auto *button = static_cast<QPushButton *>(editor);
    button->setText(index.data(IncidentListModel::buttonTextRole).toString());
    button->setAccessibleName(button->text());
    // Which incident the button acts on, for a screen reader that reads the button alone.
    button->setAccessibleDescription(index.data(Qt::DisplayRole).toString());
}

void IncidentCardDelegate::updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                                                const QModelIndex &index) const
{
    const CardLayout layout = cardLayout(index, option.rect.width());
    // A styled button works its size out anew at every ask; the rows share two texts.
    const QString text = static_cast<QPushButton *>(editor)->text();
    auto width = m_buttonWidths.constFind(text);
    if (width == m_buttonWidths.cend())
        width = m_buttonWidths.insert(text, editor->sizeHint().width());
    const QSize size(width.value(), buttonHeight());
    editor->setGeometry(QRect(option.rect.topLeft() + QPoint(textLeft, layout.buttonTop), size));
}

bool IncidentCardDelegate::eventFilter(QObject *, QEvent *)
{
    return false;
}
