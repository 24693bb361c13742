/*
 * Shows a fixed list of questions, each in its own card with an answer that stays hidden until its
 * header is switched on. A mouse click, a key or an accessibility press toggles the checkable
 * header, whose signal leads to setExpanded. That method keeps the set of open ids, the header and
 * the answer's visibility in agreement and then announces the change. A custom accessible object
 * presents the header as an expandable button, reading its state from the button itself.
 */
#include "Views/FAQView.h"

#include "Views/PremiumCard.h"
#include "Views/PremiumTabScaffold.h"
#include "Views/SymbolIcons.h"
#include "Views/Theme.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// Both sizes also make up the answer's left margin, so the answer lines up with the question at 11
// + 8 = 19 pixels.
constexpr int indicatorSize = 11;
constexpr int indicatorSpacing = 8;

// The label of an expandable section: a disclosure indicator (pointing right when closed,
// down when open) beside the question, which wraps when the card is narrow.
class DisclosureHeader final : public QAbstractButton
{
    Q_OBJECT

public:
    DisclosureHeader(const QString &question, QWidget *parent) : QAbstractButton(parent)
    {
        setText(question);
        setAccessibleName(question);
        setCheckable(true);
        setFocusPolicy(Qt::StrongFocus);
        setCursor(Qt::PointingHandCursor);
        setFont(Theme::font(Theme::TextStyle::headline));
        QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }

    QSize sizeHint() const override
    {
        const QFontMetrics metrics(font());
        // The two extra pixels of width keep the question on one line at its own hint. The four in
        // height are two above and two below the text, matching the offset in paintEvent.
        return {textLeft() + metrics.horizontalAdvance(text()) + 2, metrics.height() + 4};
    }
    QSize minimumSizeHint() const override { return {textLeft() + 80, sizeHint().height()}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return textRect(width).height() + 4; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QFontMetrics metrics(font());
        // Centred on the first line of the question.
        const QPointF centre(indicatorSize / 2.0, 2 + metrics.height() / 2.0);
        painter.save();
        // With the origin at the indicator's centre the rotation turns it in place. A negative
        // angle is anticlockwise, so the downward chevron points right while closed.
        painter.translate(centre);
        if (!isChecked())
            painter.rotate(-90);
        SymbolIcons::paint(&painter, u"chevron.down"_s,
                           QRectF(-indicatorSize / 2.0, -indicatorSize / 2.0, indicatorSize, indicatorSize),
                           Theme::white(0.85));
        painter.restore();
        painter.setFont(font());
        painter.setPen(Theme::white());
        painter.drawText(textRect(width()).translated(0, 2), Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop,
                         text());
        if (hasFocus()) {
            painter.setPen(QPen(Theme::white(0.45), 1));
            painter.setBrush(Qt::NoBrush);
            painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
        }
    }

private:
    static int textLeft() { return indicatorSize + indicatorSpacing; }
    QRect textRect(int width) const
    {
        const QFontMetrics metrics(font());
        // At a width of 300 the text gets 300 - 19 = 281 pixels; at 10 the difference would be
        // negative, so it is held at 1.
        const int textWidth = qMax(1, width - textLeft());
        // The tall rectangle leaves room for any number of wrapped lines these questions need. The
        // wrapping flag is the one paintEvent uses, so the measured height suits what is drawn.
        const QRect bounds =
            metrics.boundingRect(QRect(0, 0, textWidth, 100000), Qt::TextWordWrap | Qt::AlignLeft, text());
        return {textLeft(), 0, textWidth, qMax(bounds.height(), metrics.height())};
    }
};

// A plain checkable button reads as a check box; a disclosure is a button that is
// expanded or collapsed.
class DisclosureAccessible final : public QAccessibleWidget
{
public:
    explicit DisclosureAccessible(QAbstractButton *header) : QAccessibleWidget(header, QAccessible::Button) {}

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        // Expanded and collapsed are both derived from the checked state, so exactly one of them
        // is set.
        const bool open = static_cast<QAbstractButton *>(widget())->isChecked();
        state.expandable = true;
        state.expanded = open;
        state.collapsed = !open;
        return state;
    }

    QStringList actionNames() const override
    {
        return QStringList{pressAction()} + QAccessibleWidget::actionNames();
    }

    void doAction(const QString &actionName) override
    {
        // click() takes the same path as the mouse: the button toggles, and its signal opens or
        // closes the answer.
        if (actionName == pressAction())
            static_cast<QAbstractButton *>(widget())->click();
        else
            QAccessibleWidget::doAction(actionName);
    }
};

QAccessibleInterface *disclosureAccessible(const QString &className, QObject *object)
{
    // Qt asks with the object's own class name and then with those of its base classes, so other
    // names are passed over; null lets another factory answer.
    if (className == QLatin1StringView(DisclosureHeader::staticMetaObject.className())) {
        if (auto *header = qobject_cast<DisclosureHeader *>(object))
            return new DisclosureAccessible(header);
    }
    return nullptr;
}

} // namespace

