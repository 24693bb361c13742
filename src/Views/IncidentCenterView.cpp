#include "Views/IncidentCenterView.h"

#include "Models/DisplayFormat.h"
#include "Services/UserDefaults.h"
#include "ViewModels/DashboardViewModel.h"
#include "Views/IncidentCardView.h"
#include "Views/PremiumCard.h"
#include "Views/PremiumTabScaffold.h"
#include "Views/RoundedPanel.h"
#include "Views/SegmentedPicker.h"
#include "Views/Theme.h"
#include "Views/ToggleSwitch.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSet>
#include <QTimer>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// Cards made at once before the rest of a large register follows a slice at a time:
// enough to fill the window.
constexpr int firstCards = 24;
// Time one slice of card making may take, so the event loop keeps turning.
constexpr qint64 sliceNs = 8'000'000;

QLabel *wrappingLabel(const QString &text, const QFont &font, const QColor &color, QWidget *parent)
{
    QLabel *label = Theme::label(text, font, color, parent);
    label->setWordWrap(true);
    label->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    return label;
}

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
      m_builder(new QTimer(this))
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
    m_emptyCard->contentLayout()->addWidget(wrappingLabel(tr("Try changing scope or run additional scans."),
                                                          Theme::font(Theme::TextStyle::subheadline),
                                                          Theme::white(0.74), m_emptyCard));
    m_listLayout->addWidget(m_emptyCard);
    content->addWidget(m_list);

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
        auto *panel = new RoundedPanel(Theme::white(0.06), 12, card);
        panel->setObjectName(name + u"Pill"_s);
        auto *stack = new QVBoxLayout(panel);
        stack->setContentsMargins(12, 8, 12, 8);
        stack->setSpacing(3);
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
    texts->addWidget(wrappingLabel(tr("Alerts when Safe to Close changes between safe and unsafe."),
                                   Theme::font(Theme::TextStyle::subheadline), Theme::white(0.74), card));
    row->addLayout(texts, 1);
    m_notifications = new ToggleSwitch(card);
    m_notifications->setObjectName(u"notificationSwitch"_s);
    m_notifications->setAccessibleName(tr("Guardrail Notifications"));
    m_notifications->setToolTip(tr("Guardrail Notifications"));
    heading->setBuddy(m_notifications);
    // An absent key reads as on; only the user's flip writes it.
    m_notifications->setChecked(UserDefaults::boolean(notificationsKey).value_or(true));
    connect(m_notifications, &ToggleSwitch::toggled, this,
            [](bool on) { UserDefaults::setValue(notificationsKey, on); });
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
    showFilter();
}

void IncidentCenterView::setSeverityFilter(IncidentSeverityFilter severity)
{
    m_severityFilter = severity;
    m_severityPicker->setSelectedTag(rawValue(severity));
    showFilter();
}

QList<IncidentRecord> IncidentCenterView::filteredIncidents() const
{
    return filteredIncidents(m_viewModel->incidents(), m_scope, m_severityFilter);
}

QList<IncidentCardView *> IncidentCenterView::shownIncidentCards() const
{
    QList<IncidentCardView *> shown;
    for (int i = 0; i < m_listLayout->count(); ++i) {
        auto *card = qobject_cast<IncidentCardView *>(m_listLayout->itemAt(i)->widget());
        if (card && !card->isHidden())
            shown.append(card);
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
        m_listLayout->removeWidget(gone);
        gone->hide();
        // It may be the card whose button is being pressed.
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
    int made = 0;
    const bool first = !m_builder->isActive();
    const auto budgetLeft = [&] { return (first && made < firstCards) || slice.nsecsElapsed() < sliceNs; };
    for (int pass = 0; pass < 2 && budgetLeft(); ++pass) {
        for (const auto &[key, incident] : std::as_const(m_shown)) {
            if (m_cards.contains(key) || passes(incident, m_scope, m_severityFilter) != (pass == 0))
                continue;
            if (!budgetLeft())
                break;
            m_cards.insert(key, makeCard(key, incident));
            ++made;
        }
    }
    if (made > 0) {
        placeCards();
        showFilter();
    }
    if (m_cards.size() < m_shown.size())
        m_builder->start();
    else
        m_builder->stop();
}

IncidentCardView *IncidentCenterView::makeCard(const CardKey &key, const IncidentRecord &incident)
{
    auto *card = new IncidentCardView(m_list);
    card->hide();
    card->setIncident(incident, occurrenceLine(incident));
    // Polished and measured now, in this slice, rather than all at once when a filter
    // shows it.
    card->ensurePolished();
    if (m_list->width() > 0)
        card->heightForWidth(m_list->width());
    connect(card, &IncidentCardView::buttonPressed, this, [this, key] { pressCardButton(key); });
    return card;
}

void IncidentCenterView::placeCards()
{
    // The list holds the empty card first, then the made cards in register order.
    int position = 1;
    for (const auto &[key, incident] : std::as_const(m_shown)) {
        IncidentCardView *card = m_cards.value(key);
        if (!card)
            continue;
        QLayoutItem *item = m_listLayout->itemAt(position);
        if (!item || item->widget() != card) {
            m_listLayout->removeWidget(card);
            m_listLayout->insertWidget(position, card);
        }
        ++position;
    }
}

void IncidentCenterView::showFilter()
{
    bool any = false;
    QList<std::pair<IncidentCardView *, bool>> changes;
    for (const auto &[key, incident] : std::as_const(m_shown)) {
        const bool pass = passes(incident, m_scope, m_severityFilter);
        any |= pass;
        IncidentCardView *card = m_cards.value(key);
        if (card && card->isHidden() == pass)
            changes.append({card, pass});
    }
    // Showing a card lays out the whole list at once; for many cards, the list is laid
    // out once after all of them changed instead.
    const bool many = changes.size() > 8 && m_list->isVisible();
    QPointer<QWidget> focused =
        m_list->isAncestorOf(QApplication::focusWidget()) ? QApplication::focusWidget() : nullptr;
    if (many) {
        m_list->setUpdatesEnabled(false);
        m_list->hide();
    }
    for (const auto &[card, shown] : std::as_const(changes))
        card->setVisible(shown);
    m_emptyCard->setVisible(!any);
    if (many) {
        m_list->show();
        m_list->setUpdatesEnabled(true);
        if (focused && focused->isVisible())
            focused->setFocus(Qt::OtherFocusReason);
    }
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
