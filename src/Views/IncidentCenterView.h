#pragma once

#include "Models/Incident.h"
#include "Services/UserDefaults.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QUuid>
#include <QWidget>

#include <array>
#include <optional>
#include <utility>

class DashboardViewModel;
class IncidentCardView;
class PremiumCard;
class PremiumTabScaffold;
class QLabel;
class QPushButton;
class QTimer;
class QVBoxLayout;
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
    enum class IncidentScope
    {
        all,
        active,
        resolved
    };
    enum class IncidentSeverityFilter
    {
        all,
        warning,
        error
    };
    static constexpr std::array<IncidentScope, 3> allScopes{IncidentScope::all, IncidentScope::active,
                                                            IncidentScope::resolved};
    static constexpr std::array<IncidentSeverityFilter, 3> allSeverityFilters{
        IncidentSeverityFilter::all, IncidentSeverityFilter::warning, IncidentSeverityFilter::error};

    static QString rawValue(IncidentScope scope);
    static QString title(IncidentScope scope);
    static std::optional<IncidentScope> scopeFromRawValue(const QString &text);
    static QString rawValue(IncidentSeverityFilter filter);
    static QString title(IncidentSeverityFilter filter);
    static std::optional<IncidentSeverityFilter> severityFilterFromRawValue(const QString &text);

    static bool passes(const IncidentRecord &incident, IncidentScope scope, IncidentSeverityFilter severity);
    // The incidents that pass both filters, in the order given.
    static QList<IncidentRecord> filteredIncidents(const QList<IncidentRecord> &incidents,
                                                   IncidentScope scope, IncidentSeverityFilter severity);
    // "Network • 3 occurrences • First Dec 17, 3:04 PM • Last Dec 18, 9:30 AM"
    static QString occurrenceLine(const IncidentRecord &incident);

    static inline const QString &notificationsKey = UserDefaults::notificationsEnabledKey;

    explicit IncidentCenterView(DashboardViewModel *viewModel, QWidget *parent = nullptr);

    IncidentScope scope() const { return m_scope; }
    IncidentSeverityFilter severityFilter() const { return m_severityFilter; }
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
    // The cards shown now, top to bottom.
    QList<IncidentCardView *> shownIncidentCards() const;
    // While a large register is still being turned into cards, a little at a time.
    bool isBuildingCards() const;
    // A long list shows its first cards and more of them as the page is scrolled to its end.
    bool hasMoreToReveal() const;
    void revealMore();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    using CardKey = std::pair<QUuid, int>;

    PremiumCard *buildCounterCard();
    PremiumCard *buildNotificationCard();
    PremiumCard *buildFilterCard();
    void showIncidents();
    void buildPendingCards();
    IncidentCardView *makeCard(const CardKey &key, const IncidentRecord &incident);
    void placeCards();
    void showFilter();
    void pressCardButton(const CardKey &key);
    void revealMoreIfNearEnd();

    DashboardViewModel *m_viewModel;
    IncidentScope m_scope = IncidentScope::active;
    IncidentSeverityFilter m_severityFilter = IncidentSeverityFilter::all;
    PremiumTabScaffold *m_scaffold;
    QLabel *m_activeCount = nullptr;
    QLabel *m_resolvedCount = nullptr;
    QLabel *m_recurringCount = nullptr;
    ToggleSwitch *m_notifications = nullptr;
    SegmentedPicker *m_scopePicker = nullptr;
    SegmentedPicker *m_severityPicker = nullptr;
    QPushButton *m_rescan = nullptr;
    PremiumCard *m_emptyCard = nullptr;
    QWidget *m_list = nullptr;
    QVBoxLayout *m_listLayout = nullptr;
    // The register as last read, keyed by id and the how-many-th record of that id it is.
    QList<std::pair<CardKey, IncidentRecord>> m_shown;
    QHash<CardKey, IncidentCardView *> m_cards;
    QList<QWidget *> m_sections;
    QTimer *m_builder = nullptr;
    int m_revealLimit;
};