FAQView::FAQView(QWidget *parent) : QWidget(parent)
{
    // The static initialiser runs once per process, however many pages are made. It comes before
    // the headers are created, so none of them can be given the default accessible object first.
    static const bool installed = [] {
        QAccessible::installFactory(&disclosureAccessible);
        return true;
    }();
    Q_UNUSED(installed);
    const std::pair<QString, QString> questions[] = {
        {u"What does Safe to Close mean?"_s, u"It means this Mac can be safely closed, slept, shut down, or "
                                             u"traveled with based on observed iCloud "
                                             u"sync signals for your watched folders."_s},
        {u"What does it not mean?"_s, u"It does not guarantee every macOS service in existence is perfect. "
                                      u"It confirms the critical criteria "
                                      u"we can verify right now are passing."_s},
        {u"Why can Upload Trust be high when some files are cloud-only?"_s,
         u"Cloud-only means the file may be safely stored in iCloud but not downloaded locally. That affects "
         u"Local Availability, not Upload Trust."_s},
        {u"Why is my score low?"_s,
         u"Most common causes: pending uploads, unresolved conflicts, transfer errors, stalled uploads, or "
         u"watchlist folders outside iCloud."_s},
        {u"What should I do first when unsafe?"_s,
         u"Follow the Safe Next Actions list from top to bottom. It is ordered to prioritize the lowest-risk "
         u"steps first."_s},
        {u"Can this inspect all Mac failures?"_s, u"Not yet. Diagnostics currently cover iCloud, Finder "
                                                  u"reachability, and key system constraints. More "
                                                  u"subsystem integrations can be added over time."_s},
        {u"What is a proof packet?"_s, u"A JSON export containing the current report and timeline history "
                                       u"that you can share with IT or Apple "
                                       u"Support for evidence-based troubleshooting."_s},
    };
    // The ids are made afresh for each page, so an id from one page finds nothing in another.
    for (const auto &[question, answer] : questions)
        m_items.append({QUuid::createUuid(), question, answer});

    auto *scaffold = new PremiumTabScaffold(
        tr("FAQ"), tr("Clear answers for trust, scoring, and safety decisions."), this);
    auto *fill = new QVBoxLayout(this);
    fill->setContentsMargins(0, 0, 0, 0);
    fill->addWidget(scaffold);

    int number = 0;
    for (const FAQItem &item : std::as_const(m_items)) {
        ++number;
        auto *card = new PremiumCard(scaffold->column());
        card->setObjectName(u"faqCard-%1"_s.arg(number));
        auto *group = new QVBoxLayout;
        group->setSpacing(0);
        auto *header = new DisclosureHeader(item.question, card);
        header->setObjectName(u"faqQuestion-%1"_s.arg(number));
        group->addWidget(header);
        QLabel *answer = Theme::wrappedLabel(item.answer, Theme::font(Theme::TextStyle::subheadline),
                                             Theme::white(0.78), card);
        answer->setObjectName(u"faqAnswer-%1"_s.arg(number));
        // The six-pixel gap belongs to the answer and not to the group's spacing, so it disappears
        // along with a hidden answer.
        answer->setContentsMargins(indicatorSize + indicatorSpacing, 6, 0, 0);
        // An explicitly hidden child stays hidden when its page is shown. This matches the header,
        // which starts unchecked.
        answer->hide();
        group->addWidget(answer);
        card->contentLayout()->addLayout(group);
        scaffold->contentLayout()->addWidget(card);
        connect(header, &QAbstractButton::toggled, this,
                [this, id = item.id](bool open) { setExpanded(id, open); });
        m_cards.emplace(item.id, Card{header, answer});
    }
}

// Works both from a header's signal and when called directly; an unknown id is ignored. A direct
// call that changes the state makes setChecked emit toggled, which enters here again with the same
// values. The nested setChecked finds nothing to change and emits nothing, so the recursion ends
// there.
void FAQView::setExpanded(const QUuid &id, bool expanded)
{
    const auto card = m_cards.find(id);
    if (card == m_cards.end())
        return;
    if (expanded)
        m_expanded.insert(id);
    else
        m_expanded.remove(id);
    card->second.disclosure->setChecked(expanded);
    card->second.answer->setVisible(expanded);
    QAccessible::State changed;
    // The event says which flags changed, not their new values, so both are set whether the item
    // opens or closes. The new values are read from state(), so the button must already be
    // switched by now.
    changed.expanded = true;
    changed.collapsed = true;
    QAccessibleStateChangeEvent event(card->second.disclosure, changed);
    QAccessible::updateAccessibility(&event);
}

// Gives null for an unknown id. The button belongs to its card, so the pointer is valid only as
// long as the page lives.
QAbstractButton *FAQView::disclosure(const QUuid &id) const
{
    const auto card = m_cards.find(id);
    return card == m_cards.end() ? nullptr : card->second.disclosure;
}

QLabel *FAQView::answerLabel(const QUuid &id) const
{
    const auto card = m_cards.find(id);
    return card == m_cards.end() ? nullptr : card->second.answer;
}

#include "FAQView.moc"
