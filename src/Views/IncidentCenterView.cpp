#include "Views/IncidentCenterView.h"

#include "Models/DisplayFormat.h"
#include "Services/UserDefaults.h"
#include "ViewModels/DashboardViewModel.h"
#include "Views/DashboardPanel.h"
#include "Views/ElidedLabel.h"
#include "Views/IncidentCardView.h"
#include "Views/PremiumCard.h"
#include "Views/PremiumTabScaffold.h"
#include "Views/SegmentedPicker.h"
#include "Views/Theme.h"
#include "Views/ToggleSwitch.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QSet>
#include <QTimer>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// Cards made at once before the rest of a large register follows a slice at a time:
// enough to fill the window.
constexpr int firstCards = 12;
// Time one slice of card making may take, so the event loop keeps turning.
constexpr qint64 sliceNs = 4'000'000;
// Cards stand in sections of this many, so that showing or moving one card lays out and
// clips against a few dozen siblings rather than the whole register.
constexpr int sectionSize = 40;
// Cards shown at first under a filter; scrolling near the end shows as many again.
constexpr int revealStep = 30;

// The row buttons of the cards: the tinted button, slimmer.
QString smallButtonStyle()
{
    return Theme::tintedButtonStyle(0.2) + u"QPushButton { padding: 2px 8px; }"_s;
}

} // namespace

QString IncidentCenterView::rawValue(IncidentScope scope)
{
    switch (scope) {
    case IncidentScope::all:
        return u"all"_s;
    case IncidentScope::active:
        return u"active"_s;
    case IncidentScope::resolved:
        return u"resolved"_s;
    }
    return u"all"_s;
}

QString IncidentCenterView::title(IncidentScope scope)
{
    switch (scope) {
    case IncidentScope::all:
        return tr("All");
    case IncidentScope::active:
        return tr("Active");
    case IncidentScope::resolved:
        return tr("Resolved");
    }
    return tr("All");
}

std::optional<IncidentCenterView::IncidentScope> IncidentCenterView::scopeFromRawValue(const QString &text)
{
    for (IncidentScope scope : allScopes) {
        if (rawValue(scope) == text)
            return scope;
    }
    return std::nullopt;
}

QString IncidentCenterView::rawValue(IncidentSeverityFilter filter)
{
    switch (filter) {
    case IncidentSeverityFilter::all:
        return u"all"_s;
    case IncidentSeverityFilter::warning:
        return u"warning"_s;
    case IncidentSeverityFilter::error:
        return u"error"_s;
    }
    return u"all"_s;
}

QString IncidentCenterView::title(IncidentSeverityFilter filter)
{
    switch (filter) {
    case IncidentSeverityFilter::all:
        return tr("All");
    case IncidentSeverityFilter::warning:
        return tr("Warnings");
    case IncidentSeverityFilter::error:
        return tr("Errors");
    }
    return tr("All");
}

std::optional<IncidentCenterView::IncidentSeverityFilter>
IncidentCenterView::severityFilterFromRawValue(const QString &text)
{
    for (IncidentSeverityFilter filter : allSeverityFilters) {
        if (rawValue(filter) == text)
            return filter;
    }
    return std::nullopt;
}

bool IncidentCenterView::passes(const IncidentRecord &incident, IncidentScope scope,
                                IncidentSeverityFilter severity)
{
    bool inScope = true;
    switch (scope) {
    case IncidentScope::all:
        break;
    case IncidentScope::active:
        inScope = !incident.isResolved;
        break;
    case IncidentScope::resolved:
        inScope = incident.isResolved;
        break;
    }
    switch (severity) {
    case IncidentSeverityFilter::all:
        return inScope;
    case IncidentSeverityFilter::warning:
        return inScope && incident.severity == DiagnosticSeverity::warning;
    case IncidentSeverityFilter::error:
        return inScope && incident.severity == DiagnosticSeverity::error;
    }
    return inScope;
}

QList<IncidentRecord> IncidentCenterView::filteredIncidents(const QList<IncidentRecord> &incidents,
                                                            IncidentScope scope,
                                                            IncidentSeverityFilter severity)
{
    QList<IncidentRecord> kept;
    for (const IncidentRecord &incident : incidents) {
        if (passes(incident, scope, severity))
            kept.append(incident);
    }
    return kept;
}

