/*
 * Builds the incident page and keeps its counters, filters and list in step with the view model.
 * Records pass from IncidentListModel through IncidentFilterModel, which holds the current filter
 * and limits how many rows are shown, to the list view. The pickers change that filter, and the
 * scroll bar asks it for more rows. A press on a row's button goes the other way, to the view
 * model, whose incidentsChanged signal refreshes the counters. The constructor builds the cards
 * first, since later steps use widgets they create.
 */
#include "Views/IncidentCenterView.h"

#include "Services/UserDefaults.h"
#include "ViewModels/DashboardViewModel.h"
#include "Views/DashboardPanel.h"
#include "Views/ElidedLabel.h"
#include "Views/IncidentFilterModel.h"
#include "Views/IncidentListModel.h"
#include "Views/IncidentListView.h"
#include "Views/PremiumCard.h"
#include "Views/PremiumTabScaffold.h"
#include "Views/SegmentedPicker.h"
#include "Views/Theme.h"
#include "Views/ToggleSwitch.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// Cards shown at first under a filter; scrolling near the end shows as many again.
constexpr int revealStep = 30;

} // namespace

IncidentCenterView::IncidentCenterView(DashboardViewModel *viewModel, QWidget *parent)
    : QWidget(parent), m_viewModel(viewModel),
      m_scaffold(new PremiumTabScaffold(
          tr("Incident Center"),
          tr("Persistent risk history with recurrence tracking and guardrail notifications."), this)),
      m_incidents(new IncidentListModel(viewModel, this)), m_shown(new IncidentFilterModel(revealStep, this))
{
    setObjectName(u"incidentCenter"_s);
    auto *frame = new QVBoxLayout(this);
    frame->setContentsMargins(0, 0, 0, 0);
    frame->addWidget(m_scaffold);

    QVBoxLayout *content = m_scaffold->contentLayout();
    content->addWidget(buildCounterCard());
    content->addWidget(buildNotificationCard());
    content->addWidget(buildFilterCard());

    m_emptyCard = new PremiumCard(m_scaffold->column());
    m_emptyCard->setObjectName(u"emptyIncidentsCard"_s);
    m_emptyCard->contentLayout()->addWidget(Theme::label(tr("No incidents in this filter"),
                                                         Theme::font(Theme::TextStyle::headline),
                                                         Theme::white(), m_emptyCard));
    m_emptyCard->contentLayout()->addWidget(
        ElidedLabel::wrapping(tr("Try changing scope or run additional scans."),
                              Theme::font(Theme::TextStyle::subheadline), Theme::white(0.74), m_emptyCard));
    content->addWidget(m_emptyCard);

    // Connected to its source before the signals below are wired, so the first fill does not reach
    // showEmptyState; the call at the end of the constructor covers it.
    m_shown->setSourceModel(m_incidents);
    m_list = new IncidentListView(m_scaffold->column());
    // m_rescan is created by buildFilterCard, so the list can be set up only after that card.
    m_list->setFocusPredecessor(m_rescan);
    m_list->setModel(m_shown);
    content->addWidget(m_list);
    connect(m_list, &IncidentListView::buttonPressed, this, &IncidentCenterView::pressRowButton);
    // These two signals share one signature and can stand in one list; modelReset takes different
    // arguments and is connected by itself.
    for (auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
        connect(m_shown, signal, this, &IncidentCenterView::showEmptyState);
    connect(m_shown, &QAbstractItemModel::modelReset, this, &IncidentCenterView::showEmptyState);

    QScrollBar *scroll = m_scaffold->verticalScrollBar();
    connect(scroll, &QScrollBar::valueChanged, this, &IncidentCenterView::revealMoreIfNearEnd);
    // The range also changes without scrolling, as when rows are added or the window is resized. A
    // page too short to scroll can then ask for more rows, though its scroll value stays at 0.
    connect(scroll, &QScrollBar::rangeChanged, this, &IncidentCenterView::revealMoreIfNearEnd);
    connect(m_viewModel, &DashboardViewModel::incidentsChanged, this, &IncidentCenterView::showCounters);
    // The count labels are created empty and nothing has signalled yet, so both states are filled
    // in by hand once.
    showCounters();
    showEmptyState();
}

PremiumCard *IncidentCenterView::buildCounterCard()
{
    auto *card = new PremiumCard(m_scaffold->column());
    card->setObjectName(u"counterCard"_s);
    auto *row = new QHBoxLayout;
    // Makes one titled count and returns the panel, for the row, with its value label, which
    // showCounters writes to later. The name gives both object names: "active" becomes
    // "activePill" and "activeCount".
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
    // Set before the connection below, so that loading the stored choice does not write it back.
    m_notifications->setChecked(UserDefaults::notificationsEnabled());
    // The setter is called without an object of its own; this page serves as the context, and the
    // connection ends when the page is destroyed.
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
    // The raw value is the tag a segment reports when chosen, and the title is the text shown.
    // scopeFromRawValue turns the tag back into a scope.
    for (IncidentScope scope : IncidentFilter::allScopes)
        scopes.append({IncidentFilter::rawValue(scope), IncidentFilter::title(scope)});
    m_scopePicker = new SegmentedPicker(tr("Scope"), scopes, card);
    m_scopePicker->setObjectName(u"scopePicker"_s);
    m_scopePicker->setFixedWidth(280);
    // Selects the scope of a default-built filter, before tagChosen is connected, so building the
    // page does not call setScope.
    m_scopePicker->setSelectedTag(IncidentFilter::rawValue(IncidentFilter().scope));
    connect(m_scopePicker, &SegmentedPicker::tagChosen, this, [this](const QString &tag) {
        // A tag that matches no scope is ignored and the filter stays as it is.
        if (const auto scope = IncidentFilter::scopeFromRawValue(tag))
            setScope(*scope);
    });
    row->addWidget(m_scopePicker);

    QList<SegmentedPicker::Segment> severities;
    for (IncidentSeverityFilter filter : IncidentFilter::allSeverityFilters)
        severities.append({IncidentFilter::rawValue(filter), IncidentFilter::title(filter)});
    m_severityPicker = new SegmentedPicker(tr("Severity"), severities, card);
    m_severityPicker->setObjectName(u"severityPicker"_s);
    m_severityPicker->setFixedWidth(320);
    // Preselected from a default-built filter and ahead of the connection, as with the scope.
    m_severityPicker->setSelectedTag(IncidentFilter::rawValue(IncidentFilter().severity));
    connect(m_severityPicker, &SegmentedPicker::tagChosen, this, [this](const QString &tag) {
        if (const auto severity = IncidentFilter::severityFilterFromRawValue(tag))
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

// The filter model holds the only copy of the filter; the page keeps none that could drift from
// it.
IncidentScope IncidentCenterView::scope() const
{
    return m_shown->filter().scope;
}

IncidentSeverityFilter IncidentCenterView::severityFilter() const
{
    return m_shown->filter().severity;
}

// Serves both the picker and callers in code, so the picker is set here too. The severity is read
// back from the current filter, so changing the scope leaves it as it was.
void IncidentCenterView::setScope(IncidentScope scope)
{
    m_scopePicker->setSelectedTag(IncidentFilter::rawValue(scope));
    setFilter({scope, severityFilter()});
}

// The counterpart of setScope: replaces the severity and carries the current scope over.
void IncidentCenterView::setSeverityFilter(IncidentSeverityFilter severity)
{
    m_severityPicker->setSelectedTag(IncidentFilter::rawValue(severity));
    setFilter({scope(), severity});
}

void IncidentCenterView::setFilter(const IncidentFilter &filter)
{
    // A new filter starts again from the top of its list.
    m_shown->setFilter(filter);
}

// Applies the filter to the view model's whole list, not to the rows revealed so far. With 100
// matches it returns 100, even while the list shows only the first 30.
QList<IncidentRecord> IncidentCenterView::filteredIncidents() const
{
    return m_shown->filter().filtered(m_viewModel->incidents());
}

// The numbers come from the view model and take no account of the filter, so a filter change does
// not need to call this.
void IncidentCenterView::showCounters()
{
    m_activeCount->setText(QString::number(m_viewModel->activeIncidentCount()));
    m_resolvedCount->setText(QString::number(m_viewModel->resolvedIncidentCount()));
    m_recurringCount->setText(QString::number(m_viewModel->recurringIncidentCount()));
}

// Shows either the list or the empty card, so the two do not appear together. An empty register
// and a filter without matches look the same here.
void IncidentCenterView::showEmptyState()
{
    const bool empty = m_shown->rowCount() == 0;
    m_emptyCard->setVisible(empty);
    m_list->setVisible(!empty);
}

bool IncidentCenterView::hasMoreToReveal() const
{
    return m_shown->hasMore();
}

void IncidentCenterView::revealMore()
{
    m_shown->showMore();
}

void IncidentCenterView::revealMoreIfNearEnd()
{
    const QScrollBar *scroll = m_scaffold->verticalScrollBar();
    // Near the end means within one viewport height of it. With a maximum of 2400 and a viewport
    // of 700, it holds from 1700 on. When everything fits, the maximum is 0 and 0 >= -700 holds,
    // so a short page asks for more as well.
    if (scroll->value() >= scroll->maximum() - m_scaffold->viewport()->height())
        revealMore();
}

void IncidentCenterView::pressRowButton(const QModelIndex &index)
{
    // The coordinator changes the register and publishes it, which redraws this page.
    const auto incident = index.data(IncidentListModel::recordRole).value<IncidentRecord>();
    // Works on a copy of the record taken from the index, so the call does not depend on the row
    // staying in place while the register changes. The record's own state decides the direction: a
    // resolved incident is reopened, and one still active is marked resolved.
    if (incident.isResolved)
        m_viewModel->reopenIncident(incident);
    else
        m_viewModel->markIncidentResolved(incident);
}
