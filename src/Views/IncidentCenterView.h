#pragma once

#include "Models/Incident.h"
#include "Models/IncidentFilter.h"
#include "Services/UserDefaults.h"

#include <QList>
#include <QString>
#include <QWidget>

class DashboardViewModel;
class IncidentFilterModel;
class IncidentListModel;
class IncidentListView;
class PremiumCard;
class PremiumTabScaffold;
class QLabel;
class QModelIndex;
class QPushButton;
class SegmentedPicker;
class ToggleSwitch;

// The "Incidents" page: the register's three counters, the switch of the verdict
// notifications, the scope and severity filters with Rescan, and one card per incident
// that passes both filters, in register order, each with its Mark Resolved or Reopen
// button. The filters live as long as the page; the incidents are read from the
// coordinator at every publication.
class IncidentCenterView final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(IncidentCenterView)

public:
    static inline const QString &notificationsKey = UserDefaults::notificationsEnabledKey;

    explicit IncidentCenterView(DashboardViewModel *viewModel, QWidget *parent = nullptr);

    IncidentScope scope() const;
    IncidentSeverityFilter severityFilter() const;
    void setScope(IncidentScope scope);
    void setSeverityFilter(IncidentSeverityFilter severity);
    QList<IncidentRecord> filteredIncidents() const;

    PremiumTabScaffold *scaffold() const { return m_scaffold; }
    QLabel *activeCounter() const { return m_activeCount; }
    QLabel *resolvedCounter() const { return m_resolvedCount; }
    QLabel *recurringCounter() const { return m_recurringCount; }
    ToggleSwitch *notificationSwitch() const { return m_notifications; }
    SegmentedPicker *scopePicker() const { return m_scopePicker; }
    SegmentedPicker *severityPicker() const { return m_severityPicker; }
    QPushButton *rescanButton() const { return m_rescan; }
    PremiumCard *emptyCard() const { return m_emptyCard; }
    // The cards shown now, top to bottom: one row per card.
    IncidentListView *incidentList() const { return m_list; }
    // A long list shows its first cards and more of them as the page is scrolled to its end.
    bool hasMoreToReveal() const;
    void revealMore();

private:
    PremiumCard *buildCounterCard();
    PremiumCard *buildNotificationCard();
    PremiumCard *buildFilterCard();
    void showCounters();
    void showEmptyState();
    void setFilter(const IncidentFilter &filter);
    void pressRowButton(const QModelIndex &index);
    void revealMoreIfNearEnd();

    DashboardViewModel *m_viewModel;
    PremiumTabScaffold *m_scaffold;
    QLabel *m_activeCount = nullptr;
    QLabel *m_resolvedCount = nullptr;
    QLabel *m_recurringCount = nullptr;
    ToggleSwitch *m_notifications = nullptr;
    SegmentedPicker *m_scopePicker = nullptr;
    SegmentedPicker *m_severityPicker = nullptr;
    QPushButton *m_rescan = nullptr;
    PremiumCard *m_emptyCard = nullptr;
    IncidentListModel *m_incidents;
    IncidentFilterModel *m_shown;
    IncidentListView *m_list = nullptr;
};