QString IncidentCenterView::occurrenceLine(const IncidentRecord &incident)
{
    const QString count = incident.occurrences == 1
                              ? tr("1 occurrence")
                              : tr("%1 occurrences").arg(QString::number(incident.occurrences));
    const QString bullet = u"•"_s;
    return QStringList{::rawValue(incident.domain),
                       bullet,
                       count,
                       bullet,
                       tr("First %1").arg(DisplayFormat::monthDayTime(incident.firstSeen, false)),
                       bullet,
                       tr("Last %1").arg(DisplayFormat::monthDayTime(incident.lastSeen, false))}
        .join(u' ');
}

IncidentCenterView::IncidentCenterView(DashboardViewModel *viewModel, QWidget *parent)
    : QWidget(parent), m_viewModel(viewModel),
      m_scaffold(new PremiumTabScaffold(
          tr("Incident Center"),
          tr("Persistent risk history with recurrence tracking and guardrail notifications."), this)),
      m_builder(new QTimer(this)), m_revealLimit(revealStep)
{
    setObjectName(u"incidentCenter"_s);
    auto *frame = new QVBoxLayout(this);
    frame->setContentsMargins(0, 0, 0, 0);
    frame->addWidget(m_scaffold);

    QVBoxLayout *content = m_scaffold->contentLayout();
    content->addWidget(buildCounterCard());
    content->addWidget(buildNotificationCard());
    content->addWidget(buildFilterCard());

    m_list = new QWidget(m_scaffold->column());
    m_list->setObjectName(u"incidentList"_s);
    // One sheet for every row button, parsed once.
    m_list->setStyleSheet(smallButtonStyle());
    m_listLayout = new QVBoxLayout(m_list);
    m_listLayout->setContentsMargins(0, 0, 0, 0);
    m_listLayout->setSpacing(16);
    m_emptyCard = new PremiumCard(m_list);
    m_emptyCard->setObjectName(u"emptyIncidentsCard"_s);
    m_emptyCard->contentLayout()->addWidget(Theme::label(tr("No incidents in this filter"),
                                                         Theme::font(Theme::TextStyle::headline),
                                                         Theme::white(), m_emptyCard));
    m_emptyCard->contentLayout()->addWidget(
        ElidedLabel::wrapping(tr("Try changing scope or run additional scans."),
                              Theme::font(Theme::TextStyle::subheadline), Theme::white(0.74), m_emptyCard));
    m_listLayout->addWidget(m_emptyCard);
    content->addWidget(m_list);
    m_list->installEventFilter(this);
    QScrollBar *scroll = m_scaffold->verticalScrollBar();
    connect(scroll, &QScrollBar::valueChanged, this, &IncidentCenterView::revealMoreIfNearEnd);
    connect(scroll, &QScrollBar::rangeChanged, this, &IncidentCenterView::revealMoreIfNearEnd);

    m_builder->setInterval(0);
    connect(m_builder, &QTimer::timeout, this, &IncidentCenterView::buildPendingCards);
    connect(m_viewModel, &DashboardViewModel::incidentsChanged, this, &IncidentCenterView::showIncidents);
    showIncidents();
}

PremiumCard *IncidentCenterView::buildCounterCard()
{
    auto *card = new PremiumCard(m_scaffold->column());
    card->setObjectName(u"counterCard"_s);
    auto *row = new QHBoxLayout;
    const auto pill = [card](const QString &title, Theme::NamedColor tint, const QString &name) {
        auto *panel = new DashboardPanel(0.06, QMargins(12, 8, 12, 8), 3, card);
        panel->setObjectName(name + u"Pill"_s);
        // As wide as its texts: the row's stretch takes the rest.
        panel->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        QVBoxLayout *stack = panel->contentLayout();
        stack->addWidget(
            Theme::label(title, Theme::font(Theme::TextStyle::caption), Theme::white(0.65), panel));
        QLabel *value = Theme::label(QString(), Theme::font(Theme::TextStyle::title3, QFont::Bold),
                                     Theme::named(tint), panel);
        value->setObjectName(name + u"Count"_s);
        stack->addWidget(value);
        return std::pair{panel, value};
    };
    auto [active, activeValue] = pill(tr("Active"), Theme::NamedColor::orange, u"active"_s);
    auto [resolved, resolvedValue] = pill(tr("Resolved"), Theme::NamedColor::green, u"resolved"_s);
    auto [recurring, recurringValue] = pill(tr("Recurring"), Theme::NamedColor::red, u"recurring"_s);
    m_activeCount = activeValue;
    m_resolvedCount = resolvedValue;
    m_recurringCount = recurringValue;
    row->addWidget(active);
    row->addWidget(resolved);
    row->addWidget(recurring);
    row->addStretch(1);
    card->contentLayout()->addLayout(row);
    return card;
}

PremiumCard *IncidentCenterView::buildNotificationCard()
{
    auto *card = new PremiumCard(m_scaffold->column());
    card->setObjectName(u"notificationCard"_s);
    auto *row = new QHBoxLayout;
    auto *texts = new QVBoxLayout;
    texts->setSpacing(6);
    QLabel *heading = Theme::label(tr("Guardrail Notifications"), Theme::font(Theme::TextStyle::headline),
                                   Theme::white(), card);
    texts->addWidget(heading);
    texts->addWidget(ElidedLabel::wrapping(tr("Alerts when Safe to Close changes between safe and unsafe."),
                                           Theme::font(Theme::TextStyle::subheadline), Theme::white(0.74),
                                           card));
    row->addLayout(texts, 1);
    m_notifications = new ToggleSwitch(card);
    m_notifications->setObjectName(u"notificationSwitch"_s);
    m_notifications->setAccessibleName(tr("Guardrail Notifications"));
    m_notifications->setToolTip(tr("Guardrail Notifications"));
    heading->setBuddy(m_notifications);
    m_notifications->setChecked(UserDefaults::notificationsEnabled());
    connect(m_notifications, &ToggleSwitch::toggled, this, &UserDefaults::setNotificationsEnabled);
    row->addWidget(m_notifications, 0, Qt::AlignVCenter);
    card->contentLayout()->addLayout(row);
    return card;
}

PremiumCard *IncidentCenterView::buildFilterCard()
{
    auto *card = new PremiumCard(m_scaffold->column());
    card->setObjectName(u"filterCard"_s);
    auto *row = new QHBoxLayout;
    QList<SegmentedPicker::Segment> scopes;
    for (IncidentScope scope : allScopes)
        scopes.append({rawValue(scope), title(scope)});
    m_scopePicker = new SegmentedPicker(tr("Scope"), scopes, card);
    m_scopePicker->setObjectName(u"scopePicker"_s);
    m_scopePicker->setFixedWidth(280);
    m_scopePicker->setSelectedTag(rawValue(m_scope));
    connect(m_scopePicker, &SegmentedPicker::tagChosen, this, [this](const QString &tag) {
        if (const auto scope = scopeFromRawValue(tag))
            setScope(*scope);
    });
    row->addWidget(m_scopePicker);

    QList<SegmentedPicker::Segment> severities;
    for (IncidentSeverityFilter filter : allSeverityFilters)
        severities.append({rawValue(filter), title(filter)});
    m_severityPicker = new SegmentedPicker(tr("Severity"), severities, card);
    m_severityPicker->setObjectName(u"severityPicker"_s);
    m_severityPicker->setFixedWidth(320);
    m_severityPicker->setSelectedTag(rawValue(m_severityFilter));
    connect(m_severityPicker, &SegmentedPicker::tagChosen, this, [this](const QString &tag) {
        if (const auto severity = severityFilterFromRawValue(tag))
            setSeverityFilter(*severity);
    });
    row->addWidget(m_severityPicker);
    row->addStretch(1);

    m_rescan = new QPushButton(tr("Rescan"), card);
    m_rescan->setObjectName(u"incidentRescanButton"_s);
    m_rescan->setStyleSheet(Theme::tintedButtonStyle(0.2));
    connect(m_rescan, &QPushButton::clicked, m_viewModel, &DashboardViewModel::refresh);
    row->addWidget(m_rescan);
    card->contentLayout()->addLayout(row);
    return card;
}

void IncidentCenterView::setScope(IncidentScope scope)
{
    m_scope = scope;
    m_scopePicker->setSelectedTag(rawValue(scope));
    m_revealLimit = revealStep;
    showFilter();
}

void IncidentCenterView::setSeverityFilter(IncidentSeverityFilter severity)
{
    m_severityFilter = severity;
    m_severityPicker->setSelectedTag(rawValue(severity));
    m_revealLimit = revealStep;
    showFilter();
}

QList<IncidentRecord> IncidentCenterView::filteredIncidents() const
{
    return filteredIncidents(m_viewModel->incidents(), m_scope, m_severityFilter);
}

QList<IncidentCardView *> IncidentCenterView::shownIncidentCards() const
{
    QList<IncidentCardView *> shown;
    for (QWidget *section : m_sections) {
        if (section->isHidden())
            continue;
        QLayout *layout = section->layout();
        for (int i = 0; i < layout->count(); ++i) {
            auto *card = qobject_cast<IncidentCardView *>(layout->itemAt(i)->widget());
            if (card && !card->isHidden())
                shown.append(card);
        }
    }
    return shown;
}

bool IncidentCenterView::isBuildingCards() const
{
    return m_builder->isActive();
}

void IncidentCenterView::showIncidents()
{
    m_activeCount->setText(QString::number(m_viewModel->activeIncidentCount()));
    m_resolvedCount->setText(QString::number(m_viewModel->resolvedIncidentCount()));
    m_recurringCount->setText(QString::number(m_viewModel->recurringIncidentCount()));

    // Cards follow their incident by id, so a card changed in place keeps its place.
    const QList<IncidentRecord> &incidents = m_viewModel->incidents();
    m_shown.clear();
    m_shown.reserve(incidents.size());
    QHash<QUuid, int> seen;
    for (const IncidentRecord &incident : incidents)
        m_shown.append({CardKey{incident.id, seen[incident.id]++}, incident});

    QSet<CardKey> current;
    current.reserve(m_shown.size());
    for (const auto &[key, incident] : std::as_const(m_shown))
        current.insert(key);
    for (auto it = m_cards.begin(); it != m_cards.end();) {
        if (current.contains(it.key())) {
            ++it;
            continue;
        }
        IncidentCardView *gone = it.value();
        if (QWidget *section = gone->parentWidget())
            section->layout()->removeWidget(gone);
        gone->hide();
        // It may be the card whose button is being pressed: out of its section, which may
        // go below, and deleted once the event loop is back.
        gone->setParent(nullptr);
        gone->deleteLater();
        it = m_cards.erase(it);
    }
    for (const auto &[key, incident] : std::as_const(m_shown)) {
        if (IncidentCardView *card = m_cards.value(key))
            card->setIncident(incident, occurrenceLine(incident));
    }
    placeCards();
    showFilter();
    m_builder->stop();
    buildPendingCards();
}

void IncidentCenterView::buildPendingCards()
{
    // Cards the filters show come first; the others follow so that a change of filter
    // finds them ready.
    QElapsedTimer slice;
    slice.start();
    QList<IncidentCardView *> made;
    const bool first = !m_builder->isActive();
    const auto budgetLeft = [&] { return first ? made.size() < firstCards : slice.nsecsElapsed() < sliceNs; };
    for (int pass = 0; pass < 2 && budgetLeft(); ++pass) {
        for (const auto &[key, incident] : std::as_const(m_shown)) {
            if (m_cards.contains(key) || passes(incident, m_scope, m_severityFilter) != (pass == 0))
                continue;
            if (!budgetLeft())
                break;
            IncidentCardView *card = makeCard(key, incident);
            m_cards.insert(key, card);
            made.append(card);
        }
    }
    if (!made.isEmpty()) {
        placeCards();
        // Polished and measured now, in this slice, rather than all at once when a filter
        // shows them.
        const int width = m_list->width();
        for (IncidentCardView *card : std::as_const(made)) {
            card->ensurePolished();
            if (width > 0)
                card->heightForWidth(width);
        }
        showFilter();
    }
    // Hidden cards are kept measured for the list's width, so a filter that shows them
    // finds their heights ready.
    bool unmeasured = false;
    if (const int width = m_list->width(); !first && m_list->isVisible() && width > 0) {
        for (IncidentCardView *card : std::as_const(m_cards)) {
            if (!card->isHidden() || card->isMeasuredFor(width))
                continue;
            if (slice.nsecsElapsed() >= sliceNs) {
                unmeasured = true;
                break;
            }
            card->heightForWidth(width);
        }
    }
    if (m_cards.size() < m_shown.size() || unmeasured || (first && !m_list->isVisible()))
        m_builder->start();
    else
        m_builder->stop();
}

IncidentCardView *IncidentCenterView::makeCard(const CardKey &key, const IncidentRecord &incident)
{
    auto *card = new IncidentCardView(m_list);
    card->hide();
    card->setIncident(incident, occurrenceLine(incident));
    connect(card, &IncidentCardView::buttonPressed, this, [this, key] { pressCardButton(key); });
    return card;
}

bool IncidentCenterView::hasMoreToReveal() const
{
    qsizetype passing = 0;
    for (const auto &[key, incident] : m_shown)
        passing += passes(incident, m_scope, m_severityFilter) ? 1 : 0;
    return passing > m_revealLimit;
}

void IncidentCenterView::revealMore()
{
    if (!hasMoreToReveal())
        return;
    m_revealLimit += revealStep;
    showFilter();
}

void IncidentCenterView::revealMoreIfNearEnd()
{
    const QScrollBar *scroll = m_scaffold->verticalScrollBar();
    if (scroll->value() >= scroll->maximum() - m_scaffold->viewport()->height())
        revealMore();
}

bool IncidentCenterView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_list && event->type() == QEvent::Resize && !m_builder->isActive())
        m_builder->start();
    return QWidget::eventFilter(watched, event);
}

void IncidentCenterView::placeCards()
{
    // The list holds the empty card, then the sections; the made cards fill the sections
    // in register order.
    int position = 0;
    bool moved = false;
    for (const auto &[key, incident] : std::as_const(m_shown)) {
        IncidentCardView *card = m_cards.value(key);
        if (!card)
            continue;
        const int index = position / sectionSize;
        while (m_sections.size() <= index) {
            auto *section = new QWidget(m_list);
            section->setObjectName(u"incidentSection"_s);
            auto *column = new QVBoxLayout(section);
            column->setContentsMargins(0, 0, 0, 0);
            column->setSpacing(16);
            m_listLayout->addWidget(section);
            m_sections.append(section);
        }
        QWidget *section = m_sections.at(index);
        auto *column = static_cast<QVBoxLayout *>(section->layout());
        const int slot = position % sectionSize;
        if (card->parentWidget() != section) {
            // A new parent hides the card; the filter shows it again.
            card->setParent(section);
            column->insertWidget(slot, card);
            moved = true;
        } else if (QLayoutItem *item = column->itemAt(slot); !item || item->widget() != card) {
            column->removeWidget(card);
            column->insertWidget(slot, card);
            moved = true;
        }
        ++position;
    }
    // The keyboard walks the row buttons in the order the cards stand.
    if (moved) {
        QWidget *previous = m_rescan;
        for (const auto &[key, incident] : std::as_const(m_shown)) {
            if (IncidentCardView *card = m_cards.value(key)) {
                QWidget::setTabOrder(previous, card->button());
                previous = card->button();
            }
        }
    }
    const int needed = (position + sectionSize - 1) / sectionSize;
    while (m_sections.size() > needed)
        delete m_sections.takeLast();
}

void IncidentCenterView::showFilter()
{
    bool any = false;
    QHash<QWidget *, QList<std::pair<IncidentCardView *, bool>>> changes;
    QHash<QWidget *, bool> sectionShown;
    for (QWidget *section : std::as_const(m_sections))
        sectionShown.insert(section, false);
    int passing = 0;
    for (const auto &[key, incident] : std::as_const(m_shown)) {
        // Beyond the cards revealed so far, the rest wait until the page is scrolled to them.
        const bool pass = passes(incident, m_scope, m_severityFilter) && passing < m_revealLimit;
        any |= pass;
        passing += pass ? 1 : 0;
        IncidentCardView *card = m_cards.value(key);
        if (!card)
            continue;
        if (pass)
            sectionShown[card->parentWidget()] = true;
        if (card->isHidden() == pass)
            changes[card->parentWidget()].append({card, pass});
    }
    // Showing a card in a shown section lays out everything above it; changing the cards
    // of a hidden section and showing it once lays out the page once per section.
    QPointer<QWidget> focused =
        m_list->isAncestorOf(QApplication::focusWidget()) ? QApplication::focusWidget() : nullptr;
    for (QWidget *section : std::as_const(m_sections)) {
        const auto found = changes.constFind(section);
        const bool shown = sectionShown.value(section);
        if (found == changes.cend()) {
            section->setVisible(shown);
            continue;
        }
        section->hide();
        for (const auto &[card, pass] : found.value())
            card->setVisible(pass);
        section->setVisible(shown);
    }
    m_emptyCard->setVisible(!any);
    if (focused && focused->isVisible() && !focused->hasFocus())
        focused->setFocus(Qt::OtherFocusReason);
}

void IncidentCenterView::pressCardButton(const CardKey &key)
{
    const IncidentCardView *card = m_cards.value(key);
    if (!card || !card->incident())
        return;
    // The coordinator changes the register and publishes it, which redraws this page.
    const IncidentRecord incident = *card->incident();
    if (incident.isResolved)
        m_viewModel->reopenIncident(incident);
    else
        m_viewModel->markIncidentResolved(incident);
}
